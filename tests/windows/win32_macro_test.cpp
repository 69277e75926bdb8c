// A recording with keys under Wine: keys and a click typed by xdotool (input
// from the X server, as a real keyboard and mouse would send it) reach the
// recorder through the low-level hooks, and its replay through SendInput
// types the same characters with the same modifiers into a fresh window.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "input_backend.h"
#include "macro.h"
#include "recording_marks.h"
#include "win_probe.h"
#include "win_tools.h"

namespace tivorn {
namespace {

using wintest::ProbeEvent;
using wintest::WinProbe;
using wintest::xdotool;

TEST(Win32Macro, RecordedKeysReplayWithTheirModifiersAroundAClick) {
  if (!wintest::xdotool_available()) GTEST_SKIP() << "no xdotool (not under Wine)";
  const auto screen = wintest::main_screen();
  const WinProbe::Area whole{0, 0, screen.width, screen.height};

  // F12 ends the keys, a click in the corner the clicks.
  test::RecordingMarks marks(8);
  MacroRecorder recorder(marks.ignore(), nullptr, marks.keys({"f9"}));
  {
    WinProbe typed_into(whole);
    ASSERT_TRUE(xdotool("mousemove 640 500"));
    typed_into.take_focus();
    ASSERT_TRUE(typed_into.settle());
    recorder.start();
    // First the hotkey F9, which is not recorded: under Wine the first keys
    // after a hook is set come late (a release after the later click), as
    // the listener test saw. Then h, a capital H, an underscore (Shift and
    // the minus key), Enter, F9 again, a Ctrl+A, a click and the end marks.
    EXPECT_TRUE(xdotool("key F9 sleep 0.5"));
    EXPECT_TRUE(xdotool("key --clearmodifiers h shift+h shift+minus Return F9 keydown ctrl key a "
                        "keyup ctrl sleep 0.3"));
    EXPECT_TRUE(xdotool("mousemove 200 150 click 1 sleep 0.1 key F12 mousemove 2 2 click 1"));
    ASSERT_TRUE(marks.wait());
  }
  const Macro macro = recorder.stop();
  EXPECT_EQ(test::recorded_lines(macro), (std::vector<std::string>{
                          "down h", "up h", "down shift_l", "down h", "up shift_l", "up h",
                          "down shift_l", "down -", "up shift_l", "up -", "down enter", "up enter",
                          "down ctrl_l", "down a", "up a", "up ctrl_l", "press", "release"}));

  WinProbe probe(whole);
  probe.take_focus();
  ASSERT_TRUE(probe.settle());
  SystemInputBackend backend;
  MacroPlayer player(backend);
  ASSERT_TRUE(player.play(macro));
  ASSERT_TRUE(player.join(60.0));
  ASSERT_TRUE(probe.settle());
  std::vector<std::string> seen;
  for (const ProbeEvent& e :
       probe.events_of({ProbeEvent::Kind::character, ProbeEvent::Kind::button_down})) {
    seen.push_back(e.kind == ProbeEvent::Kind::button_down ? "click" : wintest::describe(e));
  }
  // Ctrl+A types the control character 1.
  EXPECT_EQ(seen, (std::vector<std::string>{"char h", "char H", "char _", "char \r", "char \x01",
                                            "click"}));
  EXPECT_EQ(WinProbe::held_keys(), std::vector<unsigned>{});
  EXPECT_EQ(WinProbe::held_buttons(), std::vector<unsigned>{});
}

}  // namespace
}  // namespace tivorn
