// The Wayland probe window (wayland_probe) as a child process whose lines
// are collected on a thread of their own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tivorn::test {

class ProbeProcess {
 public:
  // Starts WAYLAND_PROBE_PROGRAM with this app id on $WAYLAND_DISPLAY.
  explicit ProbeProcess(const std::string& app_id);
  // Ends the probe and its reader.
  ~ProbeProcess();
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;

  std::vector<std::string> lines() const;
  // When each line arrived here.
  std::vector<std::chrono::steady_clock::time_point> arrivals() const;
  // Waits until cond holds for the lines so far; false at the deadline.
  bool wait_for(const std::function<bool(const std::vector<std::string>&)>& cond,
                std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // Waits until a line equal to `line` has come (after index `from`).
  bool wait_for_line(const std::string& line, std::size_t from = 0,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // Waits until no line has come for `quiet`; false if lines keep coming
  // until the deadline.
  bool wait_quiet(std::chrono::milliseconds quiet,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // Waits until the probe has got everything the compositor sent it so far
  // (a sync through its own connection); false at the deadline.
  bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::size_t size() const;
  // The lines starting with `prefix`, from index `from` on.
  std::vector<std::string> starting_with(const std::string& prefix, std::size_t from = 0) const;
  static std::vector<std::string> starting_with(const std::vector<std::string>& lines,
                                                const std::string& prefix, std::size_t from);

 private:
  void read_lines(int fd);

  pid_t pid_ = -1;
  int stdin_ = -1;
  unsigned syncs_ = 0;  // the last sync asked for
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
  std::chrono::steady_clock::time_point last_line_ = std::chrono::steady_clock::now();
  std::thread reader_;
};

}  // namespace tivorn::test
