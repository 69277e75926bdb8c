// Whose window a click on the Mac lands on: the front-most window of the
// simulated window list that holds the point, and a recording on the
// Quartz facility that leaves out only the clicks on this process's windows,
// also where another program's window lies over one of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "input/quartz/quartz_facility.h"
#include "input/quartz/quartz_windows.h"
#include "macro.h"
#include "polling.h"
#include "quartz_sim.h"

namespace tivorn {

// Readable failures for lists of events.
void PrintTo(const MacroEvent& e, std::ostream* out) {
  *out << e.kind << " " << e.button << " (" << e.x << ", " << e.y << ") d=" << e.dx << "," << e.dy;
}

namespace {

namespace sim = quartz_sim;

const pid_t OURS = ::getpid();
const pid_t OTHER = OURS + 1;

// Ours at (100, 100) 600×400; another program's window over its right half
// and beyond; on the display at the left, another of ours.
std::vector<sim::Window> covered_layout() {
  return {{OTHER, {{400, 150}, {500, 300}}},
          {OURS, {{100, 100}, {600, 400}}},
          {OURS, {{-1000, -200}, {300, 200}}}};
}

TEST(MacosOwnWindow, TheFrontMostWindowAtThePointDecides) {
  sim::reset();
  sim::set_windows(covered_layout());
  struct Case {
    double x, y;
    bool ours;
  };
  const Case cases[] = {
      {100, 100, true},    // our top-left corner
      {399, 300, true},    // just left of the window over ours
      {400, 300, false},   // on it
      {650, 200, false},   // on it, where ours lies below
      {650, 120, true},    // above it, on ours
      {699, 499, true},    // our last pixel
      {700, 300, false},   // one beyond our right edge, on the other window
      {300, 500, false},   // one below our bottom edge: no window
      {-999.5, -150, true},  // on the display at the left
      {2000, 50, false},   // off every window
  };
  for (const Case& c : cases) EXPECT_EQ(input::quartz::own_window_at(c.x, c.y), c.ours) << c.x << ", " << c.y;

  sim::set_windows({});
  EXPECT_FALSE(input::quartz::own_window_at(150, 150));
  sim::set_windows(covered_layout());
  sim::without_window_server();
  EXPECT_FALSE(input::quartz::own_window_at(150, 150));
  sim::reset();
}

MacroEvent event(const char* kind, int x, int y, const char* button = "left", int dy = 0) {
  MacroEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  e.dy = dy;
  return e;
}

TEST(MacosOwnWindow, ARecordingKeepsTheClicksOnAnotherProgramsWindowOverOurs) {
  sim::reset();
  sim::set_windows(covered_layout());
  // A scroll at (7, 7) marks the end: the listener's thread handles events
  // in order, so everything before it has been recorded once it is asked
  // about that point.
  std::atomic<bool> end_seen{false};
  MacroRecorder recorder(
      [&](int x, int y) {
        if (x == 7 && y == 7) {
          end_seen = true;
          return true;
        }
        return input::quartz::own_window_at(x, y);
      },
      std::make_shared<input::quartz::QuartzFacility>());
  recorder.start();
  ASSERT_TRUE(sim::wait_for_taps(1));
  for (const auto& [x, y] : {std::pair{200, 200}, {650, 200}, {650, 120}, {800, 400}}) {
    sim::inject_click(x, y, 0, true);
    sim::inject_click(x, y, 0, false);
  }
  sim::inject_scroll(200, 200, 1, 0);
  sim::inject_scroll(650, 200, 1, 0);
  // A drag that starts on the other window is recorded also where it
  // crosses ours; a press on ours is left out with its release, wherever
  // that comes.
  sim::inject_click(500, 300, 0, true);
  sim::inject_move(300, 300);
  sim::inject_click(300, 300, 0, false);
  sim::inject_click(300, 300, 1, true);
  sim::inject_click(800, 300, 1, false);
  sim::inject_scroll(7, 7, 1, 0);
  ASSERT_TRUE(test::wait_until([&] { return end_seen.load(); }));

  std::vector<MacroEvent> got = recorder.stop().events();
  for (MacroEvent& e : got) e.delay = 0.0;
  const std::vector<MacroEvent> expected = {
      event("press", 650, 200),   event("release", 650, 200), event("press", 800, 400),
      event("release", 800, 400), event("scroll", 650, 200, "left", 1), event("press", 500, 300),
      event("move", 300, 300),    event("release", 300, 300)};
  EXPECT_EQ(got, expected);
  sim::reset();
}

}  // namespace
}  // namespace tivorn
