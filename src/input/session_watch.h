// How the desktop ends the program from outside its window. One
// implementation per platform (x11_session_watch.cpp, win32_…):
//
// - The system's requests to end the program close the window the way its
//   close button does, through request_quit() (gui/quit_request.h). On
//   Linux these are SIGTERM, SIGINT and SIGHUP (logout, shutdown, kill,
//   Ctrl+C in the terminal): the signal handler only writes to a pipe that
//   the UI thread's event loop watches, and the UI thread does the rest. A
//   signal that was ignored when the watch began (nohup) stays ignored, and
//   one that arrives while no window takes requests does what it does by
//   default. Windows has no such signals; the end of a session arrives there
//   as a window message, whose handler calls request_quit() itself.
// - A broken connection to the display (X11: an I/O error on any of the
//   program's connections, Tk's included, whichever thread notices it) ends
//   the process: on the UI thread the save function runs (the display is
//   gone, so it must not touch it), one line goes to standard error, and
//   the process ends with DISPLAY_LOST_STATUS at once, without running
//   anything else that could wait on the dead display. Where the server
//   lives on (only some connections broke), the input facility first lets
//   go of what it holds and restores lent keycodes; on a dead server there
//   is nothing left to release.
#pragma once

#include <functional>

namespace tivorn::input {

inline constexpr int DISPLAY_LOST_STATUS = 3;

class SessionWatch {
 public:
  // On the UI thread, once Tcl is set up (the Tk interpreter exists). One
  // watch at a time.
  SessionWatch();
  // Gives the signals and the display's I/O errors their earlier handling.
  ~SessionWatch();
  SessionWatch(const SessionWatch&) = delete;
  SessionWatch& operator=(const SessionWatch&) = delete;

  // What to save when the display is lost; true when it was saved. Runs on
  // the UI thread. Unset (the default, or an empty function): nothing.
  void save_on_display_loss(std::function<bool()> save);
};

}  // namespace tivorn::input
