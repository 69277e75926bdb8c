// The output layout as the wlroots back end computes it, without a
// compositor: output rectangles from wl_output and xdg-output, the box
// around them, and a screen point turned into an absolute motion.
#include <gtest/gtest.h>

#include <vector>

#include "input/wlroots/wlr_layout.h"

namespace tivorn::input::wlr {
namespace {

TEST(WlrLayout, OutputRectangleFromWhatTheCompositorSaid) {
  struct Case {
    const char* what;
    OutputInfo info;
    std::optional<Rect> rect;
  };
  OutputInfo hidpi;  // 2560x1440 at scale 2, right of a 1920 wide screen
  hidpi.x = 1920;
  hidpi.mode_width = 2560;
  hidpi.mode_height = 1440;
  hidpi.scale = 2;
  OutputInfo portrait = hidpi;  // the same turned by 90 degrees
  portrait.transform = 1;
  OutputInfo logical = hidpi;  // xdg-output knows better (fractional scale 1.5)
  logical.logical_x = 1920;
  logical.logical_y = 0;
  logical.logical_width = 1707;
  logical.logical_height = 960;
  OutputInfo unknown;  // no mode yet
  const std::vector<Case> cases = {
      {"scaled mode", hidpi, Rect{1920, 0, 1280, 720}},
      {"turned on its side", portrait, Rect{1920, 0, 720, 1280}},
      {"xdg-output wins", logical, Rect{1920, 0, 1707, 960}},
      {"no size yet", unknown, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(logical_rect(c.info), c.rect) << c.what;
}

TEST(WlrLayout, BoxHoldsEveryOutputAlsoLeftOfAndAboveTheMainOne) {
  EXPECT_EQ(bounding_box({}), std::nullopt);
  EXPECT_EQ(bounding_box({{0, 0, 800, 600}, {800, 0, 640, 480}}), (Rect{0, 0, 1440, 600}));
  EXPECT_EQ(bounding_box({{0, 0, 1920, 1080}, {-1280, -200, 1280, 1024}}),
            (Rect{-1280, -200, 3200, 1280}));
}

TEST(WlrLayout, PointsBecomeMotionsWithinTheBoxAndOutsidePointsGoToTheNearestPixel) {
  const Rect box{-1280, -200, 3200, 1280};
  struct Case {
    int x, y;
    AbsoluteMotion motion;
  };
  const std::vector<Case> cases = {
      {0, 0, {1280, 200, 3200, 1280}},          // top left of the main screen
      {-1280, -200, {0, 0, 3200, 1280}},        // the box's own corner
      {1919, 1079, {3199, 1279, 3200, 1280}},   // last pixel
      {5000, -9000, {3199, 0, 3200, 1280}},     // beyond: clamped, no wrap
      {-2147483647, 2147483647, {0, 1279, 3200, 1280}},
  };
  for (const Case& c : cases) EXPECT_EQ(absolute_motion(box, c.x, c.y), c.motion) << c.x << "," << c.y;
}

}  // namespace
}  // namespace tivorn::input::wlr
