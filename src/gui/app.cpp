// Construction of the application object and closing of the window.
#include "gui/app.h"

#include <cmath>

#include "gui/permission_notice.h"
#include "gui/session_notice.h"
#include "gui/theme.h"
#include "gui/window_icon.h"

namespace tivorn {

namespace {

std::unique_ptr<InputBackend> make_backend(const std::shared_ptr<input::Facility>& facility) {
  if (facility) return std::make_unique<SystemInputBackend>(facility);
  return std::make_unique<SystemInputBackend>();
}

}  // namespace

TivornApp::TivornApp(tk::Interp& root_, AppConfig config, InputBackend* backend_,
                     std::shared_ptr<input::Facility> facility, Dialogs* dialogs_)
    : root(root_), cfg(std::move(config)), facility_(std::move(facility)), tcl(root_) {
  if (backend_) {
    backend = backend_;
  } else {
    owned_backend_ = make_backend(facility_);
    backend = owned_backend_.get();
  }
  if (dialogs_) {
    dialogs = dialogs_;
  } else {
    owned_dialogs_ = std::make_unique<TkDialogs>(root);
    dialogs = owned_dialogs_.get();
  }

  engine = std::make_unique<ClickEngine>(
      *backend, [this](long long count) { _on_tick(count); },
      [this](long long count, const std::string& reason) {
        inbox.post({"finished", {count, reason}});
      },
      [this](double seconds_left) { _on_countdown(seconds_left); });
  player = std::make_unique<MacroPlayer>(
      *backend,
      [this](long long loop, long long total) { inbox.post({"macro_progress", {loop, total}}); },
      [this](const std::string& reason) { inbox.post({"macro_finished", {reason}}); });
  recorder.reset();
  macro = Macro();
  _listen_for_hotkeys();

  _count = 0;
  _countdown = 0.0;
  _started_at = NOT_STARTED;
  _capturing.reset();
  _picker.reset();
  _mini.reset();
  _stacked.reset();
  _scrollers.clear();

  root.call({"wm", "title", ".", "Tivorn"});
  use_program_icon(root);
  const int min_size = static_cast<int>(std::trunc(root.call_double({"winfo", "fpixels", ".", MIN_SIZE})));
  root.call({"wm", "minsize", ".", min_size, min_size});

  _apply_theme(root);
  _build();
  _load(cfg);
  _restore_geometry(cfg.window_geometry);
  // The minimum size is what the compact view needs with the texts just
  // loaded, from the first time the window is shown.
  _fit_to_texts();

  tcl.bind(".", "<Configure>", {"%W", "%w", "%h"}, [this](const tk::Args& a) {
    _on_resize(a.at(0), static_cast<int>(root.to_int(a.at(1))), static_cast<int>(root.to_int(a.at(2))));
  });
  _bind_field_wheels();
  tcl.bind("all", "<MouseWheel>", {"%W", "%D"}, [this](const tk::Args& a) {
    if (!_field_takes_wheel(a.at(0))) _on_wheel({0, static_cast<int>(root.to_int(a.at(1)))});
  });
  tcl.bind("all", "<Button-4>", {"%W"}, [this](const tk::Args& a) {
    if (!_field_takes_wheel(a.at(0))) _on_wheel({4, 0});
  });
  tcl.bind("all", "<Button-5>", {"%W"}, [this](const tk::Args& a) {
    if (!_field_takes_wheel(a.at(0))) _on_wheel({5, 0});
  });

  if (!hotkeys->start()) _set_status("Hotkeys gehen nicht", true);
  announce_missing_permissions(*this);
  announce_wayland_session(*this);
  _bind_desktop_shortcuts();

  root.call({"wm", "protocol", ".", "WM_DELETE_WINDOW", tcl.command([this] { _quit(); })});
  _start_polling();
}

TivornApp::~TivornApp() {
  // Workers and listeners end before the fields their callbacks use.
  desktop_shortcuts.reset();
  try {
    if (hotkeys) hotkeys->stop();
  } catch (...) {
  }
  hotkeys.reset();
  if (recorder) recorder->stop();
  recorder.reset();
  player.reset();
  engine.reset();
}

bool TivornApp::_save_config() {
  try {
    save_config(_collect());
    return true;
  } catch (const std::exception&) {
    try {
      save_config(cfg);
      return true;
    } catch (const std::exception&) {
      // Closing never fails and shows nothing.
      return false;
    }
  }
}

void TivornApp::_quit() {
  // Closing always ends with the window gone, whatever fails on the way.
  try {
    stop_all();
  } catch (const std::exception&) {
  }
  _save_config();
  try {
    hotkeys->stop();
  } catch (const std::exception&) {
  }
  desktop_shortcuts.reset();
  root.call({"destroy", "."});
}

}  // namespace tivorn
