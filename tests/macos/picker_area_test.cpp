// The picker overlay's area on the Mac: the box around every display, over
// the simulated display layout.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "quartz_sim.h"

namespace tivorn {
namespace {

TEST(MacosPickerArea, CoversEveryDisplayIncludingThoseAtNegativeCoordinates) {
  struct Case {
    std::vector<quartz_sim::Display> displays;
    std::optional<platform::ScreenArea> area;
  };
  const Case cases[] = {
      // The main display and one to its left, higher up.
      {{{1, {{0, 0}, {1920, 1080}}}, {2, {{-1280, -300}, {1280, 1024}}}},
       platform::ScreenArea{-1280, -300, 3200, 1380}},
      {{{1, {{0, 0}, {1440, 900}}}}, platform::ScreenArea{0, 0, 1440, 900}},
      // One below the main display and one to its right.
      {{{1, {{0, 0}, {1920, 1080}}}, {2, {{0, 1080}, {1920, 1080}}}, {3, {{1920, 200}, {800, 600}}}},
       platform::ScreenArea{0, 0, 2720, 2160}},
      // No display known: the picker keeps Tk's screen.
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    quartz_sim::reset();
    quartz_sim::set_displays(c.displays);
    const auto area = platform::picker_area();
    ASSERT_EQ(area.has_value(), c.area.has_value()) << c.displays.size();
    if (!area) continue;
    EXPECT_EQ(area->x, c.area->x);
    EXPECT_EQ(area->y, c.area->y);
    EXPECT_EQ(area->width, c.area->width);
    EXPECT_EQ(area->height, c.area->height);
  }
  quartz_sim::reset();
}

}  // namespace
}  // namespace tivorn
