// One Tivorn per display, tried on the real program: a second start brings
// the running window to the front and ends at once with status 0, leaving
// the first one's hotkeys and configuration alone; a crashed instance never
// blocks the next start; of two starts at the same moment exactly one stays.
// A start with a command ("--toggle") hands it to the running instance,
// which runs it as its hotkey would, and ends at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "polling.h"
#include "program_runner.h"
#include "settings.h"
#include "temp_dir.h"
#include "x_desktop.h"
#include "xdotool.h"
#include "xprobe.h"

namespace tivorn {
namespace {

using namespace std::chrono_literals;
using support::ProbeEvent;
using support::XProbe;
using test::ProgramRun;
using test::TempDir;
using test::WindowFrame;
using test::XDesktop;
using test::xdotool;

constexpr auto GENEROUS = std::chrono::milliseconds(test::SLOW_PROCESS);
// Long enough that a click run at 20 ms never pauses this long.
constexpr auto QUIET = 2000ms;
// Clicks of one run started by F6: a second listener would double them.
constexpr long long RUN_CLICKS = 5;
const WindowFrame FRAME{10, 10, 660, 520};

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop_.usable()) << "no X display";
    AppConfig config;
    config.click.position_mode = "fixed";
    config.click.fixed_x = probe_.area().x + static_cast<int>(probe_.area().width) / 2;
    config.click.fixed_y = probe_.area().y + static_cast<int>(probe_.area().height) / 2;
    config.click.interval_ms = 20;
    config.click.repeat_mode = "count";
    config.click.repeat_count = RUN_CLICKS;
    config.window_geometry = FRAME.geometry();
    save_config(config, config_file());
  }

  std::filesystem::path config_file() const { return home_ / "tivorn" / "config.json"; }

  std::unique_ptr<ProgramRun> start(const std::string& output_name,
                                    const std::vector<std::string>& args = {}) {
    auto run = std::make_unique<ProgramRun>(home_.path(), home_ / output_name, args);
    EXPECT_TRUE(run->started()) << TIVORN_PROGRAM << " did not start";
    return run;
  }

  // Runs "tivorn --{command}" to its end; its exit status (nullopt when it
  // keeps running) and what it wrote.
  std::pair<std::optional<int>, std::string> command(const std::string& word) {
    auto run = start("command-" + std::to_string(++commands_) + ".txt", {"--" + word});
    const auto status = run->wait_exit(GENEROUS);
    return {status, run->output()};
  }

  // Whether a command ends with status 0, quietly.
  testing::AssertionResult taken(const std::string& word) {
    const auto [status, output] = command(word);
    if (status == 0 && output.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "--" << word << ": status " << (status ? std::to_string(*status) : "none")
           << ", output: " << output;
  }

  static std::size_t count(const std::vector<ProbeEvent>& events, ProbeEvent::Kind kind) {
    std::size_t n = 0;
    for (const ProbeEvent& event : events) n += event.kind == kind && event.button == 1;
    return n;
  }
  std::size_t presses() { return probe_.count(ProbeEvent::Kind::button_press, 1); }
  bool clicking_since(std::size_t before) {
    return probe_.wait_until(
        [&](const auto& events) { return count(events, ProbeEvent::Kind::button_press) >= before + 3; },
        GENEROUS);
  }
  // No more presses for QUIET, and every press has its release.
  bool stopped() {
    return probe_.wait_quiet(QUIET, GENEROUS) &&
           presses() == probe_.count(ProbeEvent::Kind::button_release, 1);
  }

  // Waits until run shows its window; its id, or 0.
  Window window_of(ProgramRun& run) {
    Window window = 0;
    test::wait_until([&] {
      if (!run.running()) return true;
      if (auto found = desktop_.find_window("Tivorn")) window = *found;
      return window != 0;
    }, GENEROUS);
    return run.running() ? window : 0;
  }

  bool viewable(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(desktop_.display(), window, &attributes) &&
           attributes.map_state == IsViewable;
  }

  // Whether window lies above other in the stacking order of the root's
  // children (no window manager: top-level windows are those children).
  bool above(Window window, Window other) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(desktop_.display(), DefaultRootWindow(desktop_.display()), &root, &parent,
               &children, &count);
    int at = -1, other_at = -1;
    for (unsigned i = 0; i < count; ++i) {  // bottom first
      if (children[i] == window) at = static_cast<int>(i);
      if (children[i] == other) other_at = static_cast<int>(i);
    }
    if (children) XFree(children);
    return at >= 0 && other_at >= 0 && at > other_at;
  }

  // A plain window of the test's over the whole of the program's window.
  Window cover() {
    Display* d = desktop_.display();
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 700, 560, 0, 0, 0);
    XMapRaised(d, w);
    XSync(d, False);
    return w;
  }

  // F6 until one run has arrived, then the clicks of all runs it started:
  // exactly RUN_CLICKS when a single process listens. F6 is pressed again
  // only when nothing arrived, since the keyboard listener starts a moment
  // after the window shows.
  std::size_t clicks_of_one_f6() {
    const auto deadline = std::chrono::steady_clock::now() + GENEROUS;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!xdotool("key F6")) return 0;
      if (probe_.wait_until([](const auto& events) { return !events.empty(); }, 5s)) break;
    }
    probe_.wait_quiet(QUIET, GENEROUS);
    return probe_.count(ProbeEvent::Kind::button_press, 1);
  }

  void close(ProgramRun& run, Window window) {
    desktop_.request_close(window);
    const auto status = run.wait_exit(GENEROUS);
    ASSERT_TRUE(status.has_value()) << "still running after the close request";
    EXPECT_EQ(*status, 0);
  }

  int commands_ = 0;
  TempDir home_;
  XDesktop desktop_;
  XProbe probe_{XProbe::Area{800, 40, 120, 120}, XProbe::Focus::leave};
};

TEST_F(InstanceTest, SecondStartBringsTheFirstToTheFrontAndEnds) {
  auto first = start("first.txt");
  const Window window = window_of(*first);
  ASSERT_NE(window, 0u) << first->output();
  const std::string config_before = test::read_bytes(config_file());

  // The window out of sight in two ways: covered by another window, and
  // taken off the screen (as a window manager does when it minimizes).
  const std::string ways[] = {"covered", "unmapped"};
  for (const std::string& way : ways) {
    SCOPED_TRACE(way);
    const Window covering = cover();
    ASSERT_TRUE(above(covering, window));
    if (way == "unmapped") {
      ASSERT_TRUE(xdotool("windowunmap --sync " + std::to_string(window)));
      ASSERT_FALSE(viewable(window));
    }

    auto second = start("second-" + way + ".txt");
    const auto status = second->wait_exit(GENEROUS);
    ASSERT_TRUE(status.has_value()) << "the second start keeps running";
    EXPECT_EQ(*status, 0) << second->output();
    EXPECT_TRUE(test::wait_until([&] { return viewable(window) && above(window, covering); },
                                 GENEROUS))
        << "the running window did not come to the front";
    XDestroyWindow(desktop_.display(), covering);
    XSync(desktop_.display(), False);
    EXPECT_TRUE(first->running());
  }
  EXPECT_EQ(test::read_bytes(config_file()), config_before) << "the second start wrote the file";

  // One press of F6, one run: only the first instance listens.
  EXPECT_EQ(clicks_of_one_f6(), static_cast<std::size_t>(RUN_CLICKS));
  ASSERT_NO_FATAL_FAILURE(close(*first, window));
}

TEST_F(InstanceTest, AKilledInstanceDoesNotBlockTheNextStart) {
  auto crashed = start("crashed.txt");
  ASSERT_NE(window_of(*crashed), 0u) << crashed->output();
  kill(crashed->pid(), SIGKILL);
  ASSERT_TRUE(crashed->wait_exit(GENEROUS) == std::nullopt && !crashed->running())
      << "the killed program is still there";

  auto next = start("next.txt");
  const Window window = window_of(*next);
  ASSERT_NE(window, 0u) << "the start after the crash ended: " << next->output();
  EXPECT_EQ(clicks_of_one_f6(), static_cast<std::size_t>(RUN_CLICKS));
  ASSERT_NO_FATAL_FAILURE(close(*next, window));
}

TEST_F(InstanceTest, OfTwoStartsAtTheSameMomentExactlyOneStays) {
  std::vector<std::unique_ptr<ProgramRun>> runs;
  runs.push_back(start("a.txt"));
  runs.push_back(start("b.txt"));
  ASSERT_TRUE(test::wait_until([&] { return !runs[0]->running() || !runs[1]->running(); },
                               GENEROUS))
      << "both starts keep running";
  ProgramRun& ended = runs[0]->running() ? *runs[1] : *runs[0];
  ProgramRun& stayed = runs[0]->running() ? *runs[0] : *runs[1];
  EXPECT_EQ(ended.wait_exit(GENEROUS), std::optional<int>(0)) << ended.output();
  const Window window = window_of(stayed);
  ASSERT_NE(window, 0u) << stayed.output();
  EXPECT_EQ(clicks_of_one_f6(), static_cast<std::size_t>(RUN_CLICKS));
  ASSERT_NO_FATAL_FAILURE(close(stayed, window));
}

TEST_F(InstanceTest, EachCommandReachesTheRunningInstanceAndActsAsItsHotkey) {
  AppConfig config = load_config(config_file());
  config.click.repeat_mode = "infinite";
  save_config(config, config_file());
  auto first = start("first.txt");
  const Window window = window_of(*first);
  ASSERT_NE(window, 0u) << first->output();
  const std::string config_before = test::read_bytes(config_file());

  // --toggle starts a run and a second one stops it; --panic stops as well.
  // The instance may be still building its window: the first command waits.
  ASSERT_TRUE(taken("toggle"));
  ASSERT_TRUE(clicking_since(0)) << "--toggle started no run";
  ASSERT_TRUE(taken("toggle"));
  EXPECT_TRUE(stopped()) << "the second --toggle did not stop the run";
  ASSERT_TRUE(taken("toggle"));
  ASSERT_TRUE(clicking_since(presses()));
  ASSERT_TRUE(taken("panic"));
  EXPECT_TRUE(stopped()) << "--panic did not stop the run";

  // --capture makes the pointer's place the fixed point: the next run
  // clicks there.
  const auto& area = probe_.area();
  const int cx = area.x + 10, cy = area.y + 15;
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy)));
  ASSERT_TRUE(test::wait_until([&] { return XProbe::pointer() == std::make_pair(cx, cy); },
                               GENEROUS));
  ASSERT_TRUE(taken("capture"));
  probe_.clear();
  ASSERT_TRUE(taken("toggle"));
  ASSERT_TRUE(clicking_since(0));
  ASSERT_TRUE(taken("toggle"));
  ASSERT_TRUE(stopped());
  for (const ProbeEvent& event : probe_.events()) {
    if (event.kind == ProbeEvent::Kind::button_press) {
      EXPECT_EQ(std::make_pair(event.x, event.y), std::make_pair(cx, cy));
    }
  }

  // --record, a click of the test's own, --record, then --play repeats the
  // click where it was made.
  const int mx = area.x + 90, my = area.y + 70;
  ASSERT_TRUE(taken("record"));
  // The recorder's listener starts a moment after the command: click until
  // a recorded click has certainly happened, then stop and play.
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(mx) + " " + std::to_string(my)));
  probe_.clear();
  ASSERT_TRUE(xdotool("click 1"));
  ASSERT_TRUE(probe_.wait_until([](const auto& events) { return !events.empty(); }, GENEROUS));
  // One second of calm for the recorder to have heard the click through
  // its own connection before the recording ends.
  probe_.wait_quiet(1000ms, GENEROUS);
  ASSERT_TRUE(taken("record"));
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy)));
  probe_.wait_quiet(500ms, GENEROUS);
  probe_.clear();
  ASSERT_TRUE(taken("play"));
  ASSERT_TRUE(probe_.wait_until(
      [](const auto& events) {
        const std::size_t down = count(events, ProbeEvent::Kind::button_press);
        return down >= 1 && down == count(events, ProbeEvent::Kind::button_release);
      },
      GENEROUS))
      << "--play repeated no click";
  for (const ProbeEvent& event : probe_.events()) {
    if (event.kind == ProbeEvent::Kind::button_press) {
      EXPECT_EQ(std::make_pair(event.x, event.y), std::make_pair(mx, my));
    }
  }

  // Nothing of it came to the front or wrote the configuration.
  EXPECT_EQ(test::read_bytes(config_file()), config_before);
  EXPECT_TRUE(first->running());
  ASSERT_NO_FATAL_FAILURE(close(*first, window));
}

TEST_F(InstanceTest, ACommandWithoutARunningInstanceEndsWithOneLineAndStatusOne) {
  const std::string line =
      "tivorn: kein laufendes Tivorn auf diesem Bildschirm, „--toggle“ bleibt ohne Wirkung\n";
  // Never started, and started and closed again.
  auto [never_status, never_output] = command("toggle");
  EXPECT_EQ(never_status, std::optional<int>(1));
  EXPECT_EQ(never_output, line);
  EXPECT_FALSE(desktop_.find_window("Tivorn")) << "the command opened a window";

  auto first = start("first.txt");
  const Window window = window_of(*first);
  ASSERT_NE(window, 0u) << first->output();
  ASSERT_NO_FATAL_FAILURE(close(*first, window));
  auto [after_status, after_output] = command("toggle");
  EXPECT_EQ(after_status, std::optional<int>(1));
  EXPECT_EQ(after_output, line);
}

}  // namespace
}  // namespace tivorn
