// Tk's deiconify on Windows activates the window and forces the focus into
// it (SetForegroundWindow). ShowWindow with SW_SHOWNOACTIVATE restores a
// minimized window in its last place and size and leaves the active window
// as it is; Tk learns the new state from the window's own messages.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>

#include "gui/window_restore.h"

namespace tivorn {

void restore_in_background(tk::Interp& tk) {
  const std::string state = tk.call({"wm", "state", "."});
  if (state == "normal" || state == "zoomed") return;
  if (state != "iconic") {
    tk.call({"wm", "deiconify", "."});
    return;
  }
  HWND wrapper = nullptr;
  try {
    wrapper = reinterpret_cast<HWND>(
        static_cast<std::uintptr_t>(std::stoull(tk.call({"wm", "frame", "."}), nullptr, 0)));
  } catch (const std::exception&) {
  }
  if (!wrapper || !IsWindow(wrapper)) {
    tk.call({"wm", "deiconify", "."});
    return;
  }
  ShowWindow(wrapper, SW_SHOWNOACTIVATE);
}

}  // namespace tivorn
