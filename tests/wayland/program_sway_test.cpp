// The whole program under a headless sway, started the way the README says:
// Tivorn runs under XWayland, picks the wlroots back end by itself, and its
// clicks and keys reach a native Wayland window. Runs are started and
// stopped from outside: `tivorn --toggle` (as a sway key binding would run
// it) and the hotkeys F6/F8, which the program hears from XWayland.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "polling.h"
#include "input/wlroots/wlr_facility.h"
#include "program_runner.h"
#include "settings.h"
#include "temp_dir.h"
#include "wayland_rig.h"

namespace tivorn {
namespace {

using namespace std::chrono_literals;
using test::PROBE_LEFT;
using test::PROBE_TOP;
using test::ProbeProcess;

// The fixed point of every click run, and where the probe sees it.
constexpr int POINT_X = PROBE_LEFT + 300, POINT_Y = PROBE_TOP + 200;
const std::string PRESS_AT = "button 272 pressed 300 200";
const std::string RELEASE_AT = "button 272 released 300 200";

// Longer than any pause inside a run of 20 ms clicks on a loaded machine.
constexpr auto QUIET = 2000ms;

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class ProgramSwayTest : public test::WaylandRigTest {
 protected:
  void TearDown() override {
    program_.reset();
    WaylandRigTest::TearDown();
  }

  static AppConfig clicking_config() {
    AppConfig config;
    config.click.position_mode = "fixed";
    config.click.fixed_x = POINT_X;
    config.click.fixed_y = POINT_Y;
    config.click.interval_ms = 20;
    return config;
  }

  // Starts the program with this configuration and waits until its window
  // is there (then its hotkeys and its instance channel are up).
  void start(const AppConfig& config) {
    save_config(config, home_.path() / "tivorn" / "config.json");
    program_ = std::make_unique<test::ProgramRun>(home_.path(), home_.path() / "output.txt");
    ASSERT_TRUE(program_->started());
    ASSERT_TRUE(test::wait_until([] { return run("xdotool search --name '^Tivorn$'"); }))
        << "no window; output:\n" << program_->output();
  }

  std::size_t count(const std::string& line, std::size_t from = 0) {
    std::size_t n = 0;
    for (const auto& l : ProbeProcess::starting_with(probe().lines(), line, from)) n += l == line;
    return n;
  }
  bool more_lines(const std::string& line, std::size_t more, std::chrono::milliseconds timeout = 30s) {
    const std::size_t target = count(line) + more;
    return probe().wait_for(
        [&](const auto& lines) {
          std::size_t n = 0;
          for (const auto& l : lines) n += l == line;
          return n >= target;
        },
        timeout);
  }

  // Runs `command` until clicks keep arriving at the point. Right after
  // start-up the program may not listen yet; a command that came late shows
  // as a run that stops again, which the next round corrects.
  bool start_clicking(const std::string& command, const std::string& line = PRESS_AT) {
    return start_clicking([&] { return run(command); }, line);
  }
  bool start_clicking(const std::function<bool()>& act, const std::string& line = PRESS_AT) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!act()) return false;
      if (more_lines(line, 3, 5s) && more_lines(line, 5, 5s)) return true;
    }
    return false;
  }

  // Every button line from `from` on is a left press or release at the
  // point, alternating, and the last one a release: nothing stays pressed.
  void expect_clean_clicks(std::size_t from) {
    const auto buttons = ProbeProcess::starting_with(probe().lines(), "button ", from);
    ASSERT_FALSE(buttons.empty());
    for (std::size_t i = 0; i < buttons.size(); ++i)
      ASSERT_EQ(buttons[i], i % 2 == 0 ? PRESS_AT : RELEASE_AT) << "event " << i;
    EXPECT_EQ(buttons.size() % 2, 0u) << "a press without its release";
  }

  test::TempDir home_;
  std::unique_ptr<test::ProgramRun> program_;
};

// Tivorn hands commands only to an instance of the same user, and sway
// runs what a binding execs as its own user: under root the program and the
// commands of this test run as sway's user too.
class SwayUserProgram {
 public:
  SwayUserProgram(const std::filesystem::path& home, const AppConfig& config) {
    save_config(config, home / "tivorn" / "config.json");
    const bool root = geteuid() == 0;
    if (root) {
      for (const auto& path : {home, home / "tivorn", home / "tivorn" / "config.json"})
        if (::chown(path.c_str(), 65534, 65534) != 0) return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
      ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
      ::setenv("HOME", home.c_str(), 1);
      execl(TIVORN_PROGRAM, TIVORN_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~SwayUserProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool started() const { return pid_ > 0; }

  // The command line that runs `command` as sway's user.
  static std::string as_sway_user(const std::string& command) {
    if (geteuid() != 0) return command;
    return "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
  }

 private:
  pid_t pid_ = -1;
};

TEST_F(ProgramSwayTest, ToggleFromOutsideStartsAndStopsClicksOnTheNativeWindow) {
  SwayUserProgram program(home_.path(), clicking_config());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(test::wait_until([] { return run("xdotool search --name '^Tivorn$'"); }));
  const std::size_t from = probe().size();
  const std::string toggle = std::string(TIVORN_PROGRAM) + " --toggle";
  ASSERT_TRUE(start_clicking(SwayUserProgram::as_sway_user(toggle)))
      << "tivorn --toggle brought no clicks at the fixed point";
  ASSERT_TRUE(run(SwayUserProgram::as_sway_user(toggle)));
  ASSERT_TRUE(probe().wait_quiet(QUIET)) << "the second --toggle did not stop the clicks";
  expect_clean_clicks(from);

  // The same through a key binding of sway's, as the README shows it, with
  // the keys typed on a virtual keyboard that sway takes them from.
  ASSERT_TRUE(rig().swaymsg("'bindsym ctrl+alt+t exec " + toggle + "'"));
  input::wlr::WlrFacility keyboard;
  auto combo = [&] {
    for (const char* name : {"ctrl_l", "alt_l"}) keyboard.press_key(input::Key::named(name));
    keyboard.press_key(input::Key::of_char(U't'));
    keyboard.release_key(input::Key::of_char(U't'));
    for (const char* name : {"alt_l", "ctrl_l"}) keyboard.release_key(input::Key::named(name));
    return true;
  };
  const std::size_t second = probe().size();
  ASSERT_TRUE(start_clicking(combo)) << "ctrl+alt+t bound in sway brought no clicks";
  combo();
  ASSERT_TRUE(probe().wait_quiet(QUIET)) << "the second ctrl+alt+t did not stop the clicks";
  expect_clean_clicks(second);
  // The modifiers reach the window, the bound key itself does not.
  EXPECT_TRUE(ProbeProcess::starting_with(probe().lines(), "key pressed t ", second).empty())
      << "sway passed the bound key on";
}

TEST_F(ProgramSwayTest, HotkeysFromXWaylandStartAndPanicStops) {
  start(clicking_config());
  const std::size_t from = probe().size();
  ASSERT_TRUE(start_clicking("xdotool key F6"));
  ASSERT_TRUE(run("xdotool key F8"));
  ASSERT_TRUE(probe().wait_quiet(QUIET)) << "F8 did not stop the clicks";
  expect_clean_clicks(from);
}

TEST_F(ProgramSwayTest, TypedKeysArrive) {
  AppConfig config = clicking_config();
  config.click.action = "key";
  config.click.key = "ß";
  start(config);
  ASSERT_TRUE(start_clicking("xdotool key F6", "key pressed ssharp ß -"));
  ASSERT_TRUE(run("xdotool key F8"));
  ASSERT_TRUE(probe().wait_quiet(QUIET));
  const auto pressed = ProbeProcess::starting_with(probe().lines(), "key pressed", 0);
  const auto released = ProbeProcess::starting_with(probe().lines(), "key released", 0);
  ASSERT_FALSE(pressed.empty());
  for (const auto& line : pressed) EXPECT_EQ(line, "key pressed ssharp ß -");
  EXPECT_EQ(released.size(), pressed.size()) << "a key stayed down";
}

// A button held for a minute is let go at once by each way of ending.
struct Ending {
  const char* name;
  bool key;  // hold a key instead of the button
};

class HeldInputIsLetGo : public ProgramSwayTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(HeldInputIsLetGo, WhenTheRunEnds) {
  const Ending& ending = GetParam();
  AppConfig config = clicking_config();
  config.click.hold_ms = 60000;
  if (ending.key) {
    config.click.action = "key";
    config.click.key = "q";
  }
  start(config);
  const std::string pressed = ending.key ? "key pressed q q -" : PRESS_AT;
  const std::string released = ending.key ? "key released q q -" : RELEASE_AT;
  const std::size_t from = probe().size();
  // One press is enough: the hold lasts longer than the test.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!probe().wait_for_line(pressed, from, 5s)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "F6 brought no press";
    ASSERT_TRUE(run("xdotool key F6"));
  }
  const std::string how = ending.name;
  if (how == "F8") {
    ASSERT_TRUE(run("xdotool key F8"));
  } else if (how == "close") {
    ASSERT_TRUE(rig().swaymsg("'[title=\"^Tivorn$\"] kill'"));
  } else {
    ASSERT_EQ(::kill(program_->pid(), SIGTERM), 0);
  }
  EXPECT_TRUE(probe().wait_for_line(released, from)) << how << " left it pressed";
  if (how != "F8") {
    EXPECT_EQ(program_->wait_exit(30s), 0) << program_->output();
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, HeldInputIsLetGo,
                         ::testing::Values(Ending{"F8", false}, Ending{"close", false},
                                           Ending{"SIGTERM", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tivorn
