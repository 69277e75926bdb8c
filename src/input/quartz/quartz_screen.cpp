#include "input/quartz/quartz_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tivorn::input::quartz {

std::vector<CGRect> display_bounds() {
  uint32_t count = 0;
  if (CGGetActiveDisplayList(0, nullptr, &count) != kCGErrorSuccess || count == 0) return {};
  std::vector<CGDirectDisplayID> ids(count);
  if (CGGetActiveDisplayList(count, ids.data(), &count) != kCGErrorSuccess) return {};
  std::vector<CGRect> bounds;
  for (uint32_t i = 0; i < count; ++i) {
    const CGRect r = CGDisplayBounds(ids[i]);
    if (r.size.width >= 1 && r.size.height >= 1) bounds.push_back(r);
  }
  return bounds;
}

CGPoint clamp_to_displays(int x, int y) {
  CGPoint best{static_cast<CGFloat>(x), static_cast<CGFloat>(y)};
  double best_distance = std::numeric_limits<double>::infinity();
  for (const CGRect& r : display_bounds()) {
    const double left = std::floor(r.origin.x);
    const double top = std::floor(r.origin.y);
    const double right = left + std::floor(r.size.width) - 1;
    const double bottom = top + std::floor(r.size.height) - 1;
    const double cx = std::clamp(static_cast<double>(x), left, right);
    const double cy = std::clamp(static_cast<double>(y), top, bottom);
    const double distance = std::hypot(cx - x, cy - y);
    if (distance < best_distance) {
      best_distance = distance;
      best = {cx, cy};
    }
  }
  return best;
}

}  // namespace tivorn::input::quartz
