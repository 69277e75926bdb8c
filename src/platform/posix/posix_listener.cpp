// The hotkey listener process on Linux and macOS: posix_spawn of the
// program with one end of a local socket pair under a fixed descriptor
// number. The child only writes into it; the program only reads. A socket
// rather than a pipe, because the child can then also read its end and so
// learns of the program's end by end-of-file, on every system alike (macOS
// has no signal for a parent's death).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace tivorn::platform {

namespace {

// How long terminate() gives the child to end after SIGTERM before it is
// killed: the child is gone within half a second of stop() either way.
constexpr auto CHILD_GRACE = std::chrono::milliseconds(400);

}  // namespace

struct ListenerProcess::Parts {
  pid_t pid = -1;
  int read_end = -1;
  std::mutex mutex;     // guards reaped: the pump and stop() may both end the child
  bool reaped = false;  // once reaped, pid may belong to another process
};

ListenerProcess::ListenerProcess(const std::string& program, std::string_view marker)
    : parts_(std::make_unique<Parts>()) {
  int fds[2];
  // SOCK_CLOEXEC would set the flag at once, but macOS lacks it. The
  // program's end must never reach another child, or the listener would
  // not see it close.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
    throw std::runtime_error(std::string("Kanal zum Hotkey-Prozess: ") + std::strerror(errno));
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  const int read_end = fds[0];   // the program's end
  const int write_end = fds[1];  // the child's end

  // The write end reaches the child under a fixed number; dup2 onto a
  // different number also clears close-on-exec for the copy.
  const int child_fd = write_end == 3 ? 4 : 3;
  std::vector<std::string> args = {program, std::string(marker), std::to_string(child_fd),
                                   std::to_string(::getpid())};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end, child_fd);
  // The child starts with default signal handling whatever this process
  // blocks or ignores, so that SIGTERM from terminate() ends it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int failed =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(write_end);
  if (failed != 0) {
    ::close(read_end);
    throw std::runtime_error("Hotkey-Prozess startet nicht (" + program +
                             "): " + std::strerror(failed));
  }
  parts_->pid = pid;
  parts_->read_end = read_end;
}

ListenerProcess::~ListenerProcess() {
  terminate();
  ::close(parts_->read_end);
}

ListenerProcess::Output ListenerProcess::read(std::string& into, int timeout_ms) {
  pollfd fd{parts_->read_end, POLLIN, 0};
  const int ready = ::poll(&fd, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? Output::quiet : Output::ended;
  if (ready == 0) return Output::quiet;
  char chunk[256];
  const ssize_t n = ::read(parts_->read_end, chunk, sizeof chunk);
  if (n < 0) return errno == EINTR || errno == EAGAIN ? Output::quiet : Output::ended;
  if (n == 0) return Output::ended;
  into.append(chunk, static_cast<std::size_t>(n));
  return Output::arrived;
}

bool ListenerProcess::send(std::string_view text) { return write_to_parent(parts_->read_end, text); }

void ListenerProcess::terminate() {
  std::lock_guard lock(parts_->mutex);
  if (parts_->reaped) return;
  const pid_t pid = parts_->pid;
  // Until it is reaped the child's pid stays ours, even as a zombie, so
  // these signals cannot reach another process.
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + CHILD_GRACE;
  bool gone = false;
  while (!gone) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) gone = true;
    else if (std::chrono::steady_clock::now() >= deadline) break;
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!gone) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  parts_->reaped = true;
}

bool write_to_parent(long channel, std::string_view text) {
  // A reader that went away shows as a failed write, not as a signal.
  static const bool ignored = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
  while (!text.empty()) {
    const ssize_t n = ::write(static_cast<int>(channel), text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

struct ParentWatch::Parts {
  int channel = -1;
  int wake_read = -1;   // written to by the destructor to end the thread
  int wake_write = -1;
  std::function<void()> program_gone;
  std::function<void(std::string_view)> received;
  std::thread thread;

  void run() {
    name_this_thread("tivorn-parent");
    pollfd fds[2] = {{channel, POLLIN, 0}, {wake_read, POLLIN, 0}};
    for (;;) {
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;  // cannot watch; the program still terminates us in stop()
      }
      if (fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      // What the program sends goes to `received` (or nowhere); nothing
      // to read is its end closing.
      char chunk[256];
      const ssize_t n = ::recv(channel, chunk, sizeof chunk, 0);
      if (n > 0) {
        if (received) received(std::string_view(chunk, static_cast<std::size_t>(n)));
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      program_gone();
      return;
    }
  }
};

ParentWatch::ParentWatch(long channel, std::function<void()> program_gone,
                         std::function<void(std::string_view)> received)
    : parts_(std::make_unique<Parts>()) {
  int wake[2];
  if (::pipe(wake) != 0)
    throw std::runtime_error(std::string("Wache über das Programm: ") + std::strerror(errno));
  ::fcntl(wake[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(wake[1], F_SETFD, FD_CLOEXEC);
  parts_->channel = static_cast<int>(channel);
  parts_->wake_read = wake[0];
  parts_->wake_write = wake[1];
  parts_->program_gone = std::move(program_gone);
  parts_->received = std::move(received);
  parts_->thread = std::thread([parts = parts_.get()] { parts->run(); });
}

ParentWatch::~ParentWatch() {
  const char byte = 0;
  while (::write(parts_->wake_write, &byte, 1) < 0 && errno == EINTR) {
  }
  parts_->thread.join();
  ::close(parts_->wake_read);
  ::close(parts_->wake_write);
}

}  // namespace tivorn::platform
