// The yardstick for Tivorn's idle cost: the same window with the same
// widgets, theme and texts, and nothing behind it. It builds the real
// application object on the scripted null input facility and then lets it
// go: its timers, bindings, traces, threads and listeners go with it, while
// the widgets (which belong to Tk) stay exactly as built. What is left is a
// plain Tk window that only answers the X server.
//
//   bare_window    (under an X display; ends when its window is closed)
#include <cstdio>
#include <memory>

#include "gui/app.h"
#include "input/null/null.h"
#include "tk/tk.h"

int main() {
  try {
    tivorn::tk::Interp tk;
    {
      auto facility = std::make_shared<tivorn::input::NullFacility>();
      tivorn::TivornApp app(tk, tivorn::AppConfig{}, nullptr, facility);
    }
    // Bindings whose commands went with the object would only report errors.
    for (const char* event : {"<Configure>", "<Map>"}) tk.call({"bind", ".", event, ""});
    for (const char* event : {"<MouseWheel>", "<Button-4>", "<Button-5>"})
      tk.call({"bind", "all", event, ""});
    // The close button of the window manager destroys the window.
    tk.call({"wm", "protocol", ".", "WM_DELETE_WINDOW", "destroy ."});
    tk.mainloop();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bare_window: %s\n", e.what());
    return 1;
  }
}
