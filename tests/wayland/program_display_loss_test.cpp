// The whole program under a headless sway when XWayland goes away during a
// hold: the program ends (its window was on XWayland), and what it held
// through the wlroots back end is let go of on the compositor, where the
// native window sees the release. A test program of its own: its sway has
// no XWayland afterwards.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "polling.h"
#include "program_runner.h"
#include "session/session_watch.h"
#include "settings.h"
#include "temp_dir.h"
#include "wayland_rig.h"

namespace tivorn {
namespace {

using namespace std::chrono_literals;
using test::PROBE_LEFT;
using test::PROBE_TOP;

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class ProgramDisplayLossTest : public test::WaylandRigTest {
 protected:
  void TearDown() override {
    program_.reset();
    WaylandRigTest::TearDown();
  }
  test::TempDir home_;
  std::unique_ptr<test::ProgramRun> program_;
};

TEST_F(ProgramDisplayLossTest, HeldInputIsLetGoOnTheCompositorWhenXWaylandGoesAway) {
  AppConfig config;
  config.click.position_mode = "fixed";
  config.click.fixed_x = PROBE_LEFT + 300;
  config.click.fixed_y = PROBE_TOP + 200;
  config.click.hold_ms = 60000;  // longer than the test
  save_config(config, home_.path() / "tivorn" / "config.json");
  program_ = std::make_unique<test::ProgramRun>(home_.path(), home_.path() / "output.txt");
  ASSERT_TRUE(program_->started());
  ASSERT_TRUE(test::wait_until([] { return run("xdotool search --name '^Tivorn$'"); }))
      << "no window; output:\n" << program_->output();

  const std::string pressed = "button 272 pressed 300 200";
  const std::size_t from = probe().size();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!probe().wait_for_line(pressed, from, 5s)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "F6 brought no press";
    ASSERT_TRUE(run("xdotool key F6"));
  }
  const pid_t xwayland = rig().xwayland_pid();
  ASSERT_GT(xwayland, 0);
  ASSERT_EQ(::kill(xwayland, SIGKILL), 0);

  EXPECT_TRUE(probe().wait_for_line("button 272 released 300 200", from)) << "the button stayed pressed";
  EXPECT_EQ(program_->wait_exit(30s), DISPLAY_LOST_STATUS) << program_->output();
}

}  // namespace
}  // namespace tivorn
