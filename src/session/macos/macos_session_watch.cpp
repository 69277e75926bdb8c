// The Mac ends a program from outside its window with the application's
// Quit event (logout, shutdown, the Dock's Quit, Cmd+Q and the application
// menu's Quit alike). Tk's Aqua port hands it to the Tcl command
// ::tk::mac::Quit; the watch defines that command and runs the window's
// quit function from it. There is no display connection that could break.
//
// Signals end it too: launchd sends SIGTERM (`launchctl stop`, `kill`, a
// shutdown that finds the program outside the Quit event's reach), the
// terminal SIGINT and SIGHUP; they reach the quit function on the UI
// thread through posix_quit_signals, as on Linux.
#include "session/session_watch.h"

#include <tcl.h>

#include <memory>
#include <optional>
#include <utility>

#include "input/facility.h"
#include "session/posix/posix_quit_signals.h"

namespace tivorn {

namespace {

constexpr const char* QUIT_COMMAND = "::tk::mac::Quit";

struct MacWatch {
  Tcl_Interp* interp = nullptr;
  SessionWatch::Reports reports;
  std::optional<session::QuitSignals> signals;
};
std::unique_ptr<MacWatch> current;

void on_mark(unsigned char signal_number) {
  if (!current) return;
  if (current->reports.quit) {
    // A copy: quit may well give the watch new reports.
    const auto quit = current->reports.quit;
    quit();
  } else if (current->signals) {
    current->signals->pass_on(signal_number);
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
  current->signals.emplace(on_mark);
}

SessionWatch::~SessionWatch() {
  if (!current) return;
  current->signals.reset();
  // Without the command Tk ends the process at once, as it did before.
  Tcl_DeleteCommand(current->interp, QUIT_COMMAND);
  current.reset();
}

void SessionWatch::report_to(Reports reports) {
  if (current) current->reports = std::move(reports);
}

}  // namespace tivorn
