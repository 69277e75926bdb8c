// Signals and lost X connections on Linux.
//
// Signals reach the window's quit function on the UI thread through
// posix_quit_signals (a pipe that the event loop watches).
//
// Lost display: Xlib calls the I/O error handler on whichever thread met the
// error, and ends the process itself if the handler returns. Only the UI
// thread may read the form (Tcl belongs to it), so another thread writes a
// mark into the signals' pipe and waits; the UI thread's own connection to the
// dead server fails at the same time, so it normally arrives in the handler
// by itself at once. It saves, lets the input facility release what it
// holds (which only gets through where the server lives on), and ends the
// process with _exit: exit() would run static destructors and Tcl's exit
// handlers, which talk to the dead display and would land here again.
#include "session/session_watch.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <tcl.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "input/facility.h"
#include "session/posix/posix_quit_signals.h"

namespace tivorn {

namespace {

// The mark another thread writes into the pipe when it found the display
// gone; signal numbers are never 0.
constexpr unsigned char DISPLAY_LOST_MARK = 0;
// How long a thread that found the display gone waits for the UI thread to
// save and end the process, before it ends the process unsaved.
constexpr long UI_THREAD_WAIT_MS = 10000;

// The thread of the current watch; other threads read it in the I/O error
// handler, so it is written only while that handler is not installed.
pthread_t ui_thread{};

// Set and read on the UI thread only (or before the handlers exist).
struct WatchState {
  SessionWatch::Reports reports;
  std::optional<session::QuitSignals> signals;
  XIOErrorHandler old_io_handler = nullptr;
  bool in_last_words = false;
  std::optional<bool> saved;  // what the last words achieved so far
};
WatchState* state = nullptr;

// Set by the one thread that ends the process after a lost display.
std::atomic<bool> ending{false};

void sleep_ms(long ms) {
  timespec rest{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

[[noreturn]] void wait_for_the_end() {
  while (true) sleep_ms(1000);
}

// The one line, written with a single write(2) so that nothing buffered in
// stdio is needed, then the end.
[[noreturn]] void end_process(std::optional<bool> saved) {
  const char* display = std::getenv("DISPLAY");
  std::string line = "Tivorn: Die Verbindung zum X-Display \u201E";
  line += display ? display : "";
  line += "\u201C ist abgebrochen";
  if (!saved)
    line += ".";
  else if (*saved)
    line += "; die Einstellungen sind gespeichert.";
  else
    line += "; die Einstellungen ließen sich nicht speichern.";
  line += "\n";
  const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  (void)written;
  _exit(DISPLAY_LOST_STATUS);
}

bool on_ui_thread() { return pthread_equal(pthread_self(), ui_thread) != 0; }

// Where only some of the program's connections broke (a client killed by
// xkill, or XWayland gone while the input goes to the compositor) the input
// still has a way to go: the facility lets go of what it holds and undoes
// what it changed to type, as it would on a normal end. On a dead X server
// this meets the next I/O error, which ends the process.
void let_go_of_everything() { input::release_system_input(RELEASE_WAIT); }

// On the UI thread: save what can be saved, let go of everything and end
// the process. A second I/O error on the way (the save must not touch the
// display; letting go does, and fails on a dead server) ends it at once.
[[noreturn]] void last_words() {
  if (state->in_last_words) end_process(state->saved);
  state->in_last_words = true;
  if (ending.exchange(true)) wait_for_the_end();  // another thread is ending it
  if (state->reports.save) {
    try {
      state->saved = state->reports.save();
    } catch (...) {
      state->saved = false;
    }
  }
  let_go_of_everything();
  end_process(state->saved);
}

int on_io_error(Display*) {
  if (on_ui_thread()) last_words();
  session::QuitSignals::write_mark(DISPLAY_LOST_MARK);
  sleep_ms(UI_THREAD_WAIT_MS);
  // The UI thread neither came nor is saving: end the process unsaved.
  if (ending.exchange(true)) wait_for_the_end();
  end_process(std::nullopt);
}

void on_mark(unsigned char mark) {
  if (mark == DISPLAY_LOST_MARK) last_words();
  if (state->reports.quit) {
    // A copy: quit may well give the watch new reports.
    const std::function<void()> quit = state->reports.quit;
    quit();
  } else if (state->signals) {
    // No window takes the signal (none yet, or none any more).
    state->signals->pass_on(mark);
  }
}

}  // namespace

SessionWatch::SessionWatch(tk::Interp&) {
  state = new WatchState;
  ui_thread = pthread_self();
  state->old_io_handler = XSetIOErrorHandler(on_io_error);

  state->signals.emplace(on_mark);
}

SessionWatch::~SessionWatch() {
  state->signals.reset();
  XSetIOErrorHandler(state->old_io_handler);
  delete std::exchange(state, nullptr);
}

void SessionWatch::report_to(Reports reports) { state->reports = std::move(reports); }

}  // namespace tivorn
