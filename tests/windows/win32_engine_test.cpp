// The click engine on the Windows input facility, against a window of ours:
// a run stopped while it holds its button or key lets go of it. Windows
// keeps injected input held after a program has gone, so this matters more
// here than under X. Built only inside the whole project (it needs the
// engine, not only the facility).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <map>
#include <string>

#include "click_engine.h"
#include "input/facility.h"
#include "input_backend.h"
#include "win_probe.h"
#include "win_tools.h"

namespace tivorn {
namespace {

using wintest::ProbeEvent;
using wintest::WinProbe;
using Kind = ProbeEvent::Kind;

// Presses minus releases per key and button, as the window saw them (the
// system's own idea of held keys is no witness under Wine, which sets it
// back to the X server's keyboard whenever X reports the keymap).
std::map<std::string, int> balance(const std::vector<ProbeEvent>& events) {
  std::map<std::string, int> held;
  for (const auto& e : events) {
    const bool key = e.kind == Kind::key_down || e.kind == Kind::key_up;
    const bool down = e.kind == Kind::key_down || e.kind == Kind::button_down;
    held[key ? "key " + std::to_string(e.vk) : "button " + std::to_string(e.button)] += down ? 1 : -1;
  }
  return held;
}

TEST(Win32Engine, AStopDuringTheHoldLetsGoAtOnce) {
  const auto screen = wintest::main_screen();
  WinProbe probe({0, 0, screen.width, screen.height});
  SystemInputBackend backend(input::system_facility());
  const struct {
    const char* action;
    const char* button;
    std::string held;  // what the window sees pressed
  } cases[] = {{"mouse", "left", "button 1"}, {"mouse", "right", "button 3"}, {"key", "left", "key 65"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    probe.take_focus();
    ASSERT_TRUE(probe.settle());
    probe.clear();

    ClickSettings settings;
    settings.action = c.action;
    settings.button = c.button;
    settings.key = "a";
    settings.hold_ms = 600'000;  // far longer than any machine needs to stop it
    settings.position_mode = "fixed";
    settings.fixed_x = screen.width / 2;
    settings.fixed_y = screen.height / 2;
    settings.repeat_mode = "count";
    settings.repeat_count = 1;
    ClickEngine engine(backend);
    engine.start(settings);
    const Kind down = c.held.rfind("key", 0) == 0 ? Kind::key_down : Kind::button_down;
    ASSERT_TRUE(probe.wait_until([&](const std::vector<ProbeEvent>& events) {
      for (const auto& e : events)
        if (e.kind == down) return true;
      return false;
    })) << "the hold never began";

    engine.stop();
    ASSERT_TRUE(engine.join(60.0)) << "the run did not end on stop";
    ASSERT_TRUE(probe.settle());
    const auto held = balance(probe.events_of({Kind::key_down, Kind::key_up, Kind::button_down, Kind::button_up}));
    EXPECT_EQ(held, (std::map<std::string, int>{{c.held, 0}}));
  }
}

}  // namespace
}  // namespace tivorn
