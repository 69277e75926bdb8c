// The end of the user's session (log-off, shutdown, restart) ends the
// program the way closing its window does. One implementation per platform:
// win32_session_end.cpp, x11_session_end.cpp.
#pragma once

#include <functional>

#include "tk.h"

namespace tivorn {

// How long the session-end handler waits for the workers' releases, in
// seconds; Windows gives a program about five seconds before it offers the
// user to end it by force.
inline constexpr double SESSION_END_JOIN_S = 2.0;

// From now on, the end of the session calls quit on the UI thread while the
// system still waits for the program. quit must leave nothing pressed when
// it returns: the system may end the process right after it. Fails with
// std::runtime_error when the platform cannot watch for the session's end.
void quit_at_session_end(tk::Interp& tk, tk::Callbacks& callbacks, std::function<void()> quit);

}  // namespace tivorn
