// The window under XWayland with the wlroots back end, in this process: what
// it shows and does while the pointer is over the native probe window, where
// X cannot see it, and the position picker's way out by Escape.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "gui/app.h"
#include "gui_fixture.h"
#include "input/wlroots/wlr_facility.h"
#include "input/x11/x11_pointer.h"
#include "polling.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "tk/tk.h"
#include "tk_wait.h"
#include "wayland_rig.h"

namespace tivorn {
namespace {

using namespace std::chrono_literals;
using test::PROBE_LEFT;
using test::PROBE_TOP;

class GuiSwayTest : public test::WaylandRigTest {
 protected:
  void SetUp() override {
    WaylandRigTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Tk and the facility connect to the rig's displays, which exist now.
    tk_ = std::make_unique<tk::Interp>();
    facility_ = std::make_shared<input::wlr::WlrFacility>();
    user_ = std::make_unique<input::wlr::WlrFacility>();
    x_ = XOpenDisplay(nullptr);
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    app_.reset();
    tk_.reset();
    user_.reset();
    facility_.reset();
    if (x_) XCloseDisplay(x_);
    WaylandRigTest::TearDown();
  }

  // The window on the first output, shown, its readout running.
  void open(AppConfig config = {}) {
    config.click.failsafe = true;
    app_ = std::make_unique<TivornApp>(*tk_, config, nullptr, facility_, &dialogs_);
    ASSERT_TRUE(test::pump_until(*tk_, [&] {
      return tk_->call({"winfo", "ismapped", "."}) == "1" && hint().rfind("X/Y ", 0) == 0;
    })) << "the window did not come up";
  }

  std::string hint() { return app_->stat_hint.cget("-text"); }
  std::string status() { return app_->status_label.cget("-text"); }
  input::SeenPointer x_pointer() { return input::x11::read_pointer(x_, input::x11::Server::xwayland); }

  // The user's mouse (a device of its own, not the window's facility) over
  // Tivorn's window at (x, y) until X sees it there, then onto the native
  // window in one jump, as a quick hand would; waits until X has lost it.
  void leave_for_the_probe_from(int x, int y) {
    ASSERT_TRUE(test::wait_until([&] {
      user_->move_pointer(x, y);
      return x_pointer() == input::SeenPointer{{x, y}, true};
    })) << "X does not see the pointer over Tivorn's window";
    ASSERT_TRUE(test::wait_until([&] {
      user_->move_pointer(PROBE_LEFT + 300, PROBE_TOP + 200);
      return !x_pointer().known;
    })) << "X still sees the pointer";
  }

  test::TempDir home_;
  test::ConfigHome config_home_{home_.path()};
  test::ScriptedDialogs dialogs_;
  std::unique_ptr<tk::Interp> tk_;
  std::shared_ptr<input::wlr::WlrFacility> facility_;
  std::unique_ptr<input::wlr::WlrFacility> user_;
  Display* x_ = nullptr;
  std::unique_ptr<TivornApp> app_;
};

// Over the native window X keeps the point where the pointer left Tivorn's
// window. The readout says the position is unknown, and the capture
// (F7, `tivorn --capture`) refuses instead of storing that point.
TEST_F(GuiSwayTest, OverANativeWindowTheReadoutIsUnknownAndCaptureRefuses) {
  open();
  app_->fx.set("11");
  app_->fy.set("22");
  app_->pos_mode.set("cursor");
  ASSERT_NO_FATAL_FAILURE(leave_for_the_probe_from(600, 300));
  EXPECT_TRUE(test::pump_until(*tk_, [&] { return hint() == "X/Y –"; })) << hint();

  app_->capture_cursor();
  EXPECT_EQ(status(), "POSITION UNBEKANNT");
  EXPECT_EQ(app_->fx.get(), "11");
  EXPECT_EQ(app_->fy.get(), "22");
  EXPECT_EQ(app_->pos_mode.get(), "cursor");

  // Back over Tivorn's window the position is X's again.
  ASSERT_TRUE(test::wait_until([&] {
    user_->move_pointer(500, 200);
    return x_pointer().known;
  }));
  EXPECT_TRUE(test::pump_until(*tk_, [&] { return hint() == "X/Y 500, 200"; })) << hint();
  app_->capture_cursor();
  EXPECT_EQ(status(), "GEMERKT: 500, 200");
  EXPECT_EQ(app_->pos_mode.get(), "fixed");
}

// X's stale point is the top-left corner; the pointer is over the native
// window. A run at the pointer with the fail-safe on clicks there instead of
// stopping at once, and one that needs the position says what is wrong.
TEST_F(GuiSwayTest, AStaleCornerIsNoFailSafeAndARunAroundThePointerSaysWhy) {
  AppConfig config;
  config.click.interval_ms = 20;
  config.click.repeat_mode = "count";
  config.click.repeat_count = 3;
  open(config);
  ASSERT_NO_FATAL_FAILURE(leave_for_the_probe_from(0, 0));
  const std::size_t from = probe().size();
  app_->start_clicking();
  ASSERT_TRUE(test::pump_until(*tk_, [&] { return !app_->engine->running() && status() != "LÄUFT"; }, 30s));
  EXPECT_EQ(status(), "FERTIG");
  EXPECT_EQ(probe().starting_with("button 272 pressed 300 200", from).size(), 3u);

  app_->pos_jitter.set("2");
  app_->start_clicking();
  ASSERT_TRUE(test::pump_until(*tk_, [&] { return !dialogs_.errors().empty(); }, 30s));
  EXPECT_EQ(dialogs_.errors().front(),
            "Fehler: Die Mausposition ist unbekannt (die Maus ist über keinem X11-Fenster).");
}

// Escape closes the picker's overlay also under XWayland, where the
// compositor, not X, gives the keys: sway's focus follows the pointer onto
// the other output (its default) and leaves the overlay without keys, which
// the overlay takes back once the pointer rests on it.
TEST_F(GuiSwayTest, EscapeCancelsThePickerAfterThePointerCrossedOutputs) {
  open();
  app_->fx.set("11");
  ASSERT_TRUE(rig().swaymsg("focus_follows_mouse yes"));
  app_->_pick("fixed");
  ASSERT_TRUE(app_->_picker.has_value());
  const tk::Widget overlay = *app_->_picker;
  ASSERT_TRUE(test::pump_until(*tk_, [&] { return tk_->call({"winfo", "ismapped", overlay}) == "1"; }));
  const std::size_t from = probe().size();
  // Over Tivorn's output until X sees it, then across onto the other one.
  ASSERT_TRUE(test::wait_until([&] {
    user_->move_pointer(100, 100);
    return x_pointer() == input::SeenPointer{{100, 100}, true};
  }));
  for (const int x : {PROBE_LEFT + 100, PROBE_LEFT + 110}) user_->move_pointer(x, 100);
  // Pressed again until the overlay has the keys: without them it never
  // closes.
  const bool closed = test::pump_until(*tk_, [&] {
    facility_->press_key(input::Key::named("esc"));
    facility_->release_key(input::Key::named("esc"));
    return !app_->_picker.has_value();
  }, 20s);
  ASSERT_TRUE(rig().swaymsg("focus_follows_mouse no"));
  EXPECT_TRUE(closed) << "the overlay is still open";
  EXPECT_TRUE(probe().starting_with("key pressed Escape", from).empty()) << "the native window got the Escape";
  EXPECT_EQ(app_->fx.get(), "11");
  EXPECT_EQ(tk_->call({"wm", "state", "."}), "normal");
}

}  // namespace
}  // namespace tivorn
