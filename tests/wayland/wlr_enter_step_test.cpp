// When the wlroots back end steps one pixel aside and back before a click,
// from what X's pointer showed: scripted reads and moves, no compositor.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input/pointer_guess.h"
#include "input/wlroots/wlr_enter_step.h"

namespace tivorn::input::wlr {
namespace {

using Point = EnterStep::Point;

// One happening: X's pointer read (x set), or a move to `to` with the step
// it should take.
struct Happening {
  std::optional<SeenPointer> x;
  Point to{};
  bool step = false;
  bool is_read = false;
};
// X sees the pointer at x (over an X window), or saw it there last.
Happening seen(Point x) { return {SeenPointer{x, true}, {}, false, true}; }
Happening unseen(Point last) { return {SeenPointer{last, false}, {}, false, true}; }
Happening no_x() { return {std::nullopt, {}, false, true}; }
Happening move(Point to, bool step) { return {std::nullopt, to, step, false}; }

const Point NATIVE{1100, 200}, OTHER_NATIVE{1000, 100}, X_WINDOW{250, 200}, X_EDGE{399, 200},
    X_ELSEWHERE{300, 150};

TEST(WlrEnterStep, StepsOnlyWhereThePointerMayEnterAnXWindow) {
  struct Case {
    const char* what;
    std::vector<Happening> happenings;
  };
  const std::vector<Case> cases = {
      {"a run on a native window: X does not see the pointer there, so only the first move steps",
       {seen(X_EDGE), move(NATIVE, true), unseen(X_EDGE), move(NATIVE, false), unseen(X_EDGE),
        move(NATIVE, false)}},
      {"a run on an X window: X sees it there, so only the first move steps",
       {unseen(X_EDGE), move(X_WINDOW, true), seen(X_WINDOW), move(X_WINDOW, false), seen(X_WINDOW),
        move(X_WINDOW, false)}},
      {"the user took the pointer out of the X window: the next move steps",
       {unseen(X_EDGE), move(X_WINDOW, true), seen(X_WINDOW), move(X_WINDOW, false), unseen(X_EDGE),
        move(X_WINDOW, true), seen(X_WINDOW), move(X_WINDOW, false)}},
      {"back from a native window to the X window: steps",
       {unseen(X_EDGE), move(X_WINDOW, true), seen(X_WINDOW), move(NATIVE, true), unseen(X_WINDOW),
        move(X_WINDOW, true), seen(X_WINDOW), move(X_WINDOW, false)}},
      {"a new target is not known yet, whatever the last one was",
       {seen(X_EDGE), move(NATIVE, true), unseen(X_EDGE), move(NATIVE, false), unseen(X_EDGE),
        move(OTHER_NATIVE, true), unseen(X_EDGE), move(OTHER_NATIVE, false)}},
      {"the user moved over X windows meanwhile: a native target stays native",
       {seen(X_EDGE), move(NATIVE, true), unseen(X_EDGE), move(NATIVE, false), seen(X_ELSEWHERE),
        move(NATIVE, false)}},
      {"X saw the pointer at the target only before the move went elsewhere: steps",
       {seen(X_WINDOW), move(X_WINDOW, true), seen(X_WINDOW), move(NATIVE, true), move(X_WINDOW, true)}},
      {"no read since the last move (fail-safe off): X's view is unknown, so it steps",
       {unseen(X_EDGE), move(X_WINDOW, true), seen(X_WINDOW), move(X_WINDOW, false), move(X_WINDOW, true),
        move(X_WINDOW, true)}},
      {"without X nothing is known: every move steps",
       {no_x(), move(NATIVE, true), no_x(), move(NATIVE, true), no_x(), move(X_WINDOW, true)}},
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

// After a move to a native window X no longer sees the pointer, at the
// point where it saw it last: what PointerGuess compares with.
TEST(WlrEnterStep, SaysWhatXShowsAfterAMoveToANativeWindow) {
  EnterStep enter;
  EXPECT_FALSE(enter.has_read());
  enter.x_read(std::nullopt);
  EXPECT_FALSE(enter.has_read());
  enter.moving_to(NATIVE);
  EXPECT_EQ(enter.x_after_move(), std::nullopt);
  enter.x_read(SeenPointer{X_EDGE, true});
  EXPECT_TRUE(enter.has_read());
  EXPECT_EQ(enter.x_after_move(), std::nullopt);  // the read came after the move
  enter.moving_to(X_WINDOW);
  EXPECT_EQ(enter.x_after_move(), (SeenPointer{X_EDGE, false}));
}

}  // namespace
}  // namespace tivorn::input::wlr
