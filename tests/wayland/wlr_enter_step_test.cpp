// When the wlroots back end steps one pixel aside and back before a click,
// from what X's pointer showed: scripted reads and moves, no compositor.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input/wlr_enter_step.h"

namespace tivorn::input::wlr {
namespace {

using Point = EnterStep::Point;

// One happening: X's pointer read (x set), or a move to `to` with the step
// it should take.
struct Happening {
  std::optional<Point> x;
  Point to{};
  bool step = false;
  bool is_read = false;
};
Happening read(Point x) { return {x, {}, false, true}; }
Happening read_nothing() { return {std::nullopt, {}, false, true}; }
Happening move(Point to, bool step) { return {std::nullopt, to, step, false}; }

const Point NATIVE{1100, 200}, OTHER_NATIVE{1000, 100}, X_WINDOW{250, 200}, X_EDGE{399, 200},
    X_ELSEWHERE{300, 150};

TEST(WlrEnterStep, StepsOnlyWhereThePointerMayEnterAnXWindow) {
  struct Case {
    const char* what;
    std::vector<Happening> happenings;
  };
  const std::vector<Case> cases = {
      {"a run on a native window: X stays put, so only the first move steps",
       {read(X_EDGE), move(NATIVE, true), read(X_EDGE), move(NATIVE, false), read(X_EDGE),
        move(NATIVE, false)}},
      {"a run on an X window: X follows, so only the first move steps",
       {read(X_EDGE), move(X_WINDOW, true), read(X_WINDOW), move(X_WINDOW, false), read(X_WINDOW),
        move(X_WINDOW, false)}},
      {"the user took the pointer out of the X window: the next move steps",
       {read(X_EDGE), move(X_WINDOW, true), read(X_WINDOW), move(X_WINDOW, false), read(X_EDGE),
        move(X_WINDOW, true), read(X_WINDOW), move(X_WINDOW, false)}},
      {"back from a native window to the X point that X still shows: steps",
       {read(X_EDGE), move(X_WINDOW, true), read(X_WINDOW), move(NATIVE, true), read(X_WINDOW),
        move(X_WINDOW, true), read(X_WINDOW), move(X_WINDOW, false)}},
      {"a new target is not known yet, whatever the last one was",
       {read(X_EDGE), move(NATIVE, true), read(X_EDGE), move(NATIVE, false), read(X_EDGE),
        move(OTHER_NATIVE, true), read(X_EDGE), move(OTHER_NATIVE, false)}},
      {"the user moved over X windows meanwhile: a native target stays native",
       {read(X_EDGE), move(NATIVE, true), read(X_EDGE), move(NATIVE, false), read(X_ELSEWHERE),
        move(NATIVE, false)}},
      {"no read since the last move (fail-safe off): X's view is unknown, so it steps",
       {read(X_EDGE), move(X_WINDOW, true), read(X_WINDOW), move(X_WINDOW, false), move(X_WINDOW, true),
        move(X_WINDOW, true)}},
      {"without X nothing is known: every move steps",
       {read_nothing(), move(NATIVE, true), read_nothing(), move(NATIVE, true), read_nothing(),
        move(X_WINDOW, true)}},
  };
  for (const Case& c : cases) {
    EnterStep enter;
    int index = 0;
    for (const Happening& h : c.happenings) {
      if (h.is_read) {
        enter.x_read(h.x);
      } else {
        EXPECT_EQ(enter.moving_to(h.to), h.step) << c.what << ", happening " << index;
      }
      ++index;
    }
  }
}

TEST(WlrEnterStep, KnowsWhereXsPointerWasBeforeTheLatestMove) {
  EnterStep enter;
  EXPECT_FALSE(enter.has_read());
  enter.x_read(std::nullopt);
  EXPECT_FALSE(enter.has_read());
  enter.moving_to(NATIVE);
  EXPECT_EQ(enter.x_at_move(), std::nullopt);
  enter.x_read(X_EDGE);
  EXPECT_TRUE(enter.has_read());
  EXPECT_EQ(enter.x_at_move(), std::nullopt);  // read after the move
  enter.moving_to(X_WINDOW);
  EXPECT_EQ(enter.x_at_move(), X_EDGE);
}

}  // namespace
}  // namespace tivorn::input::wlr
