#include "gui/window_restore.h"

namespace tivorn {

void restore_in_background(tk::Interp& tk) {
  const std::string state = tk.call({"wm", "state", "."});
  if (state == "normal" || state == "zoomed") return;
  tk.call({"wm", "deiconify", "."});
}

}  // namespace tivorn
