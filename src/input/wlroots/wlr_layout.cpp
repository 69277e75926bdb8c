#include "input/wlroots/wlr_layout.h"

#include <algorithm>

namespace tivorn::input::wlr {

std::optional<Rect> logical_rect(const OutputInfo& output) {
  if (output.logical_width && output.logical_height && *output.logical_width > 0 &&
      *output.logical_height > 0) {
    return Rect{output.logical_x.value_or(output.x), output.logical_y.value_or(output.y),
                *output.logical_width, *output.logical_height};
  }
  if (output.mode_width <= 0 || output.mode_height <= 0) return std::nullopt;
  const int scale = std::max(output.scale, 1);
  int width = output.mode_width / scale;
  int height = output.mode_height / scale;
  // The odd transforms (90 and 270 degrees, flipped or not) turn the output
  // on its side.
  if (output.transform % 2 == 1) std::swap(width, height);
  return Rect{output.x, output.y, std::max(width, 1), std::max(height, 1)};
}

std::optional<Rect> bounding_box(const std::vector<Rect>& rects) {
  if (rects.empty()) return std::nullopt;
  long long left = rects.front().x, top = rects.front().y;
  long long right = left + rects.front().width, bottom = top + rects.front().height;
  for (const Rect& r : rects) {
    left = std::min<long long>(left, r.x);
    top = std::min<long long>(top, r.y);
    right = std::max<long long>(right, static_cast<long long>(r.x) + r.width);
    bottom = std::max<long long>(bottom, static_cast<long long>(r.y) + r.height);
  }
  return Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
              static_cast<int>(bottom - top)};
}

AbsoluteMotion absolute_motion(const Rect& box, int x, int y) {
  const long long width = std::max(box.width, 1);
  const long long height = std::max(box.height, 1);
  const long long dx = std::clamp<long long>(static_cast<long long>(x) - box.x, 0, width - 1);
  const long long dy = std::clamp<long long>(static_cast<long long>(y) - box.y, 0, height - 1);
  return AbsoluteMotion{static_cast<std::uint32_t>(dx), static_cast<std::uint32_t>(dy),
                        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace tivorn::input::wlr
