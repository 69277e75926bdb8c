// The wlroots input back end against a real compositor, beyond the facility
// contract (wlr_contract_test.cpp): clicks on a layout of two outputs, a
// layout that changes, modifiers and the spare keycodes of its keymap.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "input/wlroots/wlr_facility.h"
#include "input/x11/x11_pointer.h"
#include "polling.h"
#include "wayland_rig.h"

namespace tivorn {
namespace {

using input::Button;
using input::Key;
using test::PROBE_LEFT;
using test::PROBE_TOP;

class WlrFacilityTest : public test::WaylandRigTest {
 protected:
  void SetUp() override {
    WaylandRigTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    facility_ = std::make_unique<input::wlr::WlrFacility>();
    ASSERT_TRUE(probe_has_focus()) << "the probe did not get the keyboard focus";
  }
  void TearDown() override {
    facility_.reset();
    WaylandRigTest::TearDown();
  }

  // Waits for `expected` (in order, other lines between them allowed) among
  // the probe's lines of this kind from index `from`.
  bool arrives(const std::string& prefix, const std::vector<std::string>& expected, std::size_t from) {
    const bool ok = probe().wait_for([&](const std::vector<std::string>& lines) {
      return test::ProbeProcess::starting_with(lines, prefix, from).size() >= expected.size();
    });
    if (!ok) return false;
    EXPECT_EQ(probe().starting_with(prefix, from), expected);
    return true;
  }

  std::unique_ptr<input::wlr::WlrFacility> facility_;
};

TEST_F(WlrFacilityTest, ClicksLandAtTheirLayoutPointOnTheSecondOutput) {
  struct Case {
    int x, y;           // screen point asked for
    Button button;
    std::string seen;   // code and surface position the probe reports
  };
  const std::vector<Case> cases = {
      {PROBE_LEFT + 200, PROBE_TOP + 100, Button::left, "272 pressed 200 100"},
      {PROBE_LEFT + 639, PROBE_TOP + 479, Button::right, "273 pressed 639 479"},
      {PROBE_LEFT + 1, PROBE_TOP + 300, Button::middle, "274 pressed 1 300"},
      // Beyond the layout's right edge and above its top: the nearest pixel.
      {5000, -20, Button::left, "272 pressed 639 0"},
  };
  for (const Case& c : cases) {
    const std::size_t from = probe().size();
    facility_->move_pointer(c.x, c.y);
    facility_->press_button(c.button);
    facility_->release_button(c.button);
    std::string released = c.seen;
    released.replace(released.find("pressed"), 7, "released");
    ASSERT_TRUE(arrives("button ", {"button " + c.seen, "button " + released}, from))
        << "click at " << c.x << "," << c.y;
  }
}

// The outputs change while the facility is idle (a monitor moved in the
// settings): the next move already goes by the new layout.
TEST_F(WlrFacilityTest, AMoveFollowsOutputsThatChangedMeanwhile) {
  facility_->move_pointer(PROBE_LEFT + 10, PROBE_TOP + 10);
  ASSERT_TRUE(rig().swaymsg("output HEADLESS-2 pos 900 0"));
  const std::size_t from = probe().size();
  facility_->move_pointer(900 + 200, PROBE_TOP + 100);
  facility_->press_button(Button::left);
  facility_->release_button(Button::left);
  const bool arrived = arrives("button ", {"button 272 pressed 200 100", "button 272 released 200 100"}, from);
  ASSERT_TRUE(rig().swaymsg("output HEADLESS-2 pos 800 0"));
  EXPECT_TRUE(arrived);
}

// An X window of XWayland's on the first output, outside the window
// manager's layout (override-redirect), for as long as it lives.
class XWindow {
 public:
  XWindow(int x, int y, int width, int height) : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~XWindow() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

  Display* display() const { return display_; }
  // What XWayland's pointer query says now.
  input::SeenPointer pointer() const { return input::x11::read_pointer(display_, input::x11::Server::xwayland); }

 private:
  Display* display_;
  Window window_ = 0;
};

// XWayland sees the pointer only over its own windows. Over a native one its
// pointer query names no window under the pointer and keeps the point where
// the pointer was last seen over X: that point is no position, and neither
// is a guess; the facility's own moves count until X's pointer changes.
TEST_F(WlrFacilityTest, OverANativeWindowThePositionIsUnknown) {
  XWindow x_window(100, 100, 300, 300);
  ASSERT_NE(x_window.display(), nullptr);
  // Moved again until XWayland has it: a seat that had no pointer before may
  // lose the first motion.
  ASSERT_TRUE(test::wait_until([&] {
    facility_->move_pointer(200, 150);
    return x_window.pointer() == input::SeenPointer{{200, 150}, true};
  })) << "X does not see the pointer over its window";
  EXPECT_EQ(facility_->pointer_position(), (std::pair<double, double>{200, 150}));

  // Another device puts the pointer onto the native window in one jump
  // (again until X has lost it: a new device may lose its first motion).
  input::wlr::WlrFacility other;
  ASSERT_TRUE(test::wait_until([&] {
    other.move_pointer(PROBE_LEFT + 300, PROBE_TOP + 200);
    return !x_window.pointer().known;
  }));
  EXPECT_EQ(x_window.pointer().point, (std::pair<double, double>{200, 150})) << "X's point is not the stale one";
  EXPECT_THROW(facility_->pointer_position(), input::PositionUnknown);
  EXPECT_THROW(input::wlr::WlrFacility().pointer_position(), input::PositionUnknown)
      << "a guess stands in for the position";

  // The facility's own move onto the native window is where the pointer is.
  facility_->move_pointer(PROBE_LEFT + 100, PROBE_TOP + 50);
  EXPECT_EQ(facility_->pointer_position(), (std::pair<double, double>{PROBE_LEFT + 100, PROBE_TOP + 50}));
}

// wlroots does not work out the modifiers from a virtual keyboard's keys:
// the facility tells them itself, so that the window sees Control with the
// key after it, and no longer once it is let go of. (How keys and
// characters arrive is the facility contract's, wlr_contract_test.cpp.)
TEST_F(WlrFacilityTest, HeldModifiersReachTheWindow) {
  const std::size_t from = probe().size();
  auto tap = [&](const Key& key) {
    facility_->press_key(key);
    facility_->release_key(key);
  };
  facility_->press_key(Key::named("ctrl_l"));
  tap(Key::of_char(U'c'));
  facility_->release_key(Key::named("ctrl_l"));
  tap(Key::of_char(U'c'));
  ASSERT_TRUE(arrives("key pressed", {
                                         "key pressed Control_L - -",  // the modifier counts from the next key on
                                         "key pressed c - Control",
                                         "key pressed c c -",
                                     },
                      from));
}

TEST_F(WlrFacilityTest, ManyCharactersBeyondTheSpareKeycodesStillType) {
  // More distinct characters than there are spare keycodes: old ones are
  // handed out again, and each character still types itself.
  std::vector<std::string> expected;
  const std::size_t from = probe().size();
  for (char32_t c = 0x0410; c < 0x0410 + 140; ++c) {  // Cyrillic А onwards
    facility_->press_key(Key::of_char(c));
    facility_->release_key(Key::of_char(c));
  }
  ASSERT_TRUE(probe().wait_for([&](const auto& lines) {
    return test::ProbeProcess::starting_with(lines, "key released", from).size() >= 140;
  }));
  const auto pressed = probe().starting_with("key pressed", from);
  ASSERT_EQ(pressed.size(), 140u);
  for (std::size_t i = 0; i < pressed.size(); ++i) {
    const char32_t c = 0x0410 + static_cast<char32_t>(i);
    std::string utf8;
    utf8 += static_cast<char>(0xC0 | (c >> 6));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
    EXPECT_NE(pressed[i].find(" " + utf8 + " "), std::string::npos) << pressed[i];
  }
}

}  // namespace
}  // namespace tivorn
