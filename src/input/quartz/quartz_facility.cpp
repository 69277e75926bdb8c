#include "input/quartz/quartz_facility.h"

#include <cmath>

#include "input/quartz/quartz_events.h"
#include "input/quartz/quartz_keymap.h"
#include "input/quartz/quartz_keys.h"
#include "input/quartz/quartz_listen.h"
#include "input/quartz/quartz_screen.h"
#include "unicode.h"

namespace tivorn::input::quartz {

namespace {

// Control characters that have a key of their own; other control characters
// are refused, as on every platform.
std::optional<CGKeyCode> key_for_control(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\r': return kVK_Return;
    case U'\t': return kVK_Tab;
    case U'\b': return kVK_Delete;
    case 0x1B: return kVK_Escape;
    case 0x7F: return kVK_ForwardDelete;
    default: return std::nullopt;
  }
}

CGMouseButton quartz_button(Button button) {
  switch (button) {
    case Button::left: return kCGMouseButtonLeft;
    case Button::right: return kCGMouseButtonRight;
    case Button::middle: return kCGMouseButtonCenter;
  }
  return kCGMouseButtonLeft;
}

CGEventType button_event(Button button, bool down) {
  switch (button) {
    case Button::left: return down ? kCGEventLeftMouseDown : kCGEventLeftMouseUp;
    case Button::right: return down ? kCGEventRightMouseDown : kCGEventRightMouseUp;
    case Button::middle: return down ? kCGEventOtherMouseDown : kCGEventOtherMouseUp;
  }
  return kCGEventNull;
}

// A second press counts as the same click run within this distance of the
// first, in points.
constexpr double MULTI_CLICK_DISTANCE = 4;

}  // namespace

// Made on the main thread (at start), which from then on keeps the copy of
// the keyboard layout that the other threads type and listen with.
QuartzFacility::QuartzFacility() {
  watch_keyboard_layout();
  // The window server sets up its key translation with the first keyboard
  // event a process creates, asking the Text Input Sources as it does so:
  // that first event is made here, on the main thread, not on a worker.
  const Event warm_up(CGEventCreateKeyboardEvent(nullptr, 0, true));
}

QuartzFacility::~QuartzFacility() {
  std::lock_guard lock(act_);
  release_everything();
}

void QuartzFacility::release_held(std::chrono::milliseconds wait) {
  auto lock = lock_within(act_, wait);
  if (lock.owns_lock()) release_everything();
}

void QuartzFacility::release_everything() {
  held_.release_all([&](const Stroke& stroke) { release_stroke(stroke); },
                    [&](Button button) { post_button(button, false, last_click_ ? last_click_->count : 1); });
}

CGEventFlags QuartzFacility::held_flags() const {
  CGEventFlags flags = 0;
  for (const auto& [id, stroke] : held_.keys()) flags |= stroke.modifier;
  return flags;
}

std::pair<double, double> QuartzFacility::pointer_position() {
  const CGPoint p = pointer_location();
  return {p.x, p.y};
}

// While a button is held, a move is a drag of that button, as programs expect
// from a real mouse (a plain move would end a drag in most of them).
void QuartzFacility::move_pointer(int x, int y) {
  std::lock_guard lock(act_);
  const CGPoint target = clamp_to_displays(x, y);
  CGEventType type = kCGEventMouseMoved;
  CGMouseButton button = kCGMouseButtonLeft;
  if (held_.holds(Button::left)) {
    type = kCGEventLeftMouseDragged;
  } else if (held_.holds(Button::right)) {
    type = kCGEventRightMouseDragged;
    button = kCGMouseButtonRight;
  } else if (held_.holds(Button::middle)) {
    type = kCGEventOtherMouseDragged;
    button = kCGMouseButtonCenter;
  }
  const Event event = made(CGEventCreateMouseEvent(nullptr, type, target, button), "die Mausbewegung");
  if (const CGEventFlags flags = held_flags()) CGEventSetFlags(event.get(), flags);
  post(event);
}

void QuartzFacility::post_button(Button button, bool down, int64_t click_state) {
  const CGPoint at = pointer_location();
  const Event event = made(CGEventCreateMouseEvent(nullptr, button_event(button, down), at, quartz_button(button)),
                           down ? "den Mausklick" : "das Loslassen der Maustaste");
  CGEventSetIntegerValueField(event.get(), kCGMouseEventClickState, click_state);
  if (const CGEventFlags flags = held_flags()) CGEventSetFlags(event.get(), flags);
  post(event);
}

// Quartz leaves counting clicks to whoever posts them: presses of the same
// button at the same place in quick succession carry the click states 1, 2,
// 3, … so that programs see a double or triple click.
void QuartzFacility::press_button(Button button) {
  std::lock_guard lock(act_);
  const CGPoint at = pointer_location();
  const auto now = std::chrono::steady_clock::now();
  int64_t count = 1;
  if (last_click_ && last_click_->button == button && now - last_click_->when <= MULTI_CLICK_TIME &&
      std::hypot(at.x - last_click_->at.x, at.y - last_click_->at.y) <= MULTI_CLICK_DISTANCE)
    count = last_click_->count + 1;
  last_click_ = Click{button, at, now, count};
  held_.press_button(button, [&] { post_button(button, true, count); });
}

void QuartzFacility::release_button(Button button) {
  std::lock_guard lock(act_);
  int64_t count = 1;
  if (last_click_ && last_click_->button == button) {
    count = last_click_->count;
    // The next click's time counts from this release, so that a long hold
    // does not make the next click a double one.
    last_click_->when = std::chrono::steady_clock::now();
  }
  held_.release_button(button, [&] { post_button(button, false, count); });
}

// One event per step, in lines, as a wheel sends them. Axis 1 is vertical,
// positive up; axis 2 horizontal, positive left.
void QuartzFacility::scroll(int dx, int dy) {
  std::lock_guard lock(act_);
  const CGEventFlags flags = held_flags();
  auto steps = [&](long long count, int32_t vertical, int32_t horizontal) {
    for (long long i = 0; i < count; ++i) {
      const Event event = made(CGEventCreateScrollWheelEvent(nullptr, kCGScrollEventUnitLine, 2, vertical, horizontal),
                               "das Scrollen");
      if (flags) CGEventSetFlags(event.get(), flags);
      post(event);
    }
  };
  steps(std::llabs(static_cast<long long>(dy)), dy > 0 ? 1 : -1, 0);
  steps(std::llabs(static_cast<long long>(dx)), 0, dx > 0 ? -1 : 1);
}

QuartzFacility::Stroke QuartzFacility::stroke_for(const Key& key) const {
  Stroke stroke;
  if (!key.name.empty()) {
    const NamedKey* named = named_key(key.name);
    if (!named) throw unknown_key(key.name);
    if (auto refusal = key_refusal(key.name)) throw Error(*refusal);
    stroke.code = named->code;
    stroke.modifier = named->flag;
    stroke.flags = named->flag;
    return stroke;
  }
  const char32_t c = key.character;
  if (auto code = key_for_control(c)) {
    stroke.code = *code;
    return stroke;
  }
  if (!is_typable(c)) throw untypable(c);
  const std::u16string units = unicode::utf16_of(c);

  const KeyboardLayout layout;
  if (auto placed = place(layout, units)) {
    const CGEventFlags held = held_flags();
    stroke.code = placed->code;
    // A modifier already held through this facility is used as it is:
    // pressing and releasing it here would let go of it under its holder.
    if (placed->shift) {
      stroke.flags |= kCGEventFlagMaskShift;
      if (!(held & kCGEventFlagMaskShift)) stroke.modifiers.push_back(kVK_Shift);
    }
    if (placed->option) {
      stroke.flags |= kCGEventFlagMaskAlternate;
      if (!(held & kCGEventFlagMaskAlternate)) stroke.modifiers.push_back(kVK_Option);
    }
    return stroke;
  }
  // No key of the layout types it: the text itself rides on a key event,
  // which programs take as typed text.
  stroke.code = 0;
  stroke.text = units;
  return stroke;
}

// Every key event carries the flags of what is held, so that a program reads
// the key the way it was meant, whatever the keyboard's own state.
void QuartzFacility::post_key(CGKeyCode code, bool down, CGEventFlags flags, const std::u16string& text,
                              bool repeat) {
  const Event event =
      made(CGEventCreateKeyboardEvent(nullptr, code, down), down ? "den Tastendruck" : "das Loslassen der Taste");
  CGEventSetFlags(event.get(), flags);
  if (!text.empty())
    CGEventKeyboardSetUnicodeString(event.get(), text.size(), reinterpret_cast<const UniChar*>(text.data()));
  if (repeat) CGEventSetIntegerValueField(event.get(), kCGKeyboardEventAutorepeat, 1);
  post(event);
}

void QuartzFacility::press_stroke(const Stroke& stroke) {
  CGEventFlags flags = held_flags();
  for (CGKeyCode modifier : stroke.modifiers) {
    flags |= modifier_flag(modifier);
    post_key(modifier, true, flags, {});
  }
  post_key(stroke.code, true, flags | stroke.flags, stroke.text);
}

void QuartzFacility::release_stroke(const Stroke& stroke) {
  CGEventFlags flags = held_flags();
  for (CGKeyCode modifier : stroke.modifiers) flags |= modifier_flag(modifier);
  // A modifier key's own release carries its flag no more.
  post_key(stroke.code, false, stroke.modifier ? flags : flags | stroke.flags, stroke.text);
  for (auto it = stroke.modifiers.rbegin(); it != stroke.modifiers.rend(); ++it) {
    flags &= ~modifier_flag(*it);
    post_key(*it, false, flags, {});
  }
}

void QuartzFacility::press_key(const Key& key) {
  std::lock_guard lock(act_);
  held_.press_key(
      key, [&] { return stroke_for(key); },
      [&](const Stroke& stroke) {
        try {
          press_stroke(stroke);
        } catch (const Error&) {
          // Part of the sequence may have gone through: let go of all of it.
          try {
            release_stroke(stroke);
          } catch (const Error&) {
          }
          throw;
        }
      },
      [&](const Stroke& held) { post_key(held.code, true, held_flags() | held.flags, held.text, true); });
}

void QuartzFacility::release_key(const Key& key) {
  std::lock_guard lock(act_);
  held_.release_key(key, [&](const Stroke& stroke) { release_stroke(stroke); }, [&] {
    // Not pressed through this facility: release the key that types it;
    // there are no modifiers of ours to let go of.
    const Stroke stroke = stroke_for(key);
    post_key(stroke.code, false, held_flags(), stroke.text);
  });
}

bool QuartzFacility::has_named_key(std::string_view lower_name) const {
  return named_key(lower_name) != nullptr;
}

std::optional<std::string> QuartzFacility::key_refusal(std::string_view lower_name) const {
  // A posted Caps Lock event arrives as a flags change but leaves the lock
  // as it was; pressing it would do nothing, without a word.
  const NamedKey* named = named_key(lower_name);
  if (named && named->code == CAPS_LOCK_CODE)
    return "Die Feststelltaste (caps_lock) kann Tivorn auf dem Mac nicht drücken: macOS schaltet "
           "sie bei künstlichen Tastendrücken nicht um.";
  return std::nullopt;
}

std::unique_ptr<Listener> QuartzFacility::keyboard_listener(KeyboardHandlers handlers) {
  return make_keyboard_listener(std::move(handlers));
}

std::unique_ptr<Listener> QuartzFacility::mouse_listener(MouseHandlers handlers) {
  return make_mouse_listener(std::move(handlers));
}

std::unique_ptr<Listener> QuartzFacility::pointer_motion_listener(std::function<void()> moved) {
  MouseHandlers handlers;
  handlers.move = [moved = std::move(moved)](double, double) { moved(); };
  return make_mouse_listener(std::move(handlers));
}

}  // namespace tivorn::input::quartz

namespace tivorn::input {

std::shared_ptr<Facility> detail::make_platform_facility() {
  return std::make_shared<quartz::QuartzFacility>();
}

// Posting needs no connection that could be missing; what the system
// withholds (the Accessibility permission) silently drops posted events, and
// the permission check at start tells the user.
bool system_facility_available() { return true; }

}  // namespace tivorn::input
