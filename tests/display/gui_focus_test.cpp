// The keyboard focus under a window manager (openbox), as a user has it:
// a run that hid the window and shows it again at its end leaves the focus
// with the program being clicked.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "gui_fixture.h"
#include "window_manager.h"
#include "xprobe.h"

namespace tivorn {
namespace {

using test::pump_until;
using test::settle;

class Focus : public test::GuiTest {
 protected:
  void SetUp() override {
    if (!test::WindowManager::available()) GTEST_SKIP() << "openbox is not installed";
    wm_ = std::make_unique<test::WindowManager>();
    ASSERT_TRUE(wm_->running()) << wm_->error();
  }

  // The client window that has the keyboard focus now.
  unsigned long focused_client() {
    const unsigned long focus = test::focused_x_window();
    return focus ? test::client_of(focus) : 0;
  }

  unsigned long tivorn_client() {
    return test::client_of(std::stoul(tk_.call({"winfo", "id", "."}), nullptr, 0));
  }

  std::unique_ptr<test::WindowManager> wm_;
};

TEST_F(Focus, RestoringAfterARunLeavesTheFocusWithTheOtherProgram) {
  AppConfig config;
  config.minimize_on_start = true;
  config.click.repeat_mode = "count";
  config.click.repeat_count = 3;
  config.click.interval_ms = 50;
  open(config);
  ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call_bool({"winfo", "viewable", "."}); }));
  settle(tk_);

  // The program being clicked: the window manager hands it the focus.
  support::XProbe other(support::XProbe::Area{900, 700, 200, 200}, support::XProbe::Focus::take);
  unsigned long other_client = 0;
  ASSERT_TRUE(pump_until(tk_, [&] {
    other_client = focused_client();
    return other_client != 0 && other_client != tivorn_client();
  })) << "the other program never got the focus";

  // Started by its hotkey while the other program has the focus: the
  // window hides, the run ends and the window shows again.
  app_->start_clicking();
  ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call({"wm", "state", "."}) == "iconic"; }));
  ASSERT_TRUE(pump_until(tk_, [&] {
    return !app_->engine->running() && tk_.call({"wm", "state", "."}) == "normal" &&
           tk_.call_bool({"winfo", "viewable", "."});
  })) << "the window was not shown again after the run";

  // The window manager acts on the map at once; a focus taken from the
  // other program would show within this time on the loaded machine.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(focused_client(), other_client) << "the restored window took the keyboard focus";
    tk_.do_one_event();
  }
  EXPECT_EQ(tk_.call({"wm", "state", "."}), "normal");
}

}  // namespace
}  // namespace tivorn
