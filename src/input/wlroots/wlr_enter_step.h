// When a move of the wlroots back end needs the step of one pixel away and
// back. XWayland drops a click that comes right after the pointer entered
// an X window from a native Wayland window; a step first makes it arrive.
// The step costs the compositor two more motions for every click, so it is
// made only where such an entry may happen: not when the last move went to
// the same target and X has seen the pointer there since (it is still
// inside that X window), and not for a target where X did not see the
// pointer after a move there (it lies over a native window, where no X
// window is entered).
//
// What it knows of X comes from the back end's reads of X's pointer. No
// read is made for it: the fail-safe reads the pointer before every click
// of a run, and the window's display of the pointer while it is shown.
// Without such reads it steps, as it must when it cannot tell.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "input/pointer_guess.h"

namespace tivorn::input::wlr {

class EnterStep {
 public:
  using Point = std::pair<double, double>;

  // X's pointer as just read; nothing when there is no X or the read
  // failed, which tells nothing.
  void x_read(std::optional<SeenPointer> x) {
    std::lock_guard lock(mutex_);
    if (!x) return;
    if (target_ && x->known && x->point == *target_) {
      native_ = false;
      target_seen_ = true;
    } else if (target_ && !x->known && !read_since_move_ && !target_seen_) {
      // The first read after the move: X does not see the pointer where it
      // went. (Once X has seen it there, a read that does not see it means
      // that the pointer was taken away.)
      native_ = true;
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
    if (!again) native_ = target_seen_ = false;  // a new target: nothing known of it
    const bool inside = again && read_since_move_ && last_x_ && last_x_->known && last_x_->point == target;
    const bool step = !native_ && !inside;
    target_ = target;
    x_at_move_ = last_x_;
    read_since_move_ = false;
    return step;
  }

  // X's pointer as it stays after the latest move if that move went to a
  // native window: X no longer sees it, at the point where it saw it last
  // (nothing before any read). After a move to an X window X sees the
  // pointer at the target, which tells the same by itself.
  std::optional<SeenPointer> x_after_move() const {
    std::lock_guard lock(mutex_);
    if (!x_at_move_) return std::nullopt;
    return SeenPointer{x_at_move_->point, false};
  }

 private:
  mutable std::mutex mutex_;
  std::optional<SeenPointer> last_x_;
  bool read_since_move_ = false;
  std::optional<Point> target_;
  std::optional<SeenPointer> x_at_move_;
  bool native_ = false;       // the target is known to lie over a native window
  bool target_seen_ = false;  // X has seen the pointer at the target
};

}  // namespace tivorn::input::wlr
