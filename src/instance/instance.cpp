#include "instance/instance.h"

#include <algorithm>
#include <utility>

namespace tivorn {

bool is_remote_command(std::string_view word) {
  return std::find(std::begin(REMOTE_COMMANDS), std::end(REMOTE_COMMANDS), word) !=
         std::end(REMOTE_COMMANDS);
}

void InstanceClaim::on_command(std::function<void(const std::string&)> handler) {
  handler_ = std::move(handler);
  while (handler_ && !waiting_.empty()) {
    const std::string word = std::move(waiting_.front());
    waiting_.pop_front();
    handler_(word);
  }
}

void InstanceClaim::receive(std::string_view word) {
  if (!is_remote_command(word)) return;
  if (handler_) {
    handler_(std::string(word));
  } else if (waiting_.size() < MAX_WAITING) {
    waiting_.emplace_back(word);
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
