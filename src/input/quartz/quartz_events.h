// Quartz events as the Mac facility makes and posts them: each one owned
// until it is posted, refusals turned into input::Error, and the pointer
// read from a null event.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "apple_quartz.h"
#include "input/facility.h"

namespace tivorn::input::quartz {

// Releases a Core Foundation object (an event, a tap, an input source).
struct Release {
  void operator()(const void* object) const {
    if (object) CFRelease(object);
  }
};
template <class Ref>
using Owned = std::unique_ptr<std::remove_pointer_t<Ref>, Release>;
using Event = Owned<CGEventRef>;

// Takes a newly created event; fails for NULL, naming what it was for
// ("die Mausbewegung", "den Tastendruck", ...).
Event made(CGEventRef event, const std::string& what);

// Posts into the HID stream, where every program and every event tap sees
// it as if it came from the hardware.
void post(const Event& event);

// The pointer's location in global display coordinates (top-left of the
// main display is the origin, y grows downwards).
CGPoint pointer_location();

}  // namespace tivorn::input::quartz
