// Showing the main window again after a run hid it, without taking the
// keyboard focus from the program the run was clicking in: the user is
// working there. One implementation per platform: win32_, x11_ and
// macos_window_restore.cpp.
#pragma once

#include "tk/tk.h"

namespace tivorn {

// Restores the iconified main window "." in the background: shown, but not
// activated and not given the focus. A withdrawn window is shown as Tk's
// deiconify shows it; a window already shown is left alone.
void restore_in_background(tk::Interp& tk);

}  // namespace tivorn
