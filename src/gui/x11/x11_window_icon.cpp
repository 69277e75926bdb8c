// On X11 the icon comes from the desktop entry and the installed icon theme,
// not from the program file.
#include "gui/window_icon.h"

namespace tivorn {

void use_program_icon(tk::Interp&) {}

}  // namespace tivorn
