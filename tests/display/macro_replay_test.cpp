// A recording made from xdotool input replays through the player, and an X
// client of ours receives the same buttons, positions and scroll directions,
// and with keys the same keys, modifiers and click in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "event_log.h"
#include "input_backend.h"
#include "macro.h"
#include "recording_marks.h"
#include "xdotool.h"
#include "xprobe.h"

namespace tivorn {
namespace {

using support::ProbeEvent;
using test::xdotool;

std::vector<std::string> without_moves(const Macro& macro) {
  std::vector<std::string> out;
  for (const auto& e : macro.events()) {
    if (e.kind == "move") continue;
    std::string line = e.kind + " " + std::to_string(e.x) + " " + std::to_string(e.y);
    line += e.kind == "scroll" ? " " + std::to_string(e.dx) + " " + std::to_string(e.dy)
                               : " " + e.button;
    out.push_back(line);
  }
  return out;
}

// What a fresh client sees of a playback of the macro.
std::vector<ProbeEvent> replayed(const Macro& macro) {
  support::XProbe probe;
  SystemInputBackend backend;
  MacroPlayer player(backend);
  EXPECT_TRUE(player.play(macro));
  EXPECT_TRUE(player.join(60.0));
  EXPECT_TRUE(probe.settle());
  return probe.events();
}

TEST(MacroReplay, ARecordedClickDragAndScrollReplayAsThemselves) {
  // The last xdotool click lands in a corner that the recorder ignores; when
  // the recorder asks about it, everything before it has been recorded.
  std::mutex mutex;
  std::condition_variable changed;
  bool end_mark = false;
  MacroRecorder recorder([&](int x, int y) {
    if (x >= 5 || y >= 5) return false;
    {
      std::lock_guard lock(mutex);
      end_mark = true;
    }
    changed.notify_all();
    return true;
  });
  recorder.start();
  EXPECT_TRUE(xdotool("mousemove 100 100 click 1"));
  EXPECT_TRUE(xdotool("mousemove 200 200 mousedown 1 sleep 0.05 mousemove 250 220 sleep 0.05 "
                      "mousemove 300 240 sleep 0.05 mouseup 1"));
  EXPECT_TRUE(xdotool("mousemove 400 300 click 4 click 5 click 7 click 6"));
  EXPECT_TRUE(xdotool("mousemove 500 100 click 3"));
  EXPECT_TRUE(xdotool("mousemove 2 2 click 1"));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, test::GENEROUS, [&] { return end_mark; }));
  }
  const Macro macro = recorder.stop();

  EXPECT_EQ(without_moves(macro),
            (std::vector<std::string>{"press 100 100 left", "release 100 100 left",
                                      "press 200 200 left", "release 300 240 left",
                                      "scroll 400 300 0 1", "scroll 400 300 0 -1",
                                      "scroll 400 300 1 0", "scroll 400 300 -1 0",
                                      "press 500 100 right", "release 500 100 right"}));
  std::vector<std::pair<int, int>> drag;
  for (const auto& e : macro.events())
    if (e.kind == "move") drag.emplace_back(e.x, e.y);
  ASSERT_FALSE(drag.empty());
  EXPECT_EQ(drag.back(), std::make_pair(300, 240));

  const auto events = replayed(macro);

  EXPECT_EQ(support::button_lines(events),
            (std::vector<std::string>{"down 1 100 100", "up 1 100 100", "down 1 200 200",
                                      "up 1 300 240", "down 4 400 300", "up 4 400 300",
                                      "down 5 400 300", "up 5 400 300", "down 7 400 300",
                                      "up 7 400 300", "down 6 400 300", "up 6 400 300",
                                      "down 3 500 100", "up 3 500 100"}));
  // The drag's moves arrive with the left button held.
  for (const auto& [x, y] : drag) {
    const bool seen = std::any_of(events.begin(), events.end(), [&](const ProbeEvent& e) {
      return e.kind == ProbeEvent::Kind::motion && e.x == x && e.y == y && (e.state & Button1Mask);
    });
    EXPECT_TRUE(seen) << "drag move to " << x << "," << y;
  }
}

// The keys the probe saw go down, each as its keysym with the modifiers
// that were held ("H shift", "a ctrl"), and its clicks as "click".
std::vector<std::string> key_presses(const std::vector<ProbeEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    if (e.kind == ProbeEvent::Kind::button_press) out.push_back("click");
    if (e.kind != ProbeEvent::Kind::key_press) continue;
    std::string line = XKeysymToString(e.keysym) ? XKeysymToString(e.keysym) : "?";
    if (e.state & ShiftMask) line += " shift";
    if (e.state & ControlMask) line += " ctrl";
    out.push_back(line);
  }
  return out;
}

// Server time of the first press of a keysym, in milliseconds.
unsigned long time_of(const std::vector<ProbeEvent>& events, unsigned long keysym) {
  for (const auto& e : events)
    if (e.kind == ProbeEvent::Kind::key_press && e.keysym == keysym) return e.server_time;
  return 0;
}

TEST(MacroReplay, RecordedKeysReplayWithTheirModifiersAroundAClick) {
  if (std::system("setxkbmap -layout de >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setxkbmap";
  struct Layout {
    ~Layout() { std::system("setxkbmap -layout us >/dev/null 2>&1"); }
  } us_again;

  // F12 ends the keys, a click in the corner the clicks.
  test::RecordingMarks marks(11);
  MacroRecorder recorder(marks.ignore(), nullptr, marks.keys({"f9", "ctrl+f10"}));
  {
    support::XProbe typed_into;
    recorder.start();
    // h, a capital H, ä, € (AltGr+e), an underscore (Shift and the minus
    // key), Enter, the hotkey F9, a Ctrl+A with the hotkey Ctrl+F10 inside
    // it, then a click and the end marks.
    EXPECT_TRUE(xdotool("key --clearmodifiers h shift+h adiaeresis sleep 0.3 key ISO_Level3_Shift+e "
                        "shift+minus Return F9 keydown ctrl key F10 a keyup ctrl sleep 0.3"));
    EXPECT_TRUE(xdotool("mousemove 200 150 click 1 sleep 0.1 key F12 mousemove 2 2 click 1"));
    ASSERT_TRUE(marks.wait());
  }
  const Macro macro = recorder.stop();
  EXPECT_EQ(test::recorded_lines(macro), (std::vector<std::string>{
                          "down h", "up h", "down shift_l", "down h", "up shift_l", "up h",
                          "down \u00e4", "up \u00e4", "down alt_gr", "down e", "up alt_gr", "up e",
                          "down shift_l", "down -", "up shift_l", "up -", "down enter", "up enter",
                          "down ctrl_l", "down a", "up a", "up ctrl_l", "press", "release"}));
  EXPECT_EQ(macro.key_count(), 11);
  EXPECT_EQ(recorder.skipped_keys(), 0);

  const auto events = replayed(macro);
  EXPECT_EQ(key_presses(events),
            (std::vector<std::string>{"h", "Shift_L", "H shift", "adiaeresis", "ISO_Level3_Shift",
                                      "EuroSign", "Shift_L", "underscore shift", "Return",
                                      "Control_L", "a ctrl", "click"}));
  EXPECT_EQ(support::button_lines(events), (std::vector<std::string>{"down 1 200 150", "up 1 200 150"}));
  // The pause after ä is kept: at least most of it, and not many times it.
  const unsigned long gap = time_of(events, XK_ISO_Level3_Shift) - time_of(events, XK_adiaeresis);
  EXPECT_GE(gap, 250u);
  EXPECT_LE(gap, 3000u);
  // Nothing stays held.
  EXPECT_TRUE(support::XProbe::held_keycodes().empty());
}

}  // namespace
}  // namespace tivorn
