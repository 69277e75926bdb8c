// The whole program as a user meets it: the real tivorn executable under this
// test's display with a configuration folder of its own, driven only from
// outside. Keys and mouse come from xdotool; windows of ours stand where the
// clicks should land and note every press and release; the window is closed
// with the close request a window manager sends. There is no window manager
// under Xvfb, so top-level windows sit exactly where their programs put them.
#include <gtest/gtest.h>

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
using support::button_lines;
using support::ProbeEvent;
using support::XProbe;
using test::ProgramRun;
using test::TempDir;
using test::WindowFrame;
using test::XDesktop;
using test::xdotool;

// Long enough that a running click job (20–40 ms interval) or a playback
// loop never pauses this long on a loaded machine.
constexpr auto QUIET = 2000ms;
constexpr auto GENEROUS = std::chrono::milliseconds(test::SLOW_PROCESS);

// The window sits top left; everything the program clicks lies right of it.
const WindowFrame FIRST_FRAME{10, 10, 660, 520};
const WindowFrame MOVED_FRAME{30, 20, 640, 500};

// Probes where the program's clicks land. They leave the keyboard alone:
// the keys typed at the program go where they would go without them.
constexpr auto POINTER_ONLY = XProbe::Focus::leave;

int center_x(const XProbe& probe) {
  return probe.area().x + static_cast<int>(probe.area().width) / 2;
}
int center_y(const XProbe& probe) {
  return probe.area().y + static_cast<int>(probe.area().height) / 2;
}
// A button line as button_lines() writes it.
std::string button_line(const std::string& what, int x, int y) {
  return what + " " + std::to_string(x) + " " + std::to_string(y);
}
std::vector<std::string> clicks(const XProbe& probe) { return button_lines(probe.events()); }
std::size_t presses(const std::vector<ProbeEvent>& events) {
  std::size_t n = 0;
  for (const auto& e : events) n += e.kind == ProbeEvent::Kind::button_press;
  return n;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The probes are mapped once constructed (and fail without a display).
    ASSERT_TRUE(desktop_.usable()) << "no X display";
  }

  // A click job at the fixed point A every 20 ms with the fail-safe on; the
  // window at FIRST_FRAME.
  AppConfig base_config() const {
    AppConfig config;
    config.click.position_mode = "fixed";
    config.click.fixed_x = center_x(point_a_);
    config.click.fixed_y = center_y(point_a_);
    config.click.interval_ms = 20;
    config.click.failsafe = true;
    config.window_geometry = FIRST_FRAME.geometry();
    return config;
  }

  std::filesystem::path config_file() const { return home_ / "tivorn" / "config.json"; }
  void write_config(const AppConfig& config) { save_config(config, config_file()); }
  // The configuration file's text next to the text the program's writer
  // gives for `expected`: equal exactly when the records are equal, and a
  // difference shows as changed lines.
  std::string expected_text(const AppConfig& expected) {
    save_config(expected, home_ / "expected.json");
    return home_.read("expected.json");
  }

  // Starts the program and waits for its window; the window's id in window_.
  void launch() {
    run_ = std::make_unique<ProgramRun>(home_.path(), home_ / "program-output.txt");
    ASSERT_TRUE(run_->started()) << TIVORN_PROGRAM << " did not start";
    const bool shown = test::wait_until([this] {
      if (!run_->running()) return true;
      if (auto found = desktop_.find_window("Tivorn")) window_ = *found;
      return window_ != 0;
    }, GENEROUS);
    ASSERT_TRUE(shown && run_->running())
        << "no window titled Tivorn; program output:\n" << run_->output();
  }

  // The close request, as the window manager sends it for the close button;
  // the program must end normally and at once.
  void close_window() {
    desktop_.request_close(window_);
    const auto status = run_->wait_exit(GENEROUS);
    ASSERT_TRUE(status.has_value()) << "still running after the close request";
    EXPECT_EQ(*status, 0) << run_->output();
    window_ = 0;
  }

  // Waits until the window stands at frame; a failure tells where it is.
  testing::AssertionResult window_reaches(const WindowFrame& frame) {
    if (test::wait_until([&] { return desktop_.frame(window_) == frame; }, GENEROUS))
      return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the window is at " << desktop_.frame(window_).value_or(WindowFrame{}).geometry();
  }

  testing::AssertionResult key(const std::string& name) { return xdotool("key " + name); }

  // Waits until at least `more` further presses have arrived at probe.
  static bool more_presses(const XProbe& probe, std::size_t more,
                           std::chrono::milliseconds timeout) {
    const std::size_t target = probe.count(ProbeEvent::Kind::button_press) + more;
    return probe.wait_until([&](const auto& events) { return presses(events) >= target; },
                            timeout);
  }

  // Drops what probe has seen so far, including events still on their way.
  static void forget(XProbe& probe) {
    EXPECT_TRUE(probe.settle());
    probe.clear();
  }

  // Presses the start/stop hotkey until clicks keep arriving at probe. More
  // than one press may be needed right after start-up, before the program's
  // keyboard listener runs; a press that was merely late shows as a run that
  // stops again, which the next round corrects.
  bool start_clicking(const XProbe& probe) {
    const auto deadline = std::chrono::steady_clock::now() + GENEROUS;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!key("F6")) return false;
      if (more_presses(probe, 3, 5s) && more_presses(probe, 5, 5s)) return true;
    }
    return false;
  }

  // Presses a stop key and waits until the clicks have stopped.
  bool stop_with(const std::string& key_name, const XProbe& probe) {
    return key(key_name) && probe.wait_quiet(QUIET, GENEROUS);
  }

  // Every noted button event is a left press or release at (x, y), presses
  // and releases alternate, and the last one is a release.
  static void expect_clicks_at(const std::vector<std::string>& events, int x, int y) {
    ASSERT_FALSE(events.empty());
    for (std::size_t i = 0; i < events.size(); ++i) {
      const std::string expected = button_line(i % 2 == 0 ? "down 1" : "up 1", x, y);
      ASSERT_EQ(events[i], expected) << "event " << i << " of "
                                     << testing::PrintToString(events);
    }
    EXPECT_EQ(events.size() % 2, 0u) << "a press without its release";
  }

  TempDir home_;
  XDesktop desktop_;
  XProbe point_a_{XProbe::Area{800, 40, 120, 120}, POINTER_ONLY};
  XProbe point_b_{XProbe::Area{800, 220, 120, 120}, POINTER_ONLY};
  XProbe macro_area_{XProbe::Area{700, 440, 540, 520}, POINTER_ONLY};
  std::unique_ptr<ProgramRun> run_;
  Window window_ = 0;
};

TEST_F(ProgramTest, StartStopAndEmergencyStopHotkeysRunAndEndClicking) {
  write_config(base_config());
  ASSERT_NO_FATAL_FAILURE(launch());

  ASSERT_TRUE(start_clicking(point_a_)) << "F6 brought no clicks at the fixed point";
  ASSERT_TRUE(stop_with("F6", point_a_)) << "F6 did not stop the clicking";
  ASSERT_NO_FATAL_FAILURE(expect_clicks_at(clicks(point_a_), center_x(point_a_),
                                           center_y(point_a_)));

  // F8 ends the run, and the engine is idle afterwards: the next F6 starts.
  ASSERT_TRUE(key("F6"));
  ASSERT_TRUE(more_presses(point_a_, 5, GENEROUS)) << "F6 did not start a second run";
  ASSERT_TRUE(stop_with("F8", point_a_)) << "F8 did not stop the clicking";
  ASSERT_TRUE(key("F6"));
  ASSERT_TRUE(more_presses(point_a_, 5, GENEROUS)) << "F6 after F8 did not start a run";
  ASSERT_TRUE(stop_with("F6", point_a_));
  ASSERT_NO_FATAL_FAILURE(expect_clicks_at(clicks(point_a_), center_x(point_a_),
                                           center_y(point_a_)));
  EXPECT_TRUE(clicks(point_b_).empty());

  ASSERT_NO_FATAL_FAILURE(close_window());
}

TEST_F(ProgramTest, PointerInTheTopLeftCornerEndsTheRun) {
  AppConfig config = base_config();
  config.click.position_mode = "cursor";
  write_config(config);
  // Clicks at the pointer land here once it sits in the corner; a run the
  // fail-safe did not end would go on landing here.
  XProbe corner(XProbe::Area{0, 0, 8, 8}, POINTER_ONLY);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(center_x(point_a_)) + " " +
                      std::to_string(center_y(point_a_))));
  ASSERT_TRUE(start_clicking(point_a_));

  ASSERT_TRUE(xdotool("mousemove 0 0"));
  ASSERT_TRUE(corner.wait_quiet(QUIET, GENEROUS)) << "clicks go on in the corner";
  // At most the click that was under way when the pointer arrived.
  EXPECT_LE(corner.count(ProbeEvent::Kind::button_press), 1u)
      << testing::PrintToString(clicks(corner));
  // The run has ended: back over A nothing clicks, and F6 starts a new run.
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(center_x(point_a_)) + " " +
                      std::to_string(center_y(point_a_))));
  ASSERT_TRUE(point_a_.wait_quiet(QUIET, GENEROUS));
  ASSERT_TRUE(key("F6"));
  ASSERT_TRUE(more_presses(point_a_, 5, GENEROUS)) << "F6 after the fail-safe started nothing";
  ASSERT_TRUE(stop_with("F6", point_a_));

  ASSERT_NO_FATAL_FAILURE(close_window());
}

TEST_F(ProgramTest, RecordedClickAndDragPlayBackAtTheSamePlaces) {
  AppConfig config = base_config();
  config.macro_repeat = 0;  // endless, so that the emergency stop has a playback to end
  write_config(config);
  ASSERT_NO_FATAL_FAILURE(launch());
  // The keyboard listener is up once F6 works.
  ASSERT_TRUE(start_clicking(point_a_));
  ASSERT_TRUE(stop_with("F6", point_a_));

  // The recording's mouse listener is a connection of its own to the X
  // server: its appearance tells from outside that the recording runs.
  const auto idle_connections = desktop_.connections_of(run_->pid());
  ASSERT_TRUE(idle_connections.has_value()) << "the X server does not report its clients";
  auto connections = [this] { return desktop_.connections_of(run_->pid()).value_or(0); };

  const int x = macro_area_.area().x, y = macro_area_.area().y;
  const std::vector<std::string> made = {
      button_line("down 1", x + 60, y + 80),   button_line("up 1", x + 60, y + 80),
      button_line("down 1", x + 200, y + 160), button_line("up 1", x + 450, y + 440),
  };
  const std::string gestures =
      "mousemove " + std::to_string(x + 60) + " " + std::to_string(y + 80) + " click 1 " +
      "mousemove " + std::to_string(x + 200) + " " + std::to_string(y + 160) + " mousedown 1 " +
      "mousemove " + std::to_string(x + 450) + " " + std::to_string(y + 440) + " mouseup 1";

  std::vector<std::string> two_loops = made;
  two_loops.insert(two_loops.end(), made.begin(), made.end());

  // The listener's connections exist a moment before the server records,
  // so a recording can miss the first gesture on a starved machine; then the
  // playback differs and the round is repeated with a fresh recording.
  std::string last_playback;
  bool played_back = false;
  for (int round = 0; round < 3 && !played_back; ++round) {
    ASSERT_TRUE(key("F9"));
    ASSERT_TRUE(test::wait_until([&] { return connections() > *idle_connections; }, GENEROUS))
        << "F9 started no recording";
    forget(macro_area_);
    ASSERT_TRUE(xdotool(gestures));
    ASSERT_TRUE(macro_area_.wait_until(
        [](const auto& events) { return button_lines(events).size() >= 4; }, GENEROUS));
    ASSERT_EQ(clicks(macro_area_), made);
    ASSERT_TRUE(key("F9"));
    ASSERT_TRUE(test::wait_until([&] { return connections() == *idle_connections; }, GENEROUS))
        << "the second F9 did not end the recording";

    // Two loops of the endless playback, each exactly what was made.
    forget(macro_area_);
    ASSERT_TRUE(key("F10"));
    macro_area_.wait_until([](const auto& events) { return button_lines(events).size() >= 8; },
                           GENEROUS);
    const auto played = clicks(macro_area_);
    last_playback = testing::PrintToString(played);
    played_back = played.size() >= 8 &&
                  std::vector<std::string>(played.begin(), played.begin() + 8) == two_loops;
    if (!played_back) {
      ASSERT_TRUE(stop_with("F8", macro_area_));
    }
  }
  ASSERT_TRUE(played_back) << "the last playback brought " << last_playback;

  ASSERT_TRUE(stop_with("F8", macro_area_)) << "F8 did not stop the playback";
  // The macro is still there: F10 plays it again, and F10 stops it.
  ASSERT_TRUE(key("F10"));
  ASSERT_TRUE(more_presses(macro_area_, 2, GENEROUS)) << "F10 did not play again";
  ASSERT_TRUE(stop_with("F10", macro_area_)) << "F10 did not stop the playback";
  EXPECT_EQ(clicks(macro_area_).size() % 2, 0u) << "a button left pressed";

  ASSERT_NO_FATAL_FAILURE(close_window());
}

TEST_F(ProgramTest, ClosingSavesTheFormAndTheNextStartRestoresIt) {
  AppConfig config = base_config();
  // Values that must survive the way into the form and back unchanged.
  config.interval_unit = "s";
  config.click.interval_ms = 40;  // shown as 0.04 s
  config.click.hold_ms = 3;
  config.click.repeat_count = 42;
  config.click.duration_s = 12.5;
  config.hotkeys.record = "ctrl+f9";
  config.macro_repeat = 3;
  config.macro_speed = 1.5;
  config.macro_loop_pause_ms = 250;
  write_config(config);
  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_TRUE(window_reaches(FIRST_FRAME));

  ASSERT_TRUE(start_clicking(point_a_));
  ASSERT_TRUE(stop_with("F6", point_a_));

  // F7 remembers the pointer as the fixed point: the next run clicks there.
  // Both keys reach the window through one queue, in order.
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(center_x(point_b_)) + " " +
                      std::to_string(center_y(point_b_))));
  ASSERT_TRUE(key("F7"));
  ASSERT_TRUE(key("F6"));
  ASSERT_TRUE(more_presses(point_b_, 5, GENEROUS)) << "no clicks at the remembered point";
  ASSERT_TRUE(stop_with("F6", point_b_));
  ASSERT_NO_FATAL_FAILURE(expect_clicks_at(clicks(point_b_), center_x(point_b_),
                                           center_y(point_b_)));

  // The user moves and resizes the window, then closes it.
  desktop_.move_resize(window_, MOVED_FRAME);
  ASSERT_TRUE(window_reaches(MOVED_FRAME));
  ASSERT_NO_FATAL_FAILURE(close_window());

  AppConfig expected = config;
  expected.click.fixed_x = center_x(point_b_);
  expected.click.fixed_y = center_y(point_b_);
  expected.window_geometry = MOVED_FRAME.geometry();
  const std::string saved = home_.read("tivorn/config.json");
  ASSERT_EQ(saved, expected_text(expected));

  // Second start: the window where it was left, and the remembered point
  // still the target.
  forget(point_a_);
  forget(point_b_);
  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_TRUE(window_reaches(MOVED_FRAME));
  ASSERT_TRUE(start_clicking(point_b_));
  ASSERT_TRUE(stop_with("F6", point_b_));
  EXPECT_TRUE(clicks(point_a_).empty());
  ASSERT_NO_FATAL_FAILURE(close_window());
  EXPECT_EQ(home_.read("tivorn/config.json"), saved);
}

}  // namespace
}  // namespace tivorn
