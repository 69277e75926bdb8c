// When a move of the wlroots back end needs the step of one pixel away and
// back. XWayland drops a click that comes right after the pointer entered
// an X window from a native Wayland window; a step first makes it arrive.
// The step costs the compositor two more motions for every click, so it is
// made only where such an entry may happen: not when the last move went to
// the same target and X has seen the pointer there since (it is still
// inside that X window), and not for a target that X did not follow to (it
// lies over a native window, where no X window is entered).
//
// What it knows of X comes from the back end's reads of X's pointer, which
// over native windows stays where it left the last X window. No read is
// made for it: the fail-safe reads the pointer before every click of a run,
// and the window's display of the pointer while it is shown. Without such
// reads it steps, as it must when it cannot tell.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace tivorn::input::wlr {

class EnterStep {
 public:
  using Point = std::pair<double, double>;

  // X's pointer as just read; nothing when there is no X or the read failed,
  // which tells nothing.
  void x_read(std::optional<Point> x) {
    std::lock_guard lock(mutex_);
    if (!x) return;
    if (target_) {
      if (*x == *target_) native_ = false;
      // X stayed where it was when the pointer went to the target.
      else if (!read_since_move_ && x_at_move_ && *x == *x_at_move_) native_ = true;
    }
    last_x_ = x;
    read_since_move_ = true;
  }

  // Whether any read of X has come yet.
  bool has_read() const {
    std::lock_guard lock(mutex_);
    return last_x_.has_value();
  }

  // Called for a move to target, before it is sent: whether to step. Notes
  // the move.
  bool moving_to(Point target) {
    std::lock_guard lock(mutex_);
    const bool again = target == target_;
    if (!again) native_ = false;  // a new target: nothing known of it
    // X keeps showing the last point it saw also after the pointer left for
    // a native window, so X showing the target proves nothing unless the
    // last move went there too.
    const bool inside = again && read_since_move_ && last_x_ == target;
    const bool step = !native_ && !inside;
    target_ = target;
    x_at_move_ = last_x_;
    read_since_move_ = false;
    return step;
  }

  // X's pointer as last read before the latest move: where X's pointer
  // stays if that move went to a native window (nothing before any read).
  std::optional<Point> x_at_move() const {
    std::lock_guard lock(mutex_);
    return x_at_move_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Point> last_x_;
  bool read_since_move_ = false;
  std::optional<Point> target_;
  std::optional<Point> x_at_move_;
  bool native_ = false;  // the target is known to lie over a native window
};

}  // namespace tivorn::input::wlr
