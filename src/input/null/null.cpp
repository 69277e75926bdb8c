#include "input/null/null.h"

#include <cmath>

#include <algorithm>
#include <utility>

#include "unicode.h"

namespace tivorn::input {

namespace {

const char* button_text(Button b) {
  switch (b) {
    case Button::left: return "left";
    case Button::right: return "right";
    case Button::middle: return "middle";
  }
  return "?";
}

}  // namespace

// A listener whose events come from the facility's send_* calls. It counts
// as started between start()/run() and stop(); run() returns at once, since
// events are delivered by the test's own thread.
class NullFacility::NullListener : public Listener {
 public:
  NullListener(NullFacility& owner, KeyboardHandlers keys, MouseHandlers mouse, bool keyboard)
      : owner_(owner), keys_(std::move(keys)), mouse_(std::move(mouse)), keyboard_(keyboard) {}
  ~NullListener() override { stop(); }

  void start() override {
    std::lock_guard lock(owner_.mutex_);
    if (owner_.listeners_fail_) throw Error(*owner_.listeners_fail_);
    if (!started_) owner_.listeners_.push_back(this);
    started_ = true;
  }
  void run() override { start(); }
  void stop() override {
    std::lock_guard lock(owner_.mutex_);
    if (!started_) return;
    started_ = false;
    auto& all = owner_.listeners_;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }

  NullFacility& owner_;
  KeyboardHandlers keys_;
  MouseHandlers mouse_;
  bool keyboard_;
  bool started_ = false;
};

NullFacility::NullFacility()
    : named_keys_{"space", "enter", "tab", "esc", "backspace", "delete", "insert", "home",
                  "end", "page_up", "page_down", "up", "down", "left", "right",
                  "ctrl", "ctrl_l", "ctrl_r", "alt", "alt_l", "alt_r", "alt_gr",
                  "shift", "shift_l", "shift_r", "cmd", "cmd_l", "cmd_r", "caps_lock", "num_lock",
                  "scroll_lock", "print_screen", "pause", "menu", "media_volume_up",
                  "media_volume_down", "media_volume_mute"} {
  for (int i = 1; i <= 20; ++i) named_keys_.insert("f" + std::to_string(i));
}

std::vector<std::string> NullFacility::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void NullFacility::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

bool NullFacility::wait_for_calls(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= n; });
}

void NullFacility::script_positions(std::vector<std::pair<double, double>> positions) {
  std::lock_guard lock(mutex_);
  positions_.assign(positions.begin(), positions.end());
}

void NullFacility::fail_on(std::string prefix, int nth, std::string message) {
  std::lock_guard lock(mutex_);
  failures_.push_back({std::move(prefix), nth, std::move(message)});
}

void NullFacility::on_call(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void NullFacility::set_listeners_fail(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  listeners_fail_ = std::move(message);
}

void NullFacility::set_named_keys(std::set<std::string> names) {
  std::lock_guard lock(mutex_);
  named_keys_ = std::move(names);
}

void NullFacility::record(const std::string& line) {
  std::function<void(const std::string&)> hook;
  std::optional<std::string> failure;
  {
    std::lock_guard lock(mutex_);
    for (auto& f : failures_) {
      if (line.rfind(f.prefix, 0) == 0 && ++f.seen == f.nth) failure = f.message;
    }
    calls_.push_back(failure ? line + " !" : line);
    hook = hook_;
  }
  changed_.notify_all();
  if (hook) hook(line);
  if (failure) throw Error(*failure);
}

std::pair<double, double> NullFacility::pointer_position() {
  std::pair<double, double> answer;
  {
    std::lock_guard lock(mutex_);
    if (!positions_.empty()) {
      last_position_ = positions_.front();
      if (positions_.size() > 1) positions_.pop_front();
    }
    answer = last_position_;
  }
  record("position");
  if (std::isnan(answer.first) || std::isnan(answer.second))
    throw PositionUnknown("Die Mausposition ist unbekannt.");
  return answer;
}

void NullFacility::move_pointer(int x, int y) {
  record("move " + std::to_string(x) + " " + std::to_string(y));
}
// The record of what is held is kept under the lock, the calls recorded
// without it: a test's hook may call the facility again.
void NullFacility::press_button(Button b) {
  record(std::string("press ") + button_text(b));
  std::lock_guard lock(mutex_);
  held_.hold(b);
}
void NullFacility::release_button(Button b) {
  record(std::string("release ") + button_text(b));
  std::lock_guard lock(mutex_);
  held_.forget(b);
}
void NullFacility::scroll(int dx, int dy) {
  record("scroll " + std::to_string(dx) + " " + std::to_string(dy));
}

std::string NullFacility::key_text(const Key& key) {
  return key.name.empty() ? unicode::encode(key.character) : key.name;
}
// Refuses what every system facility refuses, with the same messages: a
// name outside the table, and characters that no keyboard types.
void NullFacility::check(const Key& key) const {
  if (!key.name.empty()) {
    if (!has_named_key(key.name)) throw unknown_key(key.name);
    return;
  }
  const char32_t c = key.character;
  const bool has_key = c == U'\n' || c == U'\r' || c == U'\t' || c == U'\b' || c == 0x1B || c == 0x7F;
  if (!is_typable(c) && !has_key) throw untypable(c);
}

void NullFacility::press_key(const Key& key) {
  check(key);
  record("key_down " + key_text(key));
  std::lock_guard lock(mutex_);
  if (!held_.find(key)) held_.hold(key, key_text(key));
}
void NullFacility::release_key(const Key& key) {
  check(key);
  record("key_up " + key_text(key));
  std::lock_guard lock(mutex_);
  held_.forget(key);
}

void NullFacility::release_held(std::chrono::milliseconds) {
  std::pair<std::vector<std::string>, std::set<Button>> held;
  {
    std::lock_guard lock(mutex_);
    held = held_.take_all();
  }
  // A failure the test asked for is not passed on, as on the way out of a
  // program nobody is told; the others are still recorded.
  auto quietly = [&](const std::string& line) {
    try {
      record(line);
    } catch (const Error&) {
    }
  };
  for (const std::string& text : held.first) quietly("key_up " + text);
  for (Button b : held.second) quietly(std::string("release ") + button_text(b));
}

bool NullFacility::has_named_key(std::string_view lower_name) const {
  std::lock_guard lock(mutex_);
  return named_keys_.count(std::string(lower_name)) > 0;
}

std::unique_ptr<Listener> NullFacility::keyboard_listener(KeyboardHandlers handlers) {
  return std::make_unique<NullListener>(*this, std::move(handlers), MouseHandlers{}, true);
}

std::unique_ptr<Listener> NullFacility::mouse_listener(MouseHandlers handlers) {
  return std::make_unique<NullListener>(*this, KeyboardHandlers{}, std::move(handlers), false);
}

// Handlers are copied out under the lock and called without it, so that a
// handler may stop its own listener.
void NullFacility::send_key_press(const KeyEvent& key) {
  std::vector<std::function<void(const KeyEvent&)>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto* l : listeners_)
      if (l->keyboard_ && l->keys_.press) targets.push_back(l->keys_.press);
  }
  for (auto& t : targets) t(key);
}

void NullFacility::send_key_release(const KeyEvent& key) {
  std::vector<std::function<void(const KeyEvent&)>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto* l : listeners_)
      if (l->keyboard_ && l->keys_.release) targets.push_back(l->keys_.release);
  }
  for (auto& t : targets) t(key);
}

void NullFacility::send_click(double x, double y, const std::optional<std::string>& button,
                              bool pressed) {
  std::vector<decltype(MouseHandlers::click)> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto* l : listeners_)
      if (!l->keyboard_ && l->mouse_.click) targets.push_back(l->mouse_.click);
  }
  for (auto& t : targets) t(x, y, button, pressed);
}

void NullFacility::send_move(double x, double y) {
  std::vector<decltype(MouseHandlers::move)> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto* l : listeners_)
      if (!l->keyboard_ && l->mouse_.move) targets.push_back(l->mouse_.move);
  }
  for (auto& t : targets) t(x, y);
}

void NullFacility::send_scroll(double x, double y, double dx, double dy) {
  std::vector<decltype(MouseHandlers::scroll)> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto* l : listeners_)
      if (!l->keyboard_ && l->mouse_.scroll) targets.push_back(l->mouse_.scroll);
  }
  for (auto& t : targets) t(x, y, dx, dy);
}

int NullFacility::keyboard_listeners() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(listeners_.begin(), listeners_.end(),
                                        [](auto* l) { return l->keyboard_; }));
}

int NullFacility::mouse_listeners() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(listeners_.begin(), listeners_.end(),
                                        [](auto* l) { return !l->keyboard_; }));
}

}  // namespace tivorn::input
