// The simulated Quartz event services: creating, reading and posting events.
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim_world.h"

using tivorn::quartz_sim::Event;
using tivorn::quartz_sim::world;

namespace {

Event& of(CGEventRef event) { return event->event; }

// Guess: key and scroll events carry the pointer's location of the moment
// they are made, as a null event does.
void at_pointer(Event& e) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  e.x = w.x;
  e.y = w.y;
}

bool is_other(CGEventType t) {
  return t == kCGEventOtherMouseDown || t == kCGEventOtherMouseUp || t == kCGEventOtherMouseDragged;
}
bool is_right(CGEventType t) {
  return t == kCGEventRightMouseDown || t == kCGEventRightMouseUp || t == kCGEventRightMouseDragged;
}
bool is_click(CGEventType t) {
  return t == kCGEventLeftMouseDown || t == kCGEventLeftMouseUp || t == kCGEventRightMouseDown ||
         t == kCGEventRightMouseUp || t == kCGEventOtherMouseDown || t == kCGEventOtherMouseUp;
}

}  // namespace

extern "C" {

// A null event: Quartz gives it the pointer's location of the moment.
CGEventRef CGEventCreate(CGEventSourceRef) {
  Event e;
  auto& w = world();
  std::lock_guard lock(w.mutex);
  e.x = w.x;
  e.y = w.y;
  return tivorn::quartz_sim::new_event(e);
}

CGEventRef CGEventCreateMouseEvent(CGEventSourceRef, CGEventType type, CGPoint position,
                                   CGMouseButton button) {
  Event e;
  e.type = type;
  e.x = position.x;
  e.y = position.y;
  e.button = button;
  // The button parameter counts only for the "other" types; the left and
  // right types name their button themselves.
  e.button_number = is_other(type) ? button : is_right(type) ? 1 : 0;
  // Guess: a new press or release says "single click" until told otherwise.
  e.click_state = is_click(type) ? 1 : 0;
  return tivorn::quartz_sim::new_event(e);
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef, CGKeyCode key, bool down) {
  Event e;
  e.type = down ? kCGEventKeyDown : kCGEventKeyUp;
  e.keycode = key;
  at_pointer(e);
  return tivorn::quartz_sim::new_event(e);
}

CGEventRef CGEventCreateScrollWheelEvent(CGEventSourceRef, CGScrollEventUnit units, uint32_t count,
                                         int32_t wheel1, ...) {
  if (count < 1 || count > 3) return nullptr;
  Event e;
  e.type = kCGEventScrollWheel;
  e.scroll_unit = units;
  e.wheel1 = wheel1;
  at_pointer(e);
  if (count >= 2) {
    va_list more;
    va_start(more, wheel1);
    e.wheel2 = va_arg(more, int32_t);
    va_end(more);
  }
  return tivorn::quartz_sim::new_event(e);
}

void CGEventPost(CGEventTapLocation tap, CGEventRef event) {
  if (!event) return;
  Event e = of(event);
  e.tap = tap;
  auto& w = world();
  std::unique_lock lock(w.mutex);
  tivorn::quartz_sim::apply(lock, e, true);
}

CGEventType CGEventGetType(CGEventRef event) { return event ? of(event).type : kCGEventNull; }

CGPoint CGEventGetLocation(CGEventRef event) {
  if (!event) return {0, 0};
  return {of(event).x, of(event).y};
}

CGEventFlags CGEventGetFlags(CGEventRef event) { return event ? of(event).flags : 0; }

void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
  if (!event) return;
  of(event).flags = flags;
  of(event).flags_set = true;
}

int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field) {
  if (!event) return 0;
  const Event& e = of(event);
  switch (field) {
    case kCGMouseEventClickState: return e.click_state;
    case kCGMouseEventButtonNumber: return e.button_number;
    case kCGKeyboardEventAutorepeat: return e.autorepeat ? 1 : 0;
    case kCGKeyboardEventKeycode: return e.keycode < 0 ? 0 : e.keycode;
    case kCGScrollWheelEventDeltaAxis1: return e.wheel1;
    case kCGScrollWheelEventDeltaAxis2: return e.wheel2;
    // 16.16 fixed point. Guess: for a line-based event the fine delta is
    // the line count itself, without the system's acceleration.
    case kCGScrollWheelEventFixedPtDeltaAxis1: return int64_t{e.wheel1} * 65536;
    case kCGScrollWheelEventFixedPtDeltaAxis2: return int64_t{e.wheel2} * 65536;
    default: return 0;
  }
}

void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, int64_t value) {
  if (!event) return;
  Event& e = of(event);
  switch (field) {
    case kCGMouseEventClickState: e.click_state = value; break;
    case kCGMouseEventButtonNumber: e.button_number = value; break;
    case kCGKeyboardEventAutorepeat: e.autorepeat = value != 0; break;
    case kCGKeyboardEventKeycode: e.keycode = static_cast<int>(value); break;
    case kCGScrollWheelEventDeltaAxis1: e.wheel1 = static_cast<int32_t>(value); break;
    case kCGScrollWheelEventDeltaAxis2: e.wheel2 = static_cast<int32_t>(value); break;
    default: break;
  }
}

double CGEventGetDoubleValueField(CGEventRef event, CGEventField field) {
  if (!event) return 0;
  switch (field) {
    case kCGScrollWheelEventFixedPtDeltaAxis1:
    case kCGScrollWheelEventFixedPtDeltaAxis2:
      return static_cast<double>(CGEventGetIntegerValueField(event, field)) / 65536.0;
    default: return static_cast<double>(CGEventGetIntegerValueField(event, field));
  }
}

void CGEventKeyboardSetUnicodeString(CGEventRef event, UniCharCount length, const UniChar* text) {
  if (!event) return;
  of(event).text.assign(reinterpret_cast<const char16_t*>(text), length);
}

void CGEventKeyboardGetUnicodeString(CGEventRef event, UniCharCount max, UniCharCount* actual,
                                     UniChar* text) {
  const std::u16string& s = of(event).text;
  const UniCharCount n = std::min<UniCharCount>(max, s.size());
  for (UniCharCount i = 0; i < n; ++i) text[i] = s[i];
  if (actual) *actual = n;
}

// Core Foundation stops the program on CFRelease(NULL); so does this, so
// that a release the code forgot to guard shows here and not first on a Mac.
void CFRelease(CFTypeRef object) {
  if (!object) {
    std::fprintf(stderr, "simulated Quartz: CFRelease(NULL)\n");
    std::abort();
  }
  auto* o = static_cast<SimObject*>(const_cast<void*>(object));
  if (--o->references == 0) delete o;
}

}  // extern "C"
