#include "session/posix/posix_quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <tcl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <utility>

namespace tivorn::session {

namespace {

constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe lives as long as the process: a signal handler still running on
// another thread while a watch ends must never write into a descriptor that
// has meanwhile been reused for something else.
std::atomic<int> pipe_read{-1};
std::atomic<int> pipe_write{-1};

// pipe() and fcntl() rather than Linux's pipe2, which the Mac lacks; the
// pipe is made once, on the UI thread, before the program starts workers.
void open_pipe_once() {
  if (pipe_read.load() >= 0) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  for (int fd : fds) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  pipe_read = fds[0];
  pipe_write = fds[1];
}

extern "C" void on_quit_signal(int signal_number) {
  const int saved_errno = errno;
  QuitSignals::write_mark(static_cast<unsigned char>(signal_number));
  errno = saved_errno;
}

}  // namespace

struct QuitSignals::Saved {
  struct sigaction old_actions[SIGNAL_COUNT]{};
  bool installed[SIGNAL_COUNT]{};
};

void QuitSignals::write_mark(unsigned char mark) {
  const int fd = pipe_write.load();
  if (fd < 0) return;
  // A full pipe already holds enough marks to wake the UI thread.
  const ssize_t written = write(fd, &mark, 1);
  (void)written;
}

QuitSignals::QuitSignals(std::function<void(unsigned char mark)> on_mark)
    : on_mark_(std::move(on_mark)), saved_(new Saved) {
  static_assert(sizeof QUIT_SIGNALS / sizeof QUIT_SIGNALS[0] == SIGNAL_COUNT);
  open_pipe_once();
  const int fd = pipe_read.load();
  if (fd < 0) return;  // no pipe: signals keep their usual effect
  // Marks of an earlier watch that nobody read are not this watch's.
  unsigned char stale[64];
  while (read(fd, stale, sizeof stale) > 0) {
  }
  Tcl_CreateFileHandler(fd, TCL_READABLE, on_readable, this);
  watching_pipe_ = true;

  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    struct sigaction& old = saved_->old_actions[i];
    if (sigaction(QUIT_SIGNALS[i], nullptr, &old) != 0) continue;
    // Started with the signal ignored (nohup): the user asked for that.
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    saved_->installed[i] = sigaction(QUIT_SIGNALS[i], &action, nullptr) == 0;
  }
}

QuitSignals::~QuitSignals() {
  *alive_ = false;
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    if (saved_->installed[i]) sigaction(QUIT_SIGNALS[i], &saved_->old_actions[i], nullptr);
  }
  if (watching_pipe_) Tcl_DeleteFileHandler(pipe_read.load());
  delete saved_;
}

void QuitSignals::pass_on(int signal_number) {
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    if (QUIT_SIGNALS[i] != signal_number || !saved_->installed[i]) continue;
    sigaction(signal_number, &saved_->old_actions[i], nullptr);
    saved_->installed[i] = false;
    raise(signal_number);
  }
}

void QuitSignals::on_readable(void* data, int) {
  auto* self = static_cast<QuitSignals*>(data);
  // A mark may close the window and end the watch with it: the function and
  // the token are copies, and nothing of the watch is touched after that.
  const std::function<void(unsigned char)> on_mark = self->on_mark_;
  const std::shared_ptr<bool> alive = self->alive_;
  unsigned char marks[64];
  ssize_t count;
  while (*alive && (count = read(pipe_read.load(), marks, sizeof marks)) > 0) {
    for (ssize_t i = 0; i < count && *alive; ++i) on_mark(marks[i]);
  }
}

}  // namespace tivorn::session
