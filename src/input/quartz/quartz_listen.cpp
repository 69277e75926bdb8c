#include "input/quartz/quartz_listen.h"

#include <optional>
#include <string>
#include <utility>

#include "input/quartz/quartz_layout_watch.h"
#include "input/quartz/quartz_listen_keys.h"
#include "input/quartz/quartz_tap.h"

namespace tivorn::input::quartz {

namespace {

constexpr CGEventMask bit(CGEventType type) { return CGEventMask{1} << type; }

class KeyboardReader final : public TapReader {
 public:
  explicit KeyboardReader(std::shared_ptr<const KeyboardHandlers> handlers) : handlers_(std::move(handlers)) {}

  void read(CGEventType type, CGEventRef event) override {
    const auto code = static_cast<CGKeyCode>(CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode));
    for (const auto& [pressed, key] : describer_.describe(type, code, CGEventGetFlags(event))) {
      const auto& handler = pressed ? handlers_->press : handlers_->release;
      if (handler) handler(key);
    }
  }

 private:
  std::shared_ptr<const KeyboardHandlers> handlers_;
  KeyDescriber describer_;
};

std::optional<std::string> button_name(CGEventType type, CGEventRef event) {
  switch (type) {
    case kCGEventLeftMouseDown:
    case kCGEventLeftMouseUp: return "left";
    case kCGEventRightMouseDown:
    case kCGEventRightMouseUp: return "right";
    default: break;
  }
  // Quartz counts the buttons from 0 (left); X11 from 1, with its wheel on
  // 4 to 7, so the back and forward buttons (3 and 4 here) are 8 and 9 there.
  const int64_t number = CGEventGetIntegerValueField(event, kCGMouseEventButtonNumber);
  if (number == 2) return "middle";
  if (number >= 3) return "button" + std::to_string(number + 5);
  return std::nullopt;
}

// Whole lines where the device scrolls by lines; the fine delta where it
// scrolls by less than a line (trackpads).
double scroll_amount(CGEventRef event, CGEventField lines, CGEventField fine) {
  const int64_t whole = CGEventGetIntegerValueField(event, lines);
  if (whole != 0) return static_cast<double>(whole);
  return CGEventGetDoubleValueField(event, fine);
}

class MouseReader final : public TapReader {
 public:
  explicit MouseReader(std::shared_ptr<const MouseHandlers> handlers) : handlers_(std::move(handlers)) {}

  void read(CGEventType type, CGEventRef event) override {
    const CGPoint at = CGEventGetLocation(event);
    const MouseHandlers& h = *handlers_;
    switch (type) {
      case kCGEventMouseMoved:
      case kCGEventLeftMouseDragged:
      case kCGEventRightMouseDragged:
      case kCGEventOtherMouseDragged:
        if (h.move) h.move(at.x, at.y);
        return;
      case kCGEventLeftMouseDown:
      case kCGEventRightMouseDown:
      case kCGEventOtherMouseDown:
        if (h.click) h.click(at.x, at.y, button_name(type, event), true);
        return;
      case kCGEventLeftMouseUp:
      case kCGEventRightMouseUp:
      case kCGEventOtherMouseUp:
        if (h.click) h.click(at.x, at.y, button_name(type, event), false);
        return;
      case kCGEventScrollWheel: {
        // Axis 1 is vertical, positive up; axis 2 horizontal, positive
        // left, the other way round from scroll()'s dx.
        const double dy = scroll_amount(event, kCGScrollWheelEventDeltaAxis1, kCGScrollWheelEventFixedPtDeltaAxis1);
        const double dx = -scroll_amount(event, kCGScrollWheelEventDeltaAxis2, kCGScrollWheelEventFixedPtDeltaAxis2);
        if (h.scroll) h.scroll(at.x, at.y, dx == 0 ? 0 : dx, dy);
        return;
      }
      default: return;
    }
  }

 private:
  std::shared_ptr<const MouseHandlers> handlers_;
};

}  // namespace

std::unique_ptr<Listener> make_keyboard_listener(KeyboardHandlers handlers) {
  // The tap's thread names characters from the main thread's copy of the
  // layout; made on the main thread, the listener starts that copy.
  watch_keyboard_layout();
  auto shared = std::make_shared<const KeyboardHandlers>(std::move(handlers));
  const CGEventMask mask = bit(kCGEventKeyDown) | bit(kCGEventKeyUp) | bit(kCGEventFlagsChanged);
  return std::make_unique<TapListener>(mask, "Tastatur",
                                       [shared] { return std::make_unique<KeyboardReader>(shared); });
}

std::unique_ptr<Listener> make_mouse_listener(MouseHandlers handlers) {
  auto shared = std::make_shared<const MouseHandlers>(std::move(handlers));
  CGEventMask mask = bit(kCGEventMouseMoved) | bit(kCGEventScrollWheel);
  for (CGEventType t : {kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGEventRightMouseDown, kCGEventRightMouseUp,
                        kCGEventOtherMouseDown, kCGEventOtherMouseUp, kCGEventLeftMouseDragged,
                        kCGEventRightMouseDragged, kCGEventOtherMouseDragged})
    mask |= bit(t);
  return std::make_unique<TapListener>(mask, "Maus", [shared] { return std::make_unique<MouseReader>(shared); });
}

}  // namespace tivorn::input::quartz
