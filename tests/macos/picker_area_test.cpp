// The picker's overlays on the Mac: one per display of the simulated
// display layout, since a window there stays on one display.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "quartz_sim.h"

namespace tivorn {
namespace {

TEST(MacosPickerAreas, OneOverlayPerDisplayInGlobalCoordinates) {
  struct Case {
    const char* what;
    std::vector<quartz_sim::Display> displays;
    std::vector<platform::ScreenArea> areas;
  };
  const Case cases[] = {
      {"one display", {{1, {{0, 0}, {1440, 900}}}}, {{0, 0, 1440, 900}}},
      {"a second display to the left, higher up",
       {{1, {{0, 0}, {1920, 1080}}}, {2, {{-1280, -300}, {1280, 1024}}}},
       {{0, 0, 1920, 1080}, {-1280, -300, 1280, 1024}}},
      {"one below, one to the right",
       {{1, {{0, 0}, {1920, 1080}}}, {2, {{0, 1080}, {1920, 1080}}}, {3, {{1920, 200}, {800, 600}}}},
       {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}, {1920, 200, 800, 600}}},
      // A scaled mode may give fractional bounds: the overlay covers every
      // pixel the display shows.
      {"fractional bounds", {{1, {{0, 0}, {1440, 900}}}, {2, {{1440.5, -0.5}, {1000, 700.25}}}},
       {{0, 0, 1440, 900}, {1440, -1, 1001, 701}}},
      // No display known: the picker keeps one overlay over Tk's screen.
      {"no display", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quartz_sim::reset();
    quartz_sim::set_displays(c.displays);
    const auto areas = platform::picker_areas();
    ASSERT_EQ(areas.size(), c.areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
      EXPECT_EQ(areas[i].x, c.areas[i].x) << i;
      EXPECT_EQ(areas[i].y, c.areas[i].y) << i;
      EXPECT_EQ(areas[i].width, c.areas[i].width) << i;
      EXPECT_EQ(areas[i].height, c.areas[i].height) << i;
    }
  }
  quartz_sim::reset();
}

}  // namespace
}  // namespace tivorn
