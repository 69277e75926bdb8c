#include "gui/run.h"

#include <tcl.h>

#include <cstdio>
#include <optional>

#include "gui/permission_notice.h"
#include "instance/instance.h"
#include "session/session_watch.h"
#include "tk/program_path.h"

namespace tivorn {

namespace {

// Tk sends the destruction of its windows to the X server with its next
// round of events, and after the last window there is none: a process that
// goes on after run() (a test) would leave the windows on the screen. Only
// window events are serviced, which find no window of ours any more.
void send_pending_display_requests(tk::Interp& tk) {
  if (tk.alive()) tk.call({"destroy", "."});
  while (Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_DONT_WAIT) != 0) {
  }
}

}  // namespace

int run(const RunParts& parts) {
  std::optional<tk::Interp> tk;
  if (parts.argv0) tk::find_program(parts.argv0);
  try {
    tk.emplace();
    // Tk's `send` runs scripts from any client of the X server in this
    // interpreter. Deleting the command also takes the interpreter's name
    // out of the server's registry of Tk applications, so it answers nobody.
    if (!tk->call({"info", "commands", "::send"}).empty()) tk->call({"rename", "::send", ""});
  } catch (const std::exception& error) {
    // No window can show this (typically: no display).
    std::fprintf(stderr, "Tivorn: Fenster geht nicht: %s\n", error.what());
    return 2;
  }
  // One Tivorn per display: a second start brings the first one's window to
  // the front and ends here, before it reads a configuration or a hotkey.
  std::unique_ptr<InstanceClaim> instance = claim_instance(*tk);
  if (!instance) return 0;
  // From here on a lost display ends the program with one line instead of
  // Xlib's exit from whichever thread noticed, and once the window is up the
  // system's requests to quit close it as its close button does. Made before
  // the window, gone after it.
  std::optional<SessionWatch> watch;
  std::unique_ptr<TivornApp> app;
  try {
    watch.emplace(*tk);
    LoadedConfig loaded = read_config();
    app = parts.make_app ? parts.make_app(*tk, std::move(loaded.config))
                         : std::make_unique<TivornApp>(*tk, std::move(loaded.config));
    // Said once, at start-up; a failed hotkey start or a missing permission,
    // which the constructor has shown already, stays in view beside it.
    if (loaded.notice) app->_set_status(with_start_up_status(*app, *loaded.notice), true);
  } catch (const std::exception& error) {
    TkDialogs tk_dialogs(*tk);
    Dialogs* dialogs = parts.dialogs ? parts.dialogs : &tk_dialogs;
    try {
      // The half-built window stays hidden behind the box.
      tk->call({"wm", "withdraw", "."});
      dialogs->error("Tivorn", std::string("Start fehlgeschlagen:\n") + error.what());
    } catch (const std::exception&) {
      std::fprintf(stderr, "Tivorn: Start fehlgeschlagen: %s\n", error.what());
    }
    send_pending_display_requests(*tk);
    return 1;
  }
  // Commands from later starts ("tivorn --toggle") arrive on this thread and
  // run at once; those that came while the window was being built follow
  // now.
  instance->on_command([&app](Command command) { app->_run_command(command); });
  {
    const auto close = [&] {
      if (tk->alive()) app->_quit();
    };
    if (parts.on_close) parts.on_close(close);
    SessionWatch::Reports reports;
    reports.quit = [&] {
      close();
      // The system may end the process as soon as this returns: what the
      // workers press is released first.
      app->engine->join(SESSION_END_JOIN_S);
      app->player->join(SESSION_END_JOIN_S);
    };
    reports.save = [&] { return app->_save_config(); };
    watch->report_to(std::move(reports));
    tk->mainloop();
    // The window is gone and the configuration written: nothing is left to
    // close, and nothing that the display's loss could still interrupt.
    watch->report_to({});
    if (parts.on_close) parts.on_close({});
  }
  instance->on_command({});
  send_pending_display_requests(*tk);
  return 0;
}

}  // namespace tivorn
