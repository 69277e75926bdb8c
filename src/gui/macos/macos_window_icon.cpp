// On the Mac the Dock shows the bundle's icon (Tivorn.icns, named in its
// Info.plist). Started outside the bundle, or before the Dock has read the
// bundle, Tk's Aqua port sets the application's Dock icon from the image
// given to `wm iconphoto -default`, so the picture in the bundle's
// Resources folder is handed to it here; without that file Tk's own stays.
#include <filesystem>

#include "gui/window_icon.h"
#include "platform/platform.h"

namespace tivorn {

void use_program_icon(tk::Interp& tk) {
  try {
    // Tivorn.app/Contents/MacOS/tivorn → Tivorn.app/Contents/Resources/tivorn.png
    const std::filesystem::path program = platform::path_from_utf8(platform::own_executable());
    const std::filesystem::path picture =
        program.parent_path().parent_path() / "Resources" / "tivorn.png";
    std::error_code error;
    if (!std::filesystem::is_regular_file(picture, error)) return;
    const std::string image = tk.call(
        {"image", "create", "photo", "::tivorn_icon", "-file", platform::path_to_utf8(picture)});
    tk.call({"wm", "iconphoto", ".", "-default", image});
  } catch (const tk::Error&) {
    // Only the look is lost: the Dock keeps the bundle's or Tk's icon.
  }
}

}  // namespace tivorn
