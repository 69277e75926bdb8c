#include "instance/instance.h"

namespace tivorn {

void bring_to_front(tk::Interp& tk) {
  if (!tk.alive()) return;
  // Each step on its own: a window manager that refuses one (focus
  // stealing prevention, say) must not cost the others.
  auto attempt = [&tk](std::initializer_list<tk::Arg> words) {
    try {
      tk.call(words);
    } catch (const tk::Error&) {
    }
  };
  attempt({"wm", "deiconify", "."});
  attempt({"raise", "."});
  attempt({"focus", "-force", "."});
}

}  // namespace tivorn
