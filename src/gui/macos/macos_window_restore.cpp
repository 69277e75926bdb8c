// The Mac: Tk's Aqua port brings a window back from the Dock with
// deiconify, which orders it in without making Tivorn the active
// application as long as nothing else asks for that (a guess about Aqua Tk
// that wants checking on a Mac; the other systems' files do more because
// their deiconify does activate).
#include "gui/window_restore.h"

#include <string>

namespace tivorn {

void restore_in_background(tk::Interp& tk) {
  const std::string state = tk.call({"wm", "state", "."});
  if (state == "normal" || state == "zoomed") return;
  tk.call({"wm", "deiconify", "."});
}

}  // namespace tivorn
