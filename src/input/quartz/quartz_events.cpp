#include "input/quartz/quartz_events.h"

namespace tivorn::input::quartz {

Event made(CGEventRef event, const std::string& what) {
  if (!event) throw Error("macOS lässt das Ereignis für " + what + " nicht erzeugen.");
  return Event(event);
}

void post(const Event& event) { CGEventPost(kCGHIDEventTap, event.get()); }

// A new event without a source carries the pointer's location of the moment.
CGPoint pointer_location() {
  const Event now = made(CGEventCreate(nullptr), "die Mausposition");
  return CGEventGetLocation(now.get());
}

}  // namespace tivorn::input::quartz
