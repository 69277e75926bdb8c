#include "gui/run.h"

#include <cstdio>
#include <optional>

#include "instance/instance.h"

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
  // One Tivorn per display: a second start brings the first one's window to
  // the front and ends here, before it reads a configuration or a hotkey.
  std::unique_ptr<InstanceClaim> instance = claim_instance(*tk);
  if (!instance) return 0;
  std::unique_ptr<TivornApp> app;
  try {
    AppConfig config = load_config();
    app = parts.make_app ? parts.make_app(*tk, std::move(config))
                         : std::make_unique<TivornApp>(*tk, std::move(config));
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
