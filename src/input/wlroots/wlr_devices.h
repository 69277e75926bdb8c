// The two virtual input devices of the wlroots back end, each made on a
// Connection and living as long as the facility: the compositor's seat has
// no pointer until a virtual one exists, and the first click right after
// making one can get lost, so neither is made per use.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "input/wlroots/wlr_keymap.h"
#include "input/wlroots/wlr_layout.h"

struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_v1;

namespace tivorn::input::wlr {

class Connection;

class VirtualPointer {
 public:
  explicit VirtualPointer(Connection& connection);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  // Each call is one frame; nothing is flushed.
  void move(const AbsoluteMotion& motion);
  void button(std::uint32_t code, bool down);  // BTN_LEFT, …
  // One wheel step: vertical or horizontal, direction +1 down/right or -1
  // up/left (the signs of wl_pointer.axis).
  void wheel_step(bool vertical, int direction);

 private:
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

class VirtualKeyboard {
 public:
  // Sends the keymap of the fixed keys at once.
  explicit VirtualKeyboard(Connection& connection);
  ~VirtualKeyboard();
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  // The keycode that types keysym, sending a new keymap first when the
  // keysym needs a spare keycode. Fails with input::Error.
  std::uint32_t keycode_for(std::uint32_t keysym);
  // The keycode of keysym if it has one; assigns nothing.
  std::optional<std::uint32_t> known_keycode(std::uint32_t keysym) const;
  // A key event followed by the modifier state it leaves; nothing flushed.
  void key(std::uint32_t keycode, bool down);
  // Releases every key still down through key().
  void release_all();

 private:
  void send_keymap();

  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  KeySlots slots_;
  std::unique_ptr<Keymap> keymap_;
  std::set<std::uint32_t> down_;  // keycodes
  Keymap::Modifiers sent_;
};

// Milliseconds of the monotonic clock, the time stamp of every event.
std::uint32_t event_time();

}  // namespace tivorn::input::wlr
