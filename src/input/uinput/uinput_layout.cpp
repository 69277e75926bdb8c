#include "input/uinput/uinput_layout.h"

#include <algorithm>

namespace tivorn::input::uinput {

std::int32_t axis_value(int pixel, int origin, int size) {
  if (size < 1) size = 1;
  const long long offset = std::clamp<long long>(static_cast<long long>(pixel) - origin, 0, size - 1);
  const long long value = (2 * offset + 1) * (AXIS_MAX + 1LL) / (2LL * size);
  return static_cast<std::int32_t>(std::min<long long>(value, AXIS_MAX));
}

}  // namespace tivorn::input::uinput
