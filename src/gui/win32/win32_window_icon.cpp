// Tk gives its windows the feather from tk86.dll. The icon that the
// resource file puts into tivorn.exe is what Explorer shows; Tk reads it
// from the exe's path through the shell when the path names no .ico file.
#include "gui/window_icon.h"

namespace tivorn {

void use_program_icon(tk::Interp& tk) {
  try {
    const std::string program = tk.call({"info", "nameofexecutable"});
    if (!program.empty()) tk.call({"wm", "iconbitmap", ".", "-default", program});
  } catch (const tk::Error&) {
    // Only the look is lost: the windows keep Tk's icon.
  }
}

}  // namespace tivorn
