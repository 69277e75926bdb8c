// Where the pointer is, as far as a Wayland back end can tell. The X server
// of XWayland sees the pointer only over X windows, and the compositor tells
// ordinary programs nothing. So after a move of the back end's own the
// pointer is taken to be where it was put, for as long as X's pointer stays
// where it was right after that move (the move went to a native window, or
// to an X window where both agree); once X's pointer moves, X knows better.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace tivorn::input {

class PointerGuess {
 public:
  using Point = std::pair<double, double>;

  // After the back end's own move to `target`; `x_after` is X's pointer
  // read right after it (none without X).
  void moved(Point target, std::optional<Point> x_after) {
    std::lock_guard lock(mutex_);
    moved_to_ = target;
    x_after_move_ = x_after;
  }

  // The best guess, given X's pointer now (none without X); none when
  // neither X nor a move of the back end's own knows anything.
  std::optional<Point> position(std::optional<Point> x_now) const {
    std::lock_guard lock(mutex_);
    if (moved_to_ && (!x_now || x_now == x_after_move_)) return moved_to_;
    return x_now;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Point> moved_to_;
  std::optional<Point> x_after_move_;
};

}  // namespace tivorn::input
