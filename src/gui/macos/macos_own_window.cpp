// The Mac: Tk's windows, the main window's, its dialogs' and its menus',
// all belong to this process, so the owner the window server names for the
// window at the point tells.
#include "gui/own_window.h"
#include "input/quartz/quartz_windows.h"

namespace tivorn {

std::function<bool(int, int)> own_window_test(tk::Interp&) {
  return [](int x, int y) { return input::quartz::own_window_at(x, y); };
}

}  // namespace tivorn
