// Starting the window: Tk root, configuration, application object, event loop.
#pragma once

#include <functional>
#include <memory>

#include "gui/app.h"
#include "gui/dialogs.h"
#include "tk/tk.h"

namespace tivorn {

// What run builds; tests replace pieces (a failing constructor, scripted
// dialogs, a null input facility).
struct RunParts {
  std::function<std::unique_ptr<TivornApp>(tk::Interp&, AppConfig)> make_app;
  Dialogs* dialogs = nullptr;  // unset: Tk's message boxes
  // main's argv[0], for Tcl to know the program's path (tk::find_program).
  const char* argv0 = nullptr;
  // On the UI thread: once the window is up, the function that closes it
  // as its close button does; an empty one when it is about to go. Lets a
  // test end the run from outside.
  std::function<void(std::function<void()> close)> on_close;
};

// Runs the window until it is closed; returns the process's exit status.
// Without a display: one line on stderr and status 2. A failed start: the
// box "Start fehlgeschlagen:\n{message}" and status 1. SIGTERM, SIGINT and
// SIGHUP close the window as its close button does (status 0); a display
// lost on the way ends the process from within, with one line on stderr
// and DISPLAY_LOST_STATUS (session/session_watch.h).
int run(const RunParts& parts = {});

}  // namespace tivorn
