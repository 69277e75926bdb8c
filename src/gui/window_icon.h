// The program's icon on its windows (title bar, task bar, Alt+Tab). One
// implementation per platform: win32_window_icon.cpp, x11_window_icon.cpp,
// macos_window_icon.cpp.
#pragma once

#include "tk/tk.h"

namespace tivorn {

// Gives every top-level window of the program its icon, where the platform
// takes it from the program; without one Tk's own stays.
void use_program_icon(tk::Interp& tk);

}  // namespace tivorn
