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

#include "button_probe.h"
#include "program_runner.h"
#include "settings.h"
#include "temp_dir.h"
#include "x_desktop.h"

namespace tivorn {
namespace {

using namespace std::chrono_literals;
using test::ButtonEvent;
using test::ButtonProbe;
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

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop_.usable()) << "no X display";
    for (ButtonProbe* probe : {&point_a_, &point_b_, &macro_area_}) {
      ASSERT_TRUE(probe->usable());
      ASSERT_TRUE(probe->wait_mapped());
    }
  }

  // A click job at the fixed point A every 20 ms with the fail-safe on; the
  // window at FIRST_FRAME.
  AppConfig base_config() const {
    AppConfig config;
    config.click.position_mode = "fixed";
    config.click.fixed_x = point_a_.center_x();
    config.click.fixed_y = point_a_.center_y();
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

  bool key(const std::string& name) { return xdotool("key " + name); }

  // Presses the start/stop hotkey until clicks keep arriving at probe. More
  // than one press may be needed right after start-up, before the program's
  // keyboard listener runs; a press that was merely late shows as a run that
  // stops again, which the next round corrects.
  bool start_clicking(ButtonProbe& probe) {
    const auto deadline = std::chrono::steady_clock::now() + GENEROUS;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!key("F6")) return false;
      if (probe.wait_more_presses(3, 5s) && probe.wait_more_presses(5, 5s)) return true;
    }
    return false;
  }

  // Presses a stop key and waits until the clicks have stopped.
  bool stop_with(const std::string& key_name, ButtonProbe& probe) {
    return key(key_name) && probe.wait_quiet(QUIET, GENEROUS);
  }

  // Every noted event is a left press or release at (x, y), presses and
  // releases alternate, and the last one is a release.
  static void expect_clicks_at(const std::vector<ButtonEvent>& events, int x, int y) {
    ASSERT_FALSE(events.empty());
    for (std::size_t i = 0; i < events.size(); ++i) {
      const ButtonEvent expected{i % 2 == 0, 1, x, y};
      ASSERT_EQ(events[i], expected) << "event " << i << " of " << test::describe(events);
    }
    EXPECT_EQ(events.size() % 2, 0u) << "a press without its release";
  }

  TempDir home_;
  XDesktop desktop_;
  ButtonProbe point_a_{800, 40, 120, 120};
  ButtonProbe point_b_{800, 220, 120, 120};
  ButtonProbe macro_area_{700, 440, 540, 520};
  std::unique_ptr<ProgramRun> run_;
  Window window_ = 0;
};

TEST_F(ProgramTest, StartStopAndEmergencyStopHotkeysRunAndEndClicking) {
  write_config(base_config());
  ASSERT_NO_FATAL_FAILURE(launch());

  ASSERT_TRUE(start_clicking(point_a_)) << "F6 brought no clicks at the fixed point";
  ASSERT_TRUE(stop_with("F6", point_a_)) << "F6 did not stop the clicking";
  ASSERT_NO_FATAL_FAILURE(expect_clicks_at(point_a_.events(), point_a_.center_x(),
                                           point_a_.center_y()));

  // F8 ends the run, and the engine is idle afterwards: the next F6 starts.
  ASSERT_TRUE(key("F6"));
  ASSERT_TRUE(point_a_.wait_more_presses(5, GENEROUS)) << "F6 did not start a second run";
  ASSERT_TRUE(stop_with("F8", point_a_)) << "F8 did not stop the clicking";
  ASSERT_TRUE(key("F6"));
  ASSERT_TRUE(point_a_.wait_more_presses(5, GENEROUS)) << "F6 after F8 did not start a run";
  ASSERT_TRUE(stop_with("F6", point_a_));
  ASSERT_NO_FATAL_FAILURE(expect_clicks_at(point_a_.events(), point_a_.center_x(),
                                           point_a_.center_y()));
  EXPECT_TRUE(point_b_.events().empty());

  ASSERT_NO_FATAL_FAILURE(close_window());
}

TEST_F(ProgramTest, PointerInTheTopLeftCornerEndsTheRun) {
  AppConfig config = base_config();
  config.click.position_mode = "cursor";
  write_config(config);
  // Clicks at the pointer land here once it sits in the corner; a run the
  // fail-safe did not end would go on landing here.
  ButtonProbe corner(0, 0, 8, 8);
  ASSERT_TRUE(corner.usable() && corner.wait_mapped());
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(point_a_.center_x()) + " " +
                      std::to_string(point_a_.center_y())));
  ASSERT_TRUE(start_clicking(point_a_));

  ASSERT_TRUE(xdotool("mousemove 0 0"));
  ASSERT_TRUE(corner.wait_quiet(QUIET, GENEROUS)) << "clicks go on in the corner";
  // At most the click that was under way when the pointer arrived.
  EXPECT_LE(corner.presses(), 1) << test::describe(corner.events());
  // The run has ended: back over A nothing clicks, and F6 starts a new run.
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(point_a_.center_x()) + " " +
                      std::to_string(point_a_.center_y())));
  ASSERT_TRUE(point_a_.wait_quiet(QUIET, GENEROUS));
  ASSERT_TRUE(key("F6"));
  ASSERT_TRUE(point_a_.wait_more_presses(5, GENEROUS)) << "F6 after the fail-safe started nothing";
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

  const int x = macro_area_.x(), y = macro_area_.y();
  const std::vector<ButtonEvent> made = {
      {true, 1, x + 60, y + 80},     {false, 1, x + 60, y + 80},
      {true, 1, x + 200, y + 160},   {false, 1, x + 450, y + 440},
  };
  const std::string gestures =
      "mousemove " + std::to_string(x + 60) + " " + std::to_string(y + 80) + " click 1 " +
      "mousemove " + std::to_string(x + 200) + " " + std::to_string(y + 160) + " mousedown 1 " +
      "mousemove " + std::to_string(x + 450) + " " + std::to_string(y + 440) + " mouseup 1";

  std::vector<ButtonEvent> two_loops = made;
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
    macro_area_.forget();
    ASSERT_TRUE(xdotool(gestures));
    ASSERT_TRUE(macro_area_.wait_for([&](const auto& events) { return events.size() >= 4; },
                                     GENEROUS));
    ASSERT_EQ(macro_area_.events(), made) << "the probe saw " << test::describe(macro_area_.events());
    ASSERT_TRUE(key("F9"));
    ASSERT_TRUE(test::wait_until([&] { return connections() == *idle_connections; }, GENEROUS))
        << "the second F9 did not end the recording";

    // Two loops of the endless playback, each exactly what was made.
    macro_area_.forget();
    ASSERT_TRUE(key("F10"));
    macro_area_.wait_for([&](const auto& events) { return events.size() >= 8; }, GENEROUS);
    const auto& played = macro_area_.events();
    last_playback = test::describe(played);
    played_back = played.size() >= 8 &&
                  std::vector<ButtonEvent>(played.begin(), played.begin() + 8) == two_loops;
    if (!played_back) {
      ASSERT_TRUE(stop_with("F8", macro_area_));
    }
  }
  ASSERT_TRUE(played_back) << "the last playback brought " << last_playback;

  ASSERT_TRUE(stop_with("F8", macro_area_)) << "F8 did not stop the playback";
  // The macro is still there: F10 plays it again, and F10 stops it.
  ASSERT_TRUE(key("F10"));
  ASSERT_TRUE(macro_area_.wait_more_presses(2, GENEROUS)) << "F10 did not play again";
  ASSERT_TRUE(stop_with("F10", macro_area_)) << "F10 did not stop the playback";
  EXPECT_EQ(macro_area_.events().size() % 2, 0u) << "a button left pressed";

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
  EXPECT_TRUE(test::wait_until([&] { return desktop_.frame(window_) == FIRST_FRAME; }, GENEROUS))
      << "the window is at " << desktop_.frame(window_).value_or(WindowFrame{}).geometry();

  ASSERT_TRUE(start_clicking(point_a_));
  ASSERT_TRUE(stop_with("F6", point_a_));

  // F7 remembers the pointer as the fixed point: the next run clicks there.
  // Both keys reach the window through one queue, in order.
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(point_b_.center_x()) + " " +
                      std::to_string(point_b_.center_y())));
  ASSERT_TRUE(key("F7"));
  ASSERT_TRUE(key("F6"));
  ASSERT_TRUE(point_b_.wait_more_presses(5, GENEROUS)) << "no clicks at the remembered point";
  ASSERT_TRUE(stop_with("F6", point_b_));
  ASSERT_NO_FATAL_FAILURE(expect_clicks_at(point_b_.events(), point_b_.center_x(),
                                           point_b_.center_y()));

  // The user moves and resizes the window, then closes it.
  desktop_.move_resize(window_, MOVED_FRAME);
  ASSERT_TRUE(test::wait_until([&] { return desktop_.frame(window_) == MOVED_FRAME; }, GENEROUS));
  ASSERT_NO_FATAL_FAILURE(close_window());

  AppConfig expected = config;
  expected.click.fixed_x = point_b_.center_x();
  expected.click.fixed_y = point_b_.center_y();
  expected.window_geometry = MOVED_FRAME.geometry();
  const std::string saved = home_.read("tivorn/config.json");
  ASSERT_EQ(saved, expected_text(expected));

  // Second start: the window where it was left, and the remembered point
  // still the target.
  point_a_.forget();
  point_b_.forget();
  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_TRUE(test::wait_until([&] { return desktop_.frame(window_) == MOVED_FRAME; }, GENEROUS))
      << "the window is at " << desktop_.frame(window_).value_or(WindowFrame{}).geometry();
  ASSERT_TRUE(start_clicking(point_b_));
  ASSERT_TRUE(stop_with("F6", point_b_));
  EXPECT_TRUE(point_a_.events().empty());
  ASSERT_NO_FATAL_FAILURE(close_window());
  EXPECT_EQ(home_.read("tivorn/config.json"), saved);
}

}  // namespace
}  // namespace tivorn
