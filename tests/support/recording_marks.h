// The end of what a test typed and clicked for a recording. The recorder's
// listeners report on threads of their own, so the test ends its keys with
// one more press, of which the recording is told that it goes to its own
// window (the focus question comes for every press it would record), and
// its clicks with one in the top-left corner, which the recording ignores;
// it has everything once both marks have come.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "event_log.h"
#include "macro.h"

namespace tivorn::test {

class RecordingMarks {
 public:
  // The mark is the press after `presses` presses the recording would keep.
  explicit RecordingMarks(int presses) : presses_(presses) {}

  KeyRecording keys(std::set<std::string> hotkeys) {
    KeyRecording keys;
    keys.hotkeys = std::move(hotkeys);
    keys.own_window_focused = [this] {
      std::lock_guard lock(mutex_);
      if (seen_++ < presses_) return false;
      keys_done_ = true;
      changed_.notify_all();
      return true;
    };
    return keys;
  }

  // Ignores the corner (x and y below 5), where the last click goes.
  std::function<bool(int, int)> ignore() {
    return [this](int x, int y) {
      if (x >= 5 || y >= 5) return false;
      std::lock_guard lock(mutex_);
      clicks_done_ = true;
      changed_.notify_all();
      return true;
    };
  }

  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, GENEROUS, [this] { return keys_done_ && clicks_done_; });
  }

 private:
  const int presses_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int seen_ = 0;
  bool keys_done_ = false;
  bool clicks_done_ = false;
};

// "down shift_l" for the key events of a macro and the kind for its clicks
// and scroll steps; moves left out.
inline std::vector<std::string> recorded_lines(const Macro& macro) {
  std::vector<std::string> out;
  for (const auto& e : macro.events()) {
    if (is_key_event(e)) {
      out.push_back(e.kind.substr(4) + " " + e.key);
    } else if (e.kind != "move") {
      out.push_back(e.kind);
    }
  }
  return out;
}

}  // namespace tivorn::test
