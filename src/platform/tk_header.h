// Tk's own tk.h. Our src/tk.h has the same name and comes first on the
// include path, so the search has to go on behind src/: #include_next does
// that, wherever the system keeps Tk (tcl8.6/ on Debian, the framework on
// macOS, include/ of the Windows build). Include this file with angle
// brackets, so that it is found through the include path as well.
#pragma once

#include <tcl.h>
#include_next <tk.h>
