#include "probe_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tivorn::test {

ProbeProcess::ProbeProcess(const std::string& app_id) {
  int out[2], in[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(in[0], STDIN_FILENO);
    execl(WAYLAND_PROBE_PROGRAM, WAYLAND_PROBE_PROGRAM, app_id.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(in[0]);
  stdin_ = in[1];
  if (pid_ < 0) {
    close(out[0]);
    throw std::runtime_error("fork failed");
  }
  reader_ = std::thread([this, fd = out[0]] { read_lines(fd); });
}

ProbeProcess::~ProbeProcess() {
  // A closed standard input ends the probe; the reader then sees the end.
  if (stdin_ >= 0) close(stdin_);
  if (pid_ > 0) {
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  if (reader_.joinable()) reader_.join();
}

void ProbeProcess::read_lines(int fd) {
  std::string pending;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::lock_guard lock(mutex_);
      lines_.push_back(pending.substr(0, end));
      last_line_ = std::chrono::steady_clock::now();
      arrivals_.push_back(last_line_);
      pending.erase(0, end + 1);
      changed_.notify_all();
    }
  }
  close(fd);
}

std::vector<std::string> ProbeProcess::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::chrono::steady_clock::time_point> ProbeProcess::arrivals() const {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

bool ProbeProcess::settle(std::chrono::milliseconds timeout) {
  const std::string mark = std::to_string(++syncs_);
  const std::string request = "sync " + mark + "\n";
  if (write(stdin_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return false;
  return wait_for_line("synced " + mark, 0, timeout);
}

std::size_t ProbeProcess::size() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

bool ProbeProcess::wait_for(const std::function<bool(const std::vector<std::string>&)>& cond,
                            std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return cond(lines_); });
}

bool ProbeProcess::wait_for_line(const std::string& line, std::size_t from,
                                 std::chrono::milliseconds timeout) const {
  return wait_for(
      [&](const std::vector<std::string>& lines) {
        return lines.size() > from && std::find(lines.begin() + static_cast<long>(from), lines.end(), line) != lines.end();
      },
      timeout);
}

bool ProbeProcess::wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto calm_until = last_line_ + quiet;
    if (std::chrono::steady_clock::now() >= calm_until) return true;
    changed_.wait_until(lock, std::min(calm_until, deadline));
  }
  return false;
}

std::vector<std::string> ProbeProcess::starting_with(const std::string& prefix, std::size_t from) const {
  std::lock_guard lock(mutex_);
  return starting_with(lines_, prefix, from);
}

std::vector<std::string> ProbeProcess::starting_with(const std::vector<std::string>& lines,
                                                     const std::string& prefix, std::size_t from) {
  std::vector<std::string> result;
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) result.push_back(lines[i]);
  return result;
}

}  // namespace tivorn::test
