// The output layout in screen pixels and the scaling of a screen point to
// the virtual pointer's absolute axes (0…65535 over the whole layout).
#pragma once

#include <cstdint>

namespace tivorn::input::uinput {

inline constexpr std::int32_t AXIS_MAX = 65535;

// The rectangle that all outputs together cover, in the coordinates that the
// rest of Tivorn uses (those of the X screen under XWayland).
struct Layout {
  int x = 0;
  int y = 0;
  int width = 1;
  int height = 1;
  bool operator==(const Layout&) const = default;
};

// The axis value for a pixel of a span `size` pixels wide starting at
// `origin`. A pixel outside goes to the nearest one inside. Compositors map
// an axis value v to origin + v * size / 65536, so the value aims at the
// middle of the pixel: rounding either way still lands on it.
std::int32_t axis_value(int pixel, int origin, int size);

}  // namespace tivorn::input::uinput
