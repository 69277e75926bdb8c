#include "input/wlroots/wlr_devices.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <wayland-client.h>

#include "input/facility.h"
#include "input/wlroots/wlr_connection.h"
#include "input/x11/x11_keys.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace tivorn::input::wlr {

namespace {

// One wheel step as libinput reports a wheel click.
constexpr double WHEEL_STEP_VALUE = 15.0;

// Named keys that the program relies on and everything printable in ASCII
// keep their keycodes for good, so that typing ordinary text and holding
// modifiers never needs a new keymap.
std::vector<std::uint32_t> fixed_keysyms() {
  static constexpr const char* NAMES[] = {
      "shift_l", "shift_r", "ctrl_l", "ctrl_r", "alt_l", "alt_r", "alt_gr", "cmd_l", "cmd_r",
      "enter", "tab", "esc", "backspace", "delete", "insert", "home", "end", "page_up",
      "page_down", "up", "down", "left", "right", "caps_lock", "f1", "f2", "f3", "f4", "f5",
      "f6", "f7", "f8", "f9", "f10", "f11", "f12"};
  std::vector<std::uint32_t> keysyms;
  for (const char* name : NAMES)
    if (auto keysym = x11::keysym_for_name(name)) keysyms.push_back(static_cast<std::uint32_t>(*keysym));
  for (char32_t c = 0x20; c <= 0x7E; ++c) keysyms.push_back(static_cast<std::uint32_t>(x11::keysym_for_char(c)));
  return keysyms;
}

}  // namespace

std::uint32_t event_time() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

VirtualPointer::VirtualPointer(Connection& connection) {
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(connection.pointer_manager(),
                                                                    connection.seat());
  if (!pointer_) throw Error("Der Wayland-Compositor gibt keinen virtuellen Zeiger.");
}

VirtualPointer::~VirtualPointer() { zwlr_virtual_pointer_v1_destroy(pointer_); }

void VirtualPointer::move(const AbsoluteMotion& m) {
  zwlr_virtual_pointer_v1_motion_absolute(pointer_, event_time(), m.x, m.y, m.x_extent, m.y_extent);
  zwlr_virtual_pointer_v1_frame(pointer_);
}

void VirtualPointer::button(std::uint32_t code, bool down) {
  zwlr_virtual_pointer_v1_button(pointer_, event_time(), code,
                                 down ? WL_POINTER_BUTTON_STATE_PRESSED
                                      : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
}

void VirtualPointer::wheel_step(bool vertical, int direction) {
  const std::uint32_t axis =
      vertical ? WL_POINTER_AXIS_VERTICAL_SCROLL : WL_POINTER_AXIS_HORIZONTAL_SCROLL;
  zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
  zwlr_virtual_pointer_v1_axis_discrete(pointer_, event_time(), axis,
                                        wl_fixed_from_double(direction * WHEEL_STEP_VALUE), direction);
  zwlr_virtual_pointer_v1_frame(pointer_);
}

VirtualKeyboard::VirtualKeyboard(Connection& connection) : slots_(fixed_keysyms()) {
  keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(connection.keyboard_manager(),
                                                                      connection.seat());
  if (!keyboard_) throw Error("Der Wayland-Compositor gibt keine virtuelle Tastatur.");
  try {
    send_keymap();
  } catch (...) {
    zwp_virtual_keyboard_v1_destroy(keyboard_);
    throw;
  }
}

VirtualKeyboard::~VirtualKeyboard() {
  release_all();
  zwp_virtual_keyboard_v1_destroy(keyboard_);
}

void VirtualKeyboard::send_keymap() {
  auto keymap = std::make_unique<Keymap>(slots_.source());
  const std::string text = keymap->text();
  // Keys still down keep their keycodes; their modifiers carry over.
  for (std::uint32_t keycode : down_) keymap->update(keycode, true);
  const int fd = memfd_create("tivorn-keymap", MFD_CLOEXEC);
  if (fd < 0) throw Error("Die Tastaturbelegung lässt sich nicht übergeben.");
  std::size_t written = 0;
  // The compositor reads the keymap as a string with its terminating zero.
  while (written < text.size() + 1) {
    const ssize_t n = ::write(fd, text.c_str() + written, text.size() + 1 - written);
    if (n <= 0) {
      ::close(fd);
      throw Error("Die Tastaturbelegung lässt sich nicht übergeben.");
    }
    written += static_cast<std::size_t>(n);
  }
  // The request carries a copy of the descriptor.
  zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 static_cast<std::uint32_t>(text.size() + 1));
  ::close(fd);
  keymap_ = std::move(keymap);
}

std::uint32_t VirtualKeyboard::keycode_for(std::uint32_t keysym) {
  const auto placed = slots_.place(keysym, [this](std::uint32_t keycode) { return down_.count(keycode) > 0;
  });
  if (placed.keymap_changed) send_keymap();
  return placed.keycode;
}

std::optional<std::uint32_t> VirtualKeyboard::known_keycode(std::uint32_t keysym) const {
  return slots_.keycode_of(keysym);
}

void VirtualKeyboard::key(std::uint32_t keycode, bool down) {
  // A press of a key that is down is a repeat: the modifiers stay as they are.
  const bool changes = down ? down_.insert(keycode).second : down_.erase(keycode) > 0;
  // The protocol carries evdev codes, 8 below xkb's.
  zwp_virtual_keyboard_v1_key(keyboard_, event_time(), keycode - 8,
                              down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  // wlroots does not work out the modifiers of a virtual keyboard itself.
  if (!changes) return;
  const Keymap::Modifiers now = keymap_->update(keycode, down);
  if (now != sent_) {
    zwp_virtual_keyboard_v1_modifiers(keyboard_, now.depressed, now.latched, now.locked, now.group);
    sent_ = now;
  }
}

void VirtualKeyboard::release_all() {
  while (!down_.empty()) key(*down_.begin(), false);
}

}  // namespace tivorn::input::wlr
