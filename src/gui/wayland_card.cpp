// The SETUP tab's card for a Wayland session: the input back end in use
// (for as long as the window is open, whatever the status line says), what
// Wayland leaves to X11 windows, and the desktop's lines that bind the
// commands to keys, with a button that copies them.
#include "gui/app.h"
#include "gui/desktop_bindings.h"
#include "gui/session_notice.h"

namespace tivorn {

void TivornApp::_wayland_card(const tk::Widget& inner) {
  const tk::Widget card = _card(inner, "Wayland");
  // Each in its own row, flush left, with `below` pixels under it.
  auto row_of = [&](const tk::Widget& widget, int row, int above, int below) {
    root.call({"grid", widget, "-row", row, "-column", 0, "-sticky", "w", "-pady", tk::list({above, below})});
  };
  auto muted = [&](const std::string& text, int row) { row_of(_hint(card, text), row, 0, 4); };
  wayland_back_end = root.make(
      "ttk::label", card,
      {"-text", back_end_text(back_end_in_use(*this), input::fallback_notice()), "-wraplength", 480, "-justify",
       "left"});
  row_of(wayland_back_end, 1, 0, 4);
  muted(WAYLAND_LIMITS, 2);

  const DesktopBindings bindings = desktop_bindings(current_desktop(), cfg.hotkeys);
  muted(bindings.where, 3);
  // One command per line and no wrapping, so that no "tivorn --toggle" is
  // ever broken in two.
  wayland_bindings =
      root.make("ttk::label", card, {"-text", bindings.lines, "-style", "Panel.TLabel", "-justify", "left"});
  row_of(wayland_bindings, 4, 0, 0);
  row_of(root.make("ttk::button", card,
                   {"-text", "Kopieren", "-command", tcl.command([this] {
                      // The lines as shown, which follow every change of a hotkey.
                      const std::string lines = wayland_bindings.cget("-text");
                      root.call({"clipboard", "clear", "-displayof", "."});
                      root.call({"clipboard", "append", "-displayof", ".", "--", lines});
                      _set_status("Tastenkürzel kopiert");
                    })}),
         5, 6, 0);
}

void TivornApp::_refresh_wayland_bindings() {
  if (!wayland_bindings) return;
  wayland_bindings.configure({"-text", desktop_bindings(current_desktop(), cfg.hotkeys).lines});
}

}  // namespace tivorn
