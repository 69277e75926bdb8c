#include "input/wlroots/wlr_facility.h"

#include <linux/input-event-codes.h>

#include "input/x11/x11_keys.h"
#include "input/x11/x11_listen.h"
#include "input/x11/x11_pointer.h"

namespace tivorn::input::wlr {

namespace {

std::uint32_t button_code(Button button) {
  switch (button) {
    case Button::left: return BTN_LEFT;
    case Button::middle: return BTN_MIDDLE;
    case Button::right: return BTN_RIGHT;
  }
  return BTN_LEFT;
}

}  // namespace

WlrFacility::WlrFacility() {
  try {
    x_.emplace();
  } catch (const Error&) {
    // No X display: positions come from the facility's own moves.
  }
  // The devices must exist in the compositor before the first event.
  wayland_.roundtrip();
}

WlrFacility::~WlrFacility() {
  std::lock_guard lock(mutex_);
  release_everything();
}

// The Wayland connection does not depend on XWayland: when X goes away,
// what Tivorn holds on the compositor is still let go of here.
void WlrFacility::release_held(std::chrono::milliseconds wait) {
  auto lock = lock_within(mutex_, wait);
  if (lock.owns_lock()) release_everything();
}

void WlrFacility::release_everything() {
  try {
    held_.release_all([&](std::uint32_t keycode) { keyboard_.key(keycode, false); },
                      [&](std::uint32_t code) { pointer_.button(code, false); });
    // Whatever else the virtual keyboard has down (it keeps its own count).
    keyboard_.release_all();
    wayland_.roundtrip();
  } catch (const Error&) {
    // The compositor is gone, and with it whatever was held.
  }
}

std::optional<SeenPointer> WlrFacility::x_pointer() {
  if (!x_) return std::nullopt;
  std::lock_guard lock(x_->mutex());
  return x11::read_pointer(x_->display(), x11::Server::xwayland);
}

// Nothing stands in for a position nobody knows: not the middle of the
// outputs, and never (0, 0), which is the corner that stops a run.
std::pair<double, double> WlrFacility::pointer_position() {
  const std::optional<SeenPointer> seen = x_pointer();
  if (auto guess = position_.position(seen)) return *guess;
  throw position_unknown(seen.has_value());
}

void WlrFacility::move_pointer(int x, int y) {
  PointerGuess::Point target;
  {
    std::lock_guard lock(mutex_);
    // Outputs may have changed while Tivorn was idle.
    wayland_.take_in_events();
    const Rect box = wayland_.layout();
    const AbsoluteMotion motion = absolute_motion(box, x, y);
    pointer_.move(motion);
    // XWayland drops a click that comes right after the pointer entered an
    // X window from a native one; a step of one pixel and back first makes
    // it arrive.
    AbsoluteMotion step = motion;
    step.x = motion.x + 1 < motion.x_extent ? motion.x + 1 : motion.x - (motion.x > 0 ? 1 : 0);
    pointer_.move(step);
    pointer_.move(motion);
    wayland_.roundtrip();
    target = {box.x + static_cast<int>(motion.x), box.y + static_cast<int>(motion.y)};
  }
  position_.moved(target, x_pointer());
}

void WlrFacility::press_button(Button button) {
  std::lock_guard lock(mutex_);
  held_.press_button(button_code(button), [&] { pointer_.button(button_code(button), true); });
  wayland_.flush();
}

void WlrFacility::release_button(Button button) {
  std::lock_guard lock(mutex_);
  held_.release_button(button_code(button), [&] { pointer_.button(button_code(button), false); });
  wayland_.flush();
}

void WlrFacility::scroll(int dx, int dy) {
  std::lock_guard lock(mutex_);
  auto steps = [&](long long count, bool vertical, int direction) {
    for (long long i = 0; i < count; ++i) pointer_.wheel_step(vertical, direction);
  };
  // Wayland's axes grow downwards and to the right; dy > 0 means up.
  steps(dy > 0 ? dy : -static_cast<long long>(dy), true, dy > 0 ? -1 : 1);
  steps(dx > 0 ? dx : -static_cast<long long>(dx), false, dx > 0 ? 1 : -1);
  wayland_.roundtrip();
}

std::uint32_t WlrFacility::keysym_of(const Key& key) const {
  if (!key.name.empty()) {
    auto keysym = x11::keysym_for_name(key.name);
    if (!keysym) throw unknown_key(key.name);
    return static_cast<std::uint32_t>(*keysym);
  }
  const auto keysym = x11::keysym_for_char(key.character);
  if (keysym == 0) throw untypable(key.character);
  return static_cast<std::uint32_t>(keysym);
}

void WlrFacility::press_key(const Key& key) {
  std::lock_guard lock(mutex_);
  // Pressed again while held: a repeat of the same key.
  auto press = [&](std::uint32_t keycode) { keyboard_.key(keycode, true); };
  held_.press_key(key, [&] { return keyboard_.keycode_for(keysym_of(key)); }, press, press);
  wayland_.flush();
}

void WlrFacility::release_key(const Key& key) {
  std::lock_guard lock(mutex_);
  auto release = [&](std::uint32_t keycode) {
    keyboard_.key(keycode, false);
    wayland_.roundtrip();
  };
  held_.release_key(key, release, [&] {
    // Not pressed through this facility: release the key that types it, if
    // the keymap has one.
    if (auto keycode = keyboard_.known_keycode(keysym_of(key))) release(*keycode);
  });
}

bool WlrFacility::has_named_key(std::string_view lower_name) const {
  return x11::keysym_for_name(lower_name).has_value();
}

std::unique_ptr<Listener> WlrFacility::keyboard_listener(KeyboardHandlers handlers) {
  return x11::make_keyboard_listener(std::move(handlers));
}

std::unique_ptr<Listener> WlrFacility::mouse_listener(MouseHandlers handlers) {
  return x11::make_mouse_listener(std::move(handlers));
}

std::unique_ptr<Listener> WlrFacility::pointer_motion_listener(std::function<void()> moved) {
  MouseHandlers handlers;
  handlers.move = [moved = std::move(moved)](double, double) { moved(); };
  return x11::make_mouse_listener(std::move(handlers));
}

std::shared_ptr<Facility> make_wlr_facility() { return std::make_shared<WlrFacility>(); }

}  // namespace tivorn::input::wlr
