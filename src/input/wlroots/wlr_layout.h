// The output layout of a wlroots compositor as the virtual pointer sees it:
// each output's rectangle in layout coordinates, the box around all of them,
// and a screen point turned into the absolute motion that reaches it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tivorn::input::wlr {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// What the compositor told about one output. wl_output gives the position
// and the current mode in device pixels, with scale and transform;
// xdg-output, where offered, gives the logical rectangle directly.
struct OutputInfo {
  int x = 0, y = 0;
  int mode_width = 0, mode_height = 0;
  int scale = 1;
  int transform = 0;  // wl_output.transform
  std::optional<int> logical_x, logical_y, logical_width, logical_height;
};

// The output's rectangle in layout coordinates: xdg-output's logical one
// when known, else the wl_output position with the mode divided by the
// scale and turned by the transform. Nothing for an output whose size is
// not known yet.
std::optional<Rect> logical_rect(const OutputInfo& output);

// The smallest box holding every rectangle; nothing for none.
std::optional<Rect> bounding_box(const std::vector<Rect>& rects);

// zwlr_virtual_pointer_v1.motion_absolute's arguments: a position within
// an extent that the compositor maps onto the whole layout box.
struct AbsoluteMotion {
  std::uint32_t x = 0, y = 0, x_extent = 1, y_extent = 1;
  bool operator==(const AbsoluteMotion&) const = default;
};

// The motion that puts the pointer at screen point (x, y); a point outside
// the box goes to the nearest pixel inside it.
AbsoluteMotion absolute_motion(const Rect& box, int x, int y);

}  // namespace tivorn::input::wlr
