// Lines reported by listener threads (combos, recorded events, …), in
// arrival order, and waiting until an expected one has come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tivorn::test {

// How long a listener may take to report what the server has sent it.
inline constexpr auto GENEROUS = std::chrono::seconds(20);

class EventLog {
 public:
  void add(std::string line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    }
    changed_.notify_all();
  }
  // A callback for the listener under test that adds what it reports.
  std::function<void(const std::string&)> adder() {
    return [this](const std::string& line) { add(line); };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  // Waits until some line equals `line`.
  bool wait_for(const std::string& line, std::chrono::milliseconds timeout = GENEROUS) const {
    return wait_until([&](const std::vector<std::string>& lines) {
      for (const auto& l : lines)
        if (l == line) return true;
      return false;
    }, timeout);
  }
  // Waits until at least `count` lines have come.
  bool wait_for_count(std::size_t count, std::chrono::milliseconds timeout = GENEROUS) const {
    return wait_until([&](const std::vector<std::string>& lines) { return lines.size() >= count; }, timeout);
  }
  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                  std::chrono::milliseconds timeout = GENEROUS) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(lines_); });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace tivorn::test
