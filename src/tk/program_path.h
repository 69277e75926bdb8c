// Where the running program is, for Tcl.
#pragma once

namespace tivorn::tk {

// Tells Tcl where the running program is: main's argv[0]. Tcl resolves it
// against PATH and the working folder; without it Tcl knows no program path
// on Unix and looks for its script library only where it was installed.
// Before the first Interp; later calls change nothing.
void find_program(const char* argv0);

}  // namespace tivorn::tk
