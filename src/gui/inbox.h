// The inbox: what worker and listener threads report to the UI thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tivorn {

// One entry: a kind followed by its values —
// ("hotkey", combo), ("command", Command as a number) for a command given by
// name, ("shortcut", Command, binding) for a press of
// one of the desktop's shortcuts, ("shortcuts", ShortcutsAnswer, how many
// bound, binding) when the desktop answered the request to bind the
// hotkeys (binding: which request, as _shortcuts_generation counts them),
// ("finished", count, reason),
// ("macro_progress", loop, total), ("macro_finished", reason),
// ("hotkeys_lost") when the hotkey listener process ended by itself.
struct AppMessage {
  using Value = std::variant<long long, std::string>;
  std::string kind;
  std::vector<Value> values;

  // The value at index as a number or text; a missing value or another kind
  // gives 0 or the empty text.
  long long number(std::size_t index) const {
    if (index < values.size())
      if (auto* n = std::get_if<long long>(&values[index])) return *n;
    return 0;
  }
  std::string text(std::size_t index) const {
    if (index < values.size())
      if (auto* s = std::get_if<std::string>(&values[index])) return *s;
    return {};
  }
};

// Thread-safe FIFO with many producers and one consumer; posting never waits
// for the consumer.
class Inbox {
 public:
  void post(AppMessage message) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
    if (on_post_) on_post_();
  }
  // fn runs after every post, on the posting thread and under the inbox's
  // lock, so that it can never run after it was replaced: it must be quick,
  // never wait for the consumer and never touch the inbox.
  void set_on_post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    on_post_ = std::move(fn);
  }
  // The oldest entry, or nothing when empty; never waits.
  std::optional<AppMessage> try_take() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    AppMessage message = std::move(queue_.front());
    queue_.pop_front();
    return message;
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return queue_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<AppMessage> queue_;
  std::function<void()> on_post_;
};

}  // namespace tivorn
