// On the Mac the end of the session, Cmd+Q and the application menu's Quit
// all reach the program as the same Apple event, which Tk's Aqua port hands
// to the Tcl command ::tk::mac::Quit when one exists (and otherwise ends the
// process at once, without saving). That command is registered here and
// runs the window's close handler.
#include <tcl.h>

#include <string>

#include "gui/session_end.h"

namespace tivorn {

namespace {

constexpr const char* QUIT_COMMAND = "::tk::mac::Quit";

// The close handler is a command of the window's callbacks, which goes away
// with the window; this command only holds its name and calls it by that
// name, so that a Quit after the window is gone finds nothing to run.
int run_quit(ClientData data, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
  const auto* target = static_cast<const std::string*>(data);
  Tcl_Obj* word = Tcl_NewStringObj(target->data(), static_cast<int>(target->size()));
  Tcl_IncrRefCount(word);
  const int status = Tcl_EvalObjv(interp, 1, &word, TCL_EVAL_GLOBAL);
  Tcl_DecrRefCount(word);
  // Nothing is left to quit once the window is gone.
  if (status != TCL_OK) Tcl_ResetResult(interp);
  return TCL_OK;
}

void forget_quit(ClientData data) { delete static_cast<std::string*>(data); }

}  // namespace

void quit_at_session_end(tk::Interp& tk, tk::Callbacks& callbacks, std::function<void()> quit) {
  auto* target = new std::string(callbacks.command(std::move(quit)));
  Tcl_CreateObjCommand(tk.raw(), QUIT_COMMAND, run_quit, target, forget_quit);
}

}  // namespace tivorn
