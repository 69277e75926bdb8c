// The Mac ends a program from outside its window with the application's
// Quit event (logout, shutdown, the Dock's Quit, Cmd+Q and the application
// menu's Quit alike). Tk's Aqua port hands it to the Tcl command
// ::tk::mac::Quit; the watch defines that command and runs the window's
// quit function from it. There is no display connection that could break.
//
// Signals end it too: launchd sends SIGTERM (`launchctl stop`, `kill`, a
// shutdown that finds the program outside the Quit event's reach), the
// terminal SIGINT and SIGHUP. As on Linux the handler only writes the
// signal's number into a pipe whose reading end is a Tcl file handler of
// the UI thread, which runs the quit function from its event loop.
#include "session/session_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <tcl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <utility>

#include "input/facility.h"

namespace tivorn {

namespace {

constexpr const char* QUIT_COMMAND = "::tk::mac::Quit";
constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int SIGNAL_COUNT = sizeof QUIT_SIGNALS / sizeof QUIT_SIGNALS[0];

struct MacWatch {
  Tcl_Interp* interp = nullptr;
  SessionWatch::Reports reports;
  struct sigaction old_actions[SIGNAL_COUNT]{};
  bool installed[SIGNAL_COUNT]{};
  bool watching_pipe = false;
};
std::unique_ptr<MacWatch> current;

// The pipe lives as long as the process: a handler still running on another
// thread while a watch ends must never write into a reused descriptor.
std::atomic<int> pipe_read{-1};
std::atomic<int> pipe_write{-1};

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
  const int fd = pipe_write.load();
  const unsigned char mark = static_cast<unsigned char>(signal_number);
  // A full pipe already holds enough marks to wake the UI thread.
  if (fd >= 0 && write(fd, &mark, 1) < 0) {
  }
  errno = saved_errno;
}

// No window takes the signal (none yet, or none any more): it does what it
// did before the watch.
void pass_on(int signal_number) {
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    if (QUIT_SIGNALS[i] != signal_number || !current->installed[i]) continue;
    sigaction(signal_number, &current->old_actions[i], nullptr);
    current->installed[i] = false;
    raise(signal_number);
  }
}

void on_pipe_readable(ClientData, int) {
  unsigned char marks[64];
  ssize_t count;
  while ((count = read(pipe_read.load(), marks, sizeof marks)) > 0) {
    for (ssize_t i = 0; i < count && current; ++i) {
      if (current->reports.quit) {
        // A copy: quit may well give the watch new reports.
        const auto quit = current->reports.quit;
        quit();
      } else {
        pass_on(marks[i]);
      }
    }
  }
}

void watch_signals() {
  open_pipe_once();
  const int fd = pipe_read.load();
  if (fd < 0) return;  // no pipe: signals keep their usual effect
  unsigned char stale[64];
  while (read(fd, stale, sizeof stale) > 0) {
  }
  Tcl_CreateFileHandler(fd, TCL_READABLE, on_pipe_readable, nullptr);
  current->watching_pipe = true;

  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    struct sigaction& old = current->old_actions[i];
    if (sigaction(QUIT_SIGNALS[i], nullptr, &old) != 0) continue;
    // Started with the signal ignored (nohup): the user asked for that.
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    current->installed[i] = sigaction(QUIT_SIGNALS[i], &action, nullptr) == 0;
  }
}

int run_quit(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
  // A copy: the quit function may end the watch's reports while it runs.
  if (current && current->reports.quit) {
    const auto quit = current->reports.quit;
    quit();
    // Like Windows, the window server keeps posted input held after the
    // process has gone: nothing a late worker pressed may stay down.
    input::release_system_input(RELEASE_WAIT);
  }
  return TCL_OK;
}

}  // namespace

SessionWatch::SessionWatch(tk::Interp& tk) {
  current = std::make_unique<MacWatch>();
  current->interp = tk.raw();
  Tcl_CreateObjCommand(current->interp, QUIT_COMMAND, run_quit, nullptr, nullptr);
  watch_signals();
}

SessionWatch::~SessionWatch() {
  if (!current) return;
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    if (current->installed[i]) sigaction(QUIT_SIGNALS[i], &current->old_actions[i], nullptr);
  }
  if (current->watching_pipe) Tcl_DeleteFileHandler(pipe_read.load());
  // Without the command Tk ends the process at once, as it did before.
  Tcl_DeleteCommand(current->interp, QUIT_COMMAND);
  current.reset();
}

void SessionWatch::report_to(Reports reports) {
  if (current) current->reports = std::move(reports);
}

}  // namespace tivorn
