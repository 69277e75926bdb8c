// On the Mac, Launch Services keeps one instance of an application bundle:
// opening Tivorn.app again (Finder, Dock, `open`) activates the running
// one instead of starting a second process. What is left to do here is the
// Dock's request to show the window again (a click on the Dock icon while
// the window is iconified or hidden), which Tk's Aqua port hands to the Tcl
// command ::tk::mac::ReopenApplication.
#include <tcl.h>

#include "instance/instance.h"

namespace tivorn {

namespace {

class NoClaim : public InstanceClaim {};

int reopen(ClientData data, Tcl_Interp*, int, Tcl_Obj* const[]) {
  bring_to_front(*static_cast<tk::Interp*>(data));
  return TCL_OK;
}

}  // namespace

std::unique_ptr<InstanceClaim> claim_instance(tk::Interp& tk) {
  // The command goes with the interpreter, which tk wraps for as long as
  // the program runs.
  Tcl_CreateObjCommand(tk.raw(), "::tk::mac::ReopenApplication", reopen, &tk, nullptr);
  return std::make_unique<NoClaim>();
}

}  // namespace tivorn
