// The Mac ends a program from outside its window with the application's
// Quit event (logout, shutdown, the Dock's Quit, Cmd+Q and the application
// menu's Quit alike). Tk's Aqua port hands it to the Tcl command
// ::tk::mac::Quit; the watch defines that command and runs the window's
// quit function from it. There is no display connection that could break,
// and SIGTERM, SIGINT and SIGHUP keep what they do by default.
#include "session/session_watch.h"

#include <tcl.h>

#include <memory>
#include <utility>

#include "input/facility.h"

namespace tivorn {

namespace {

constexpr const char* QUIT_COMMAND = "::tk::mac::Quit";

struct MacWatch {
  Tcl_Interp* interp = nullptr;
  SessionWatch::Reports reports;
};
std::unique_ptr<MacWatch> current;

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
}

SessionWatch::~SessionWatch() {
  // Without the command Tk ends the process at once, as it did before.
  if (current) Tcl_DeleteCommand(current->interp, QUIT_COMMAND);
  current.reset();
}

void SessionWatch::report_to(Reports reports) {
  if (current) current->reports = std::move(reports);
}

}  // namespace tivorn
