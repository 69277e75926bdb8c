// Helpers shared by the listener, hotkey and macro display tests: driving
// the display with xdotool and waiting for what listener threads report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tivorn::test {

inline constexpr auto GENEROUS = std::chrono::seconds(20);

// Runs xdotool with the given arguments; its events have been handed to
// the server when it returns.
inline void xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Lines reported by listener threads, in arrival order.
class EventLog {
 public:
  void add(std::string line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    }
    changed_.notify_all();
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

// Polls a condition that no listener announces (a process or thread that
// goes away), up to a generous deadline.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = GENEROUS) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace tivorn::test
