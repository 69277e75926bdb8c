// Which clicks land on the program's own windows: the main window and every
// other top-level of it (dialogs, menus, the picker's overlays). The
// recording leaves those out, and only those: a window of another program
// that lies over ours takes its clicks, so they are recorded. One
// implementation per system: x11_own_window.cpp, win32_own_window.cpp,
// macos_own_window.cpp.
#pragma once

#include <functional>

#include "tk/tk.h"

namespace tivorn {

// Whether the top-most window at the screen point (x, y) (the input
// facility's coordinates) is one of the program's own. Made on the UI thread
// while the main window exists; the test itself asks the system, never Tk,
// so the recorder's listener thread may call it (one thread at a time). A
// point the system cannot answer for counts as not ours, so its click is
// recorded.
std::function<bool(int x, int y)> own_window_test(tk::Interp& tk);

}  // namespace tivorn
