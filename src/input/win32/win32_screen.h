// Screen geometry for synthesized pointer input: the virtual desktop of all
// monitors in physical pixels, clamping a position onto a monitor, and the
// 0…65535 scale that SendInput takes for absolute moves.
#pragma once

#include <windows.h>

namespace tivorn::input::win32 {

// While alive, the calling thread sees physical pixels (per-monitor DPI
// awareness), whatever the process declared; a no-op on Windows before 10
// 1607, where the process-wide awareness set at start-up applies.
class PhysicalPixels {
 public:
  PhysicalPixels();
  ~PhysicalPixels();
  PhysicalPixels(const PhysicalPixels&) = delete;
  PhysicalPixels& operator=(const PhysicalPixels&) = delete;

 private:
  void* previous_ = nullptr;
};

// The virtual desktop: the bounding box of all monitors; left and top may
// be negative when a monitor lies left of or above the main one.
struct VirtualScreen {
  int left = 0, top = 0, width = 1, height = 1;
};
VirtualScreen virtual_screen();

// The nearest pixel of the desktop to (x, y): inside the virtual desktop and
// on a monitor (the bounding box may hold gaps that no monitor shows).
POINT clamp_to_desktop(int x, int y);

// The absolute SendInput coordinate that lands on `pixel` of an axis that
// starts at `origin` and is `extent` pixels long. Windows maps n to
// origin + floor(n * extent / 65536); rounding up here lands exactly on the
// pixel (a plain n = pixel * 65535 / extent misses by one on many screens).
// `pixel` must lie inside the axis.
long normalized(int pixel, int origin, int extent);

}  // namespace tivorn::input::win32
