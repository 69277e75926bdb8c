// Where the pointer is, as far as a Wayland back end can tell. The X server
// of XWayland sees the pointer only over X windows, and the compositor tells
// ordinary programs nothing. So after a move of the back end's own the
// pointer is taken to be where it was put, for as long as X's pointer stays
// where it was right after that move (the move went to a native window, or
// to an X window where both agree); once X's pointer moves, X knows better,
// and where X does not see the pointer either, nobody knows.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "input/facility.h"

namespace tivorn::input {

// The failure for a position nobody knows; `x_asked` tells whether X was
// there to ask (and did not see the pointer).
inline PositionUnknown position_unknown(bool x_asked) {
  return PositionUnknown(x_asked ? "Die Mausposition ist unbekannt (die Maus ist über keinem X11-Fenster)."
                                 : "Die Mausposition ist unbekannt.");
}

// X's pointer as one query shows it: `known` is false where X does not see
// the pointer (XWayland over a native window), and `point` is then where X
// saw it last.
struct SeenPointer {
  std::pair<double, double> point;
  bool known = true;
  bool operator==(const SeenPointer&) const = default;
};

class PointerGuess {
 public:
  using Point = std::pair<double, double>;

  // After the back end's own move to `target`; `x_after` is X's pointer
  // read right after it (none without X).
  void moved(Point target, std::optional<SeenPointer> x_after) {
    std::lock_guard lock(mutex_);
    moved_to_ = target;
    x_after_move_ = x_after;
  }

  // The best guess, given X's pointer now (none without X); none when
  // neither X nor a move of the back end's own knows where the pointer is.
  // X's pointer counts as moved also when it left X's windows in one jump
  // (another device put it onto a native window).
  std::optional<Point> position(std::optional<SeenPointer> x_now) const {
    std::lock_guard lock(mutex_);
    if (moved_to_ && (!x_now || x_now == x_after_move_)) return moved_to_;
    if (x_now && x_now->known) return x_now->point;
    return std::nullopt;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Point> moved_to_;
  std::optional<SeenPointer> x_after_move_;
};

}  // namespace tivorn::input
