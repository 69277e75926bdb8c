#include "instance/instance.h"

#include <optional>
#include <utility>

namespace tivorn {

void InstanceClaim::on_command(std::function<void(Command)> handler) {
  handler_ = std::move(handler);
  while (handler_ && !waiting_.empty()) {
    const Command command = waiting_.front();
    waiting_.pop_front();
    handler_(command);
  }
}

void InstanceClaim::receive(std::string_view word) {
  const std::optional<Command> command = command_named(word);
  if (!command) return;
  if (handler_) {
    handler_(*command);
  } else if (waiting_.size() < MAX_WAITING) {
    waiting_.push_back(*command);
  }
}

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
