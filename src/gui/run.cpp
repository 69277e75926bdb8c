#include "gui/run.h"

#include <cstdio>
#include <optional>

namespace tivorn {

int run(const RunParts& parts) {
  std::optional<tk::Interp> tk;
  try {
    tk.emplace();
  } catch (const std::exception& error) {
    // No window can show this (typically: no display).
    std::fprintf(stderr, "Tivorn: Fenster geht nicht: %s\n", error.what());
    return 2;
  }
  std::unique_ptr<TivornApp> app;
  try {
    LoadedConfig loaded = read_config();
    app = parts.make_app ? parts.make_app(*tk, std::move(loaded.config))
                         : std::make_unique<TivornApp>(*tk, std::move(loaded.config));
    // Said once, at start-up; a failed hotkey start, which the constructor
    // has shown already, stays in view beside it.
    if (loaded.notice) {
      const bool hotkeys_failed = app->hotkeys && app->hotkeys->error;
      app->_set_status(hotkeys_failed ? "Hotkeys gehen nicht · " + *loaded.notice : *loaded.notice,
                       true);
    }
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
    return 1;
  }
  tk->mainloop();
  return 0;
}

}  // namespace tivorn
