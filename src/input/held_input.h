// What a facility holds down: the keys pressed through it and not yet
// released (each with whatever the facility needs to let go of it again, its
// "stroke") and the buttons. Every facility keeps its record here, so that
// the rules that hold on every system are written once:
//
// - a key pressed again while held is a repeat of the same key (as
//   auto-repeat sends it), never a second stroke with its own modifiers;
// - a key or button goes on record only once its press went out, so that a
//   refused press holds nothing;
// - a held key leaves the record before it is released (a facility reading
//   the record while releasing, for the modifier flags, no longer counts
//   it) and comes back when the release is refused, so that letting go of
//   everything later tries again;
// - letting go of everything tries every key (named keys after characters),
//   then every button, whatever the system refuses on the way, and leaves
//   the record empty.
//
// The keeper does no locking: the facility guards it with the lock that
// keeps its input in order. Also here: the messages for keys and characters
// that cannot be typed, and a bounded wait for a facility's lock on the way
// out of a program.
#pragma once

#include <chrono>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "input/facility.h"

namespace tivorn::input {

// "Unbekannte Taste: 'name'": a name outside the named-key table.
Error unknown_key(std::string_view name);
// "Das Zeichen U+0007 lässt sich nicht tippen.": a character that no
// keyboard types (see is_typable).
Error untypable(char32_t character);
// A character the active keyboard layout has no key for, shown as itself
// where it is printable: "Das Zeichen „€“ (U+20AC) lässt sich mit der
// aktiven Tastaturbelegung nicht tippen."
Error untypable_in_layout(char32_t character);
// Whether a character can be typed at all: not a control character (the few
// with a key of their own, Enter, Tab and the like, are the facility's to
// map before it asks), no surrogate, nothing past U+10FFFF.
bool is_typable(char32_t character);

// Locks `mutex` unless another thread keeps it for longer than `wait`; the
// lock does not own the mutex then. For the way out of a program, where a
// worker may be stuck in a call that never returns.
template <class Mutex>
std::unique_lock<Mutex> lock_within(Mutex& mutex, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex, std::defer_lock);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return lock;
}

template <class Stroke, class ButtonCode = Button>
class HeldInput {
 public:
  // Keys are told apart by their character, or by their name.
  using KeyId = std::pair<char32_t, std::string>;
  static KeyId id_of(const Key& key) { return {key.character, key.name}; }

  // A key held already: repeat(stroke) sends it again. Otherwise make()
  // gives its stroke, press(stroke) sends it (undoing what went out when it
  // fails), and the key is on record once press returns.
  template <class Make, class Press, class Repeat>
  void press_key(const Key& key, Make&& make, Press&& press, Repeat&& repeat) {
    KeyId id = id_of(key);
    if (auto it = keys_.find(id); it != keys_.end()) {
      repeat(it->second);
      return;
    }
    Stroke stroke = make();
    press(stroke);
    keys_.emplace(std::move(id), std::move(stroke));
  }

  // A held key leaves the record and release(stroke) lets go of it; a key
  // not held through the facility goes to not_held() instead (which lets go
  // of the key that types it, if anything).
  template <class Release, class NotHeld>
  void release_key(const Key& key, Release&& release, NotHeld&& not_held) {
    auto it = keys_.find(id_of(key));
    if (it == keys_.end()) {
      not_held();
      return;
    }
    auto node = keys_.extract(it);
    try {
      release(node.mapped());
    } catch (...) {
      keys_.insert(std::move(node));
      throw;
    }
  }

  template <class Send>
  void press_button(ButtonCode button, Send&& send) {
    send();
    buttons_.insert(button);
  }
  template <class Send>
  void release_button(ButtonCode button, Send&& send) {
    send();
    buttons_.erase(button);
  }

  // Every key, then every button, each on its own: a release the system
  // refuses (input::Error) leaves the others to be tried. Empties the record.
  template <class ReleaseKey, class ReleaseButton>
  void release_all(ReleaseKey&& release_key, ReleaseButton&& release_button) {
    while (!keys_.empty()) {
      auto node = keys_.extract(std::prev(keys_.end()));
      try {
        release_key(node.mapped());
      } catch (const Error&) {
        // Refused on the way out; the others still get their chance.
      }
    }
    const std::set<ButtonCode> buttons = std::exchange(buttons_, {});
    for (ButtonCode button : buttons) {
      try {
        release_button(button);
      } catch (const Error&) {
      }
    }
  }

  // For a facility that has the bookkeeping done elsewhere (under a lock it
  // must not hold while sending): the record itself.
  const Stroke* find(const Key& key) const {
    auto it = keys_.find(id_of(key));
    return it == keys_.end() ? nullptr : &it->second;
  }
  void hold(const Key& key, Stroke stroke) { keys_.emplace(id_of(key), std::move(stroke)); }
  bool forget(const Key& key) { return keys_.erase(id_of(key)) > 0; }
  void hold(ButtonCode button) { buttons_.insert(button); }
  void forget(ButtonCode button) { buttons_.erase(button); }
  // Everything held, taken off the record; the keys in the order in which
  // release_all lets go of them.
  std::pair<std::vector<Stroke>, std::set<ButtonCode>> take_all() {
    std::vector<Stroke> strokes;
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) strokes.push_back(std::move(it->second));
    keys_.clear();
    return {std::move(strokes), std::exchange(buttons_, {})};
  }

  bool holds(ButtonCode button) const { return buttons_.count(button) > 0; }
  const std::map<KeyId, Stroke>& keys() const { return keys_; }

 private:
  std::map<KeyId, Stroke> keys_;
  std::set<ButtonCode> buttons_;
};

}  // namespace tivorn::input
