// A recording made from xdotool input replays through the player, and an X
// client of ours receives the same buttons, positions and scroll directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <X11/X.h>

#include "event_log.h"
#include "input_backend.h"
#include "macro.h"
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

  support::XProbe probe;
  SystemInputBackend backend;
  MacroPlayer player(backend);
  ASSERT_TRUE(player.play(macro));
  ASSERT_TRUE(player.join(60.0));
  ASSERT_TRUE(probe.settle());
  const auto events = probe.events();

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

}  // namespace
}  // namespace tivorn
