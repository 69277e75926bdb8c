// The window list holds one dictionary per window, front to back, with the
// owner's process id and the bounds in the same global coordinates as the
// events. Neither needs the screen-recording permission: without it only
// the windows' names are left out.
#include "input/quartz/quartz_windows.h"

#include <unistd.h>

#include "apple_quartz.h"

namespace tivorn::input::quartz {

namespace {

bool holds(const CGRect& r, double x, double y) {
  return x >= r.origin.x && x < r.origin.x + r.size.width && y >= r.origin.y &&
         y < r.origin.y + r.size.height;
}

}  // namespace

bool own_window_at(double x, double y) {
  const CFArrayRef windows =
      CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements,
                                 kCGNullWindowID);
  if (!windows) return false;
  bool ours = false;
  const CFIndex count = CFArrayGetCount(windows);
  for (CFIndex i = 0; i < count; ++i) {
    const auto info = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(windows, i));
    if (!info) continue;
    const auto bounds_entry = static_cast<CFDictionaryRef>(CFDictionaryGetValue(info, kCGWindowBounds));
    CGRect bounds{};
    if (!bounds_entry || !CGRectMakeWithDictionaryRepresentation(bounds_entry, &bounds)) continue;
    if (!holds(bounds, x, y)) continue;
    // The front-most window there takes the click, named owner or not.
    const auto pid_entry = static_cast<CFNumberRef>(CFDictionaryGetValue(info, kCGWindowOwnerPID));
    int pid = 0;
    ours = pid_entry && CFNumberGetValue(pid_entry, kCFNumberIntType, &pid) && pid == ::getpid();
    break;
  }
  CFRelease(windows);
  return ours;
}

}  // namespace tivorn::input::quartz
