// The real program ended from outside its window: by the signals that a
// logout, a shutdown, `kill` or Ctrl+C in the terminal send, and by the loss
// of its X server. Whatever it was doing, the session's changes are saved,
// nothing stays pressed and the keyboard mapping is the one from before.
// Also: no other X client can run Tcl in it.
#include <signal.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment.h"
#include "polling.h"
#include "session/session_watch.h"
#include "program_runner.h"
#include "settings.h"
#include "temp_dir.h"
#include "tk/tk.h"
#include "x_desktop.h"
#include "x_server.h"
#include "xdotool.h"
#include "xprobe.h"

namespace tivorn {
namespace {

using support::ProbeEvent;
using support::XProbe;
using test::ProgramRun;
using test::TempDir;
using test::WindowFrame;
using test::XDesktop;
using test::xdotool;

constexpr auto GENEROUS = std::chrono::milliseconds(test::SLOW_PROCESS);
const WindowFrame FRAME{10, 10, 660, 520};
// Where the pointer stands when F7 remembers it: the form's change.
constexpr XProbe::Area TARGET{760, 100, 120, 120};
constexpr int TARGET_X = 820, TARGET_Y = 160;

std::size_t presses(const XProbe& probe) { return probe.count(ProbeEvent::Kind::button_press); }

// A configuration whose run holds its button or key for ten minutes, at
// the pointer, until F7 makes the fixed point the place to go.
AppConfig holding_config(const std::string& action, const std::string& key) {
  AppConfig config;
  config.click.action = action;
  config.click.key = key;
  config.click.hold_ms = 600000;
  config.click.interval_ms = 1000;
  config.click.position_mode = "cursor";
  config.click.failsafe = false;
  config.window_geometry = FRAME.geometry();
  return config;
}

class ProgramSession : public ::testing::Test {
 protected:
  std::filesystem::path config_file() const { return home_ / "tivorn" / "config.json"; }
  void write_config(const AppConfig& config) { save_config(config, config_file()); }
  std::string expected_text(const AppConfig& expected) {
    save_config(expected, home_ / "expected.json");
    return home_.read("expected.json");
  }
  // The form change of these tests, as the written file must show it.
  static AppConfig with_target(AppConfig config) {
    config.click.position_mode = "fixed";
    config.click.fixed_x = TARGET_X;
    config.click.fixed_y = TARGET_Y;
    return config;
  }

  // Starts the program and waits for its window on the current display.
  void launch() {
    XDesktop desktop;
    ASSERT_TRUE(desktop.usable()) << "no X display";
    run_ = std::make_unique<ProgramRun>(home_.path(), home_ / "program-output.txt");
    ASSERT_TRUE(run_->started()) << TIVORN_PROGRAM << " did not start";
    const bool shown = test::wait_until(
        [&] { return !run_->running() || desktop.find_window("Tivorn").has_value(); }, GENEROUS);
    ASSERT_TRUE(shown && run_->running())
        << "no window titled Tivorn; program output:\n" << run_->output();
  }

  // F7 remembers the pointer over the target as the fixed point; F6 then
  // starts the run there. Both reach the window in this order.
  void change_form_and_start() {
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(TARGET_X) + " " + std::to_string(TARGET_Y)));
    ASSERT_TRUE(xdotool("key F7"));
    ASSERT_TRUE(xdotool("key F6"));
  }

  TempDir home_;
  std::unique_ptr<ProgramRun> run_;
};

struct SignalCase {
  int signal_number;
  const char* name;
  bool key;  // a key outside the layout (lent keycode) rather than a button
};

class ProgramSignals : public ProgramSession, public testing::WithParamInterface<SignalCase> {};

TEST_P(ProgramSignals, EndLikeClosingTheWindowDuringAHold) {
  const SignalCase& c = GetParam();
  const auto map_before = XProbe::keyboard_map();
  XProbe target(TARGET, XProbe::Focus::leave);
  // "Ω" has no key on the server's US layout: the program lends it a keycode.
  const AppConfig config = c.key ? holding_config("key", "Ω") : holding_config("mouse", "");
  write_config(config);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_NO_FATAL_FAILURE(change_form_and_start());

  // The run holds its button or key.
  if (c.key) {
    ASSERT_TRUE(test::wait_until([&] {
      return !XProbe::held_keycodes().empty() && XProbe::keyboard_map() != map_before;
    }, GENEROUS)) << "no key held on a lent keycode";
  } else {
    ASSERT_TRUE(target.wait_until([](const auto& events) {
      for (const auto& e : events)
        if (e.kind == ProbeEvent::Kind::button_press) return true;
      return false;
    }, GENEROUS)) << "no press at the remembered point";
    ASSERT_NE(XProbe::held_buttons_mask() & Button1Mask, 0u);
  }

  ASSERT_EQ(::kill(run_->pid(), c.signal_number), 0);
  const auto status = run_->wait_exit(GENEROUS);
  ASSERT_TRUE(status.has_value()) << c.name << " did not end the program normally:\n"
                                  << run_->output();
  EXPECT_EQ(*status, 0) << run_->output();

  // The program has ended; what it did on the way out has reached the server.
  EXPECT_EQ(XProbe::held_keycodes(), std::vector<unsigned>{});
  EXPECT_EQ(XProbe::held_buttons_mask(), 0u);
  EXPECT_TRUE(XProbe::keyboard_map() == map_before) << "a lent keycode kept its mapping";
  EXPECT_EQ(home_.read("tivorn/config.json"), expected_text(with_target(config)));
  if (!c.key) {
    ASSERT_TRUE(target.settle());
    EXPECT_EQ(target.count(ProbeEvent::Kind::button_release), presses(target));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ProgramSignals,
    testing::Values(SignalCase{SIGTERM, "SIGTERM", true}, SignalCase{SIGTERM, "SIGTERM", false},
                    SignalCase{SIGINT, "SIGINT", true}, SignalCase{SIGINT, "SIGINT", false},
                    SignalCase{SIGHUP, "SIGHUP", true}, SignalCase{SIGHUP, "SIGHUP", false}),
    [](const auto& info) {
      return std::string(info.param.name) + (info.param.key ? "DuringALentKey" : "DuringAButton");
    });

// The X server goes away under a running program: one line on standard
// error, the changed form saved, a non-zero status, and no Xlib message.
TEST_F(ProgramSession, LosingTheDisplayEndsWithOneLineAndSavesTheForm) {
  test::PrivateXServer server;
  ASSERT_TRUE(server.started()) << "Xvfb did not start";
  test::ScopedEnvironment on_private_server("DISPLAY", server.display());

  AppConfig config = holding_config("mouse", "");
  config.click.hold_ms = 0;
  config.click.interval_ms = 50;
  write_config(config);
  {
    // Every client of ours on that server goes before the server does.
    XProbe target(TARGET, XProbe::Focus::leave);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(change_form_and_start());
    ASSERT_TRUE(target.wait_until([](const auto& events) {
      std::size_t n = 0;
      for (const auto& e : events) n += e.kind == ProbeEvent::Kind::button_press;
      return n >= 3;
    }, GENEROUS)) << "no clicks at the remembered point";
  }
  server.kill();

  const auto status = run_->wait_exit(GENEROUS);
  ASSERT_TRUE(status.has_value()) << "the program did not end by itself:\n" << run_->output();
  EXPECT_EQ(*status, DISPLAY_LOST_STATUS);
  EXPECT_EQ(run_->output(), "Tivorn: Die Verbindung zum X-Display \u201E" + server.display() +
                                "\u201C ist abgebrochen; die Einstellungen sind gespeichert.\n");
  EXPECT_EQ(home_.read("tivorn/config.json"), expected_text(with_target(config)));
}

// Only the window's connection is cut (as xkill does) while a key outside
// the layout is held: the server lives on, so the program lets go of the
// key and gives the lent keycode back before it ends.
TEST_F(ProgramSession, CuttingTheWindowsConnectionStillLetsGoOfEverything) {
  const auto map_before = XProbe::keyboard_map();
  const AppConfig config = holding_config("key", "Ω");
  write_config(config);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_NO_FATAL_FAILURE(change_form_and_start());
  ASSERT_TRUE(test::wait_until([&] {
    return !XProbe::held_keycodes().empty() && XProbe::keyboard_map() != map_before;
  }, GENEROUS)) << "no key held on a lent keycode";

  XDesktop desktop;
  const auto window = desktop.find_window("Tivorn");
  ASSERT_TRUE(window.has_value());
  XKillClient(desktop.display(), *window);
  XSync(desktop.display(), False);

  const auto status = run_->wait_exit(GENEROUS);
  ASSERT_TRUE(status.has_value()) << "the program did not end by itself:\n" << run_->output();
  EXPECT_EQ(*status, DISPLAY_LOST_STATUS);
  const char* display = std::getenv("DISPLAY");
  EXPECT_EQ(run_->output(), std::string("Tivorn: Die Verbindung zum X-Display \u201E") + display +
                                "\u201C ist abgebrochen; die Einstellungen sind gespeichert.\n");
  EXPECT_EQ(XProbe::held_keycodes(), std::vector<unsigned>{});
  EXPECT_TRUE(XProbe::keyboard_map() == map_before) << "a lent keycode kept its mapping";
  EXPECT_EQ(home_.read("tivorn/config.json"), expected_text(with_target(config)));
}

// Tk registers every interpreter under its name on the X server, and
// `send` lets any client run Tcl in it. The program's interpreter is in no
// registry: nobody can address it.
TEST_F(ProgramSession, NoOtherClientCanSendTclToTheProgram) {
  write_config(holding_config("mouse", ""));
  ASSERT_NO_FATAL_FAILURE(launch());
  // Another Tk application on the same server, registered as usual.
  tk::Interp other("tivorn-test");
  const auto names = other.call_list({"winfo", "interps"});
  EXPECT_EQ(names, std::vector<std::string>{"tivorn-test"}) << testing::PrintToString(names);
  EXPECT_THROW(other.call({"send", "tivorn", "set", "reached", "1"}), tk::Error);
  ASSERT_EQ(::kill(run_->pid(), SIGTERM), 0);
  EXPECT_EQ(run_->wait_exit(GENEROUS), std::optional<int>(0));
}

}  // namespace
}  // namespace tivorn
