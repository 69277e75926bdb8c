// A recording under a window manager (openbox), which puts our window into a
// frame of its own: a click on the frame's title bar is a click on our
// window and is left out; one on another program's window lying over ours is
// recorded. A file of its own, so that openbox runs on an X display that no
// Tk window of an earlier test has used.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "window_manager.h"
#include "xprobe.h"

namespace tivorn {
namespace {

using test::pump_until;
using test::settle;

class FramedRecording : public test::GuiTest {
 protected:
  void SetUp() override {
    if (!test::WindowManager::available()) GTEST_SKIP() << "openbox is not installed";
    wm_ = std::make_unique<test::WindowManager>();
    ASSERT_TRUE(wm_->running()) << wm_->error();
    open();
    // Framed: the inside area no longer starts at the screen's top.
    ASSERT_TRUE(pump_until(tk_, [&] {
      return tk_.call_bool({"winfo", "viewable", "."}) && tk_.call_int({"winfo", "rooty", "."}) > 3;
    }));
    settle(tk_);
  }
  ~FramedRecording() override {
    if (app_ && app_->recorder) app_->toggle_record();
  }
  void click(int x, int y) {
    facility_->send_click(x, y, std::string("left"), true);
    facility_->send_click(x, y, std::string("left"), false);
  }

  std::unique_ptr<test::WindowManager> wm_;
};

TEST_F(FramedRecording, TheTitleBarIsOursAWindowOverOursIsNot) {
  const int left = static_cast<int>(tk_.call_int({"winfo", "rootx", "."}));
  const int top = static_cast<int>(tk_.call_int({"winfo", "rooty", "."}));
  const int middle = left + static_cast<int>(tk_.call_int({"winfo", "width", "."})) / 2;
  support::XProbe other(support::XProbe::Area{middle, top + 10, 100, 60}, support::XProbe::Focus::leave);

  app_->toggle_record();
  ASSERT_NE(app_->recorder, nullptr);
  click(left + 20, top - 3);     // the title bar
  click(left + 20, top + 30);    // the inside area
  click(middle + 5, top + 30);   // the other window over ours
  app_->toggle_record();

  ASSERT_EQ(app_->macro.events().size(), 2u);
  for (const MacroEvent& e : app_->macro.events()) {
    EXPECT_EQ(e.x, middle + 5);
    EXPECT_EQ(e.y, top + 30);
  }
}

}  // namespace
}  // namespace tivorn
