// Shows Tivorn's window in every state worth a picture, one after the other:
// each tab page, the first page in a low window, the compact view side by
// side and stacked, pages at narrow, low and wide sizes, and long hotkeys
// with a long status down to the minimum size. It takes no pictures itself, so that the same program
// serves Linux and Windows (under Wine): for each state it prints
// "shot NAME" on standard output and waits for a line on standard input
// before it goes on. tests/tools/take-screenshots reads those lines and
// takes the picture of the window titled "Tivorn" from the X server.
//
// The window runs on the null input facility and the configuration it is
// given by default; take-screenshots gives it a throwaway configuration
// folder (or Wine prefix).
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "gui/app.h"
#include "input/null/null.h"
#include "scripted_dialogs.h"
#include "tk_wait.h"

namespace {

using namespace tivorn;

// Lets the window draw, then hands over to the picture taker and waits
// until it has its picture.
bool shoot(tk::Interp& tk, const std::string& name) {
  test::settle(tk);
  std::cout << "shot " << name << std::endl;
  std::string answer;
  if (!std::getline(std::cin, answer)) {
    std::cerr << "screenshots: no answer for " << name << "\n";
    return false;
  }
  return true;
}

// Below the window's minimum size the window stays at the minimum.
bool show(tk::Interp& tk, TivornApp& app, int width, int height) {
  tk.call({"wm", "geometry", ".", std::to_string(width) + "x" + std::to_string(height) + "+0+0"});
  const auto minimum = tk.call_list({"wm", "minsize", "."});
  width = std::max(width, static_cast<int>(tk.to_int(minimum.at(0))));
  height = std::max(height, static_cast<int>(tk.to_int(minimum.at(1))));
  const bool mini = width < FULL_MIN_W || height < FULL_MIN_H;
  return test::pump_until(tk, [&] {
    return tk.call_int({"winfo", "width", "."}) == width && tk.call_int({"winfo", "height", "."}) == height &&
           app._mini == mini && tk.call_bool({"winfo", "viewable", mini ? app.mini : app.full});
  });
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: screenshots   (run it through tests/tools/take-screenshots)\n");
    return 2;
  }
  try {
    tk::Interp tk;
    auto facility = std::make_shared<input::NullFacility>();
    test::ScriptedDialogs dialogs;
    TivornApp app(tk, AppConfig{}, nullptr, facility, &dialogs);

    bool ok = show(tk, app, 720, 860);
    const char* names[] = {"1-klicken", "2-position", "3-makro", "4-setup"};
    auto tabs = tk.call_list({app.notebook, "tabs"});
    for (std::size_t i = 0; ok && i < tabs.size() && i < 4; ++i) {
      app.notebook.call("select", {tabs[i]});
      ok = test::pump_until(tk, [&] { return tk.call_bool({"winfo", "viewable", tabs[i]}); }) &&
           shoot(tk, std::string("tab-") + names[i]);
    }
    // A low window: the first page scrolls and shows its bar.
    app.notebook.call("select", {tabs.at(0)});
    ok = ok && show(tk, app, 600, 520) && shoot(tk, "tab-1-klicken-low");
    ok = ok && show(tk, app, 420, 300) && shoot(tk, "compact");
    ok = ok && show(tk, app, 260, 320) && shoot(tk, "compact-stacked");
    // The sizes where pages used to lose controls or words.
    auto select = [&](std::size_t page) {
      app.notebook.call("select", {tabs.at(page)});
      return test::pump_until(tk, [&] { return tk.call_bool({"winfo", "viewable", tabs.at(page)}); });
    };
    ok = ok && show(tk, app, 600, 760) && select(3) && shoot(tk, "tab-4-setup-600x760");
    ok = ok && show(tk, app, 640, 600) && select(0) && shoot(tk, "tab-1-klicken-640x600");
    ok = ok && show(tk, app, 1200, 800) && shoot(tk, "tab-1-klicken-1200x800");
    // Long hotkeys and the longest status a start can show.
    app.cfg.hotkeys.toggle = "ctrl+shift+s";
    app.cfg.hotkeys.panic = "ctrl+alt+f12";
    app.cfg.hotkeys.capture = "ctrl+alt+shift+space";
    app._refresh_hotkeys();
    app._set_status("Hotkeys gehen nicht · config.json unlesbar – Kopie: config.json.unreadable.12", true);
    ok = ok && show(tk, app, 600, 460) && select(3) && shoot(tk, "long-texts-600x460");
    ok = ok && show(tk, app, 1200, 800) && shoot(tk, "long-texts-1200x800");
    ok = ok && show(tk, app, 420, 300) && shoot(tk, "long-texts-compact");
    ok = ok && show(tk, app, 1, 1) && shoot(tk, "long-texts-minimum");
    if (!ok) {
      std::fprintf(stderr, "screenshots: the window did not show as expected\n");
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "screenshots: %s\n", error.what());
    return 1;
  }
  return 0;
}
