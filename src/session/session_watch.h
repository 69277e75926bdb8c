// How the desktop ends the program from outside its window: the system asks
// it to quit, or (X11) the display goes away. One implementation per
// platform (x11_, win32_ and macos_session_watch.cpp); the watch
// reports to the functions the window gives it and knows nothing else of
// the window.
//
// - Requests to quit reach Reports::quit on the UI thread; after it the input
//   facility lets go of whatever is still held through it. On Linux these
//   are SIGTERM, SIGINT and SIGHUP (logout, shutdown, kill, Ctrl+C in the
//   terminal): the signal handler only writes to a pipe that the UI thread's
//   event loop watches, and the UI thread does the rest. A signal that was
//   ignored when the watch began (nohup) stays ignored, and one that arrives
//   while no quit function is given does what it does by default. On
//   Windows the end of the session (log-off, shutdown, restart) arrives as
//   WM_ENDSESSION at a hidden window of the watch's own, and the process may
//   be ended as soon as its handler returns. On the Mac, logout, shutdown,
//   Cmd+Q and the application menu's Quit are one Apple event, which Tk's
//   Aqua port hands to the Tcl command ::tk::mac::Quit (and without that
//   command ends the process at once, unsaved): the watch defines it; the
//   three signals arrive there as on Linux.
// - A broken connection to the display (X11: an I/O error on any of the
//   program's connections, Tk's included, whichever thread notices it) ends
//   the process: on the UI thread Reports::save runs (the display is gone,
//   so it must not touch it), one line goes to standard error, and the
//   process ends with DISPLAY_LOST_STATUS at once, without running anything
//   else that could wait on the dead display. Where the server lives on
//   (only some connections broke), the input facility first lets go of what
//   it holds and restores lent keycodes; on a dead server there is nothing
//   left to release. Windows has no display connection to lose.
#pragma once

#include <chrono>
#include <functional>

#include "tk/tk.h"

namespace tivorn {

inline constexpr int DISPLAY_LOST_STATUS = 3;

// How long the quit function may wait for the workers' releases, in
// seconds; Windows gives a program about five seconds at the end of a
// session before it offers the user to end it by force.
inline constexpr double SESSION_END_JOIN_S = 2.0;

// How long a watch waits for a worker to finish its input before the input
// facility lets go of everything still held on the way out (a worker the
// quit function could not join in time, or a lost display).
inline constexpr std::chrono::milliseconds RELEASE_WAIT{1000};

class SessionWatch {
 public:
  // What the watch reports to; both run on the UI thread.
  struct Reports {
    // Closes the window the way its close button does. It must leave
    // nothing pressed when it returns: the system may end the process
    // right after it. Unset: no window takes requests.
    std::function<void()> quit;
    // What to save when the display is lost; true when it was saved.
    // Unset: nothing.
    std::function<bool()> save;
  };

  // On the UI thread, once the Tk interpreter exists; the Mac's watch
  // defines its quit command in it. One watch at a time. Fails with
  // std::runtime_error when the platform cannot watch.
  explicit SessionWatch(tk::Interp& tk);
  // Gives the signals and the display's I/O errors their earlier handling.
  ~SessionWatch();
  SessionWatch(const SessionWatch&) = delete;
  SessionWatch& operator=(const SessionWatch&) = delete;

  // From now on the watch reports to these functions; empty ones (the
  // default) take nothing. On the UI thread.
  void report_to(Reports reports);
};

}  // namespace tivorn
