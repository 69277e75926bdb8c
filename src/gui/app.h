// The application object: the one Tivorn window with everything it owns.
// Its methods are spread over one file per concern in src/gui/:
//   app.cpp              constructor, destructor, _quit
//   theme.cpp            _apply_theme, _shadowed, _card, _lbl, _scrollable
//   views.cpp            both views, resizing, wheel, geometry restore
//   tabs.cpp             the four tab pages
//   form.cpp             form ↔ configuration, profiles
//   status.cpp           inbox polling, status line, button states
//   commands.cpp         combos and commands → actions, click commands
//   picker.cpp           position picker and point list
//   hotkey_commands.cpp  hotkey assignment, desktop shortcuts
//   wayland_card.cpp     the SETUP tab's card for a Wayland session
//   macro_commands.cpp   record, play, save, load, clear
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "click_engine.h"
#include "gui/dialogs.h"
#include "gui/inbox.h"
#include "gui/labels.h"
#include "hotkey_manager.h"
#include "input/facility.h"
#include "input_backend.h"
#include "key_names.h"
#include "macro.h"
#include "settings.h"
#include "shortcuts/desktop_shortcuts.h"
#include "tk/tk.h"
#include "tk/wakeup.h"
#include "version.h"

namespace tivorn {

inline constexpr const char* MIN_SIZE = "5c";
inline constexpr int FULL_MIN_W = 600;
inline constexpr int FULL_MIN_H = 460;
inline constexpr int STACK_BELOW_W = 300;
inline constexpr int POLL_MS = 40;

// Stored interval unit → the compact view's unit text.
inline const std::vector<std::pair<std::string, std::string>> UNIT_SHORT = {
    {"ms", "ms"}, {"s", "s"}, {"min", "min"}, {"cps", "/s"}};

// A mouse-wheel event as the application-wide bindings deliver it: X11
// button 4 or 5, or a <MouseWheel> event (num 0) with its delta.
struct WheelEvent {
  int num = 0;
  int delta = 0;
};

class TivornApp {
 public:
  // backend: input for engine and player; without one the app makes a
  //   SystemInputBackend on `facility`.
  // facility: the input facility of the backend, the hotkey manager and the
  //   recorder; without one the system's (tests hand in input::NullFacility).
  // dialogs: message boxes and file dialogs; without one Tk's own.
  TivornApp(tk::Interp& root, AppConfig config, InputBackend* backend = nullptr,
            std::shared_ptr<input::Facility> facility = nullptr, Dialogs* dialogs = nullptr);
  ~TivornApp();
  TivornApp(const TivornApp&) = delete;
  TivornApp& operator=(const TivornApp&) = delete;

  // ---- program entry and close (app.cpp) ----
  void _quit();
  // The configuration as closing writes it: the form, or `cfg` when the
  // form is invalid or that write fails. True when one of them was written;
  // never fails. Touches no window, so it also serves when the display is
  // gone.
  bool _save_config();

  // ---- theme and building blocks (theme.cpp) ----
  tk::Widget _card(const tk::Widget& parent, const std::string& title);
  tk::Widget _lbl(const tk::Widget& parent, const std::string& text, int row, int col = 0);
  // A hint text in a card (made by _card), wrapped at the card's width; the
  // caller places it.
  tk::Widget _hint(const tk::Widget& card, const std::string& text, const std::string& style = "Muted.TLabel");
  // (outer, inner) of a new scrollable tab page in the notebook nb.
  std::pair<tk::Widget, tk::Widget> _scrollable(const tk::Widget& nb);

  // ---- views and layout (views.cpp) ----
  void _build();
  void _build_mini();
  void _on_resize(const std::string& widget, int width, int height);
  void _set_mini(bool mini);
  void _stack_mini_buttons(bool stacked);
  // Puts the full view's START and STOPP one above the other (true) or side
  // by side (false).
  void _stack_bar_buttons(bool stacked);
  // Chooses font and arrangement of START and STOPP for the window's width.
  void _fit_bar(long long width);
  // Wraps the status lines at the width they have (or will have in a
  // window window_width wide) and moves the pointer position below the
  // counters when they do not fit beside each other.
  void _fit_status_block(std::optional<int> window_width = std::nullopt);
  // The same for the compact view's status.
  void _fit_mini_status(std::optional<int> window_width = std::nullopt);
  // Asks for the minimum size again where the window was made smaller
  // (or held at the minimum by the window system alone).
  void _keep_minimum(int width, int height);
  // Arranges the button pairs of both views for the window's width and
  // their texts, and keeps the window's minimum size at what the compact
  // view needs. Runs once the widgets have taken their new sizes.
  void _fit_to_texts();
  void _fit_to_texts_soon();
  void _on_wheel(const WheelEvent& event);
  // Combo and spin boxes take the wheel only while they have the keyboard
  // focus; elsewhere it scrolls the page.
  void _bind_field_wheels();
  bool _field_takes_wheel(const std::string& widget);
  void _restore_geometry(const std::string& geometry);

  // ---- tab pages (tabs.cpp); each returns the page's outer frame ----
  tk::Widget _tab_click(const tk::Widget& nb);
  tk::Widget _tab_position(const tk::Widget& nb);
  tk::Widget _tab_macro(const tk::Widget& nb);
  tk::Widget _tab_settings(const tk::Widget& nb);
  // The SETUP tab's card in a Wayland session (wayland_card.cpp).
  void _wayland_card(const tk::Widget& inner);
  // Its binding lines on the hotkeys of the moment (wayland_card.cpp).
  void _refresh_wayland_bindings();

  // ---- form binding and profiles (form.cpp) ----
  static std::string _key_for(const LabelTable& mapping, const std::string& value);
  static std::string _fmt(double value);
  // The field's number (rounded half to even for integer fields), or a
  // failure (std::runtime_error) carrying one German message.
  double _num(const tk::StringVar& variable, const std::string& label, double minimum = 0,
              bool integer = false);
  void _load(const AppConfig& config);
  // A new configuration from the form, or a failure carrying one German
  // message (several lines possible).
  AppConfig _collect();
  // _collect for a command: on failure the message goes to an error box
  // titled "Tivorn" and nothing is returned.
  std::optional<AppConfig> _collect_or_report();
  void _profile_save();
  void _profile_load();
  void _reset();
  void _apply_on_top();

  // ---- inbox, status and click commands (status.cpp) ----
  // Wires the inbox to wake the UI thread and schedules the first poll;
  // the constructor's last step.
  void _start_polling();
  // Drains the inbox and refreshes the status block; runs when a message
  // arrives, and every POLL_MS while a run counts or the pointer position
  // is on screen.
  void _poll();
  // Makes sure a poll comes within POLL_MS (after something began that
  // needs refreshing: a run, the status block coming into view).
  void _keep_polling();
  // Whether the pointer position display is on screen now.
  bool _pointer_shown();
  // Starts the facility's pointer motion reports, where it has them.
  void _watch_pointer();
  // Shows the pointer position if it is on screen and may have changed;
  // whether the next poll should look again.
  bool _refresh_pointer();
  void _set_status(const std::string& text, bool active = false);
  void _sync_state();

  // ---- commands (commands.cpp) ----
  // Makes the hotkey manager, whose combos reach _handle_hotkey.
  void _listen_for_hotkeys();
  // A combo pressed anywhere: the new hotkey while one is awaited on the
  // SETUP page, else the command it is assigned to.
  void _handle_hotkey(const std::string& combo);
  // Runs command as its hotkey would; also for commands that name it
  // instead of pressing its keys (another start's command line, the
  // desktop's shortcuts).
  void _run_command(Command command);
  void start_clicking();
  void stop_all();
  void toggle_clicking();

  // ---- engine reports and pointer text (status.cpp) ----
  void _on_tick(long long count);           // engine thread
  void _on_countdown(double seconds_left);  // engine thread
  std::string _mouse_text();

  // ---- position picker and point list (picker.cpp) ----
  void _pick(const std::string& target);
  void _use_position(const std::string& target, int x, int y);
  void capture_cursor();
  void _refresh_sequence();
  std::optional<int> _selected();
  void _seq_remove();
  void _seq_move(int step);
  void _seq_clear();

  // ---- hotkey assignment and desktop shortcuts (hotkey_commands.cpp) ----
  void _capture_hotkey(const std::string& name);
  // Asks the desktop to bind the hotkeys that have keys as its own
  // shortcuts, where the session has one to ask (Wayland), in a new
  // binding that replaces any earlier one; presses arrive as commands.
  void _bind_desktop_shortcuts();
  // The same when the hotkeys differ from what the desktop was asked for
  // and it bound them (or has not answered yet).
  void _rebind_desktop_shortcuts();
  void _desktop_shortcut_pressed(Command command, long long generation);
  void _desktop_shortcuts_answered(ShortcutsAnswer answer, std::size_t bound, long long generation);
  void _refresh_hotkeys();

  // ---- macro commands (macro_commands.cpp) ----
  void toggle_record();
  void toggle_play();
  void _macro_save();
  void _macro_load();
  void _macro_clear();
  // The AUFNAHME card's line about the current macro.
  std::string _macro_summary() const;
  bool _has_focus();
  // Why recordings cannot take keys on this system, or nothing.
  std::optional<std::string> _key_recording_refusal() const;

  // ---- fields ----
  tk::Interp& root;
  AppConfig cfg;
  // Owned only when the app made it; `backend` is what everyone uses.
  std::unique_ptr<InputBackend> owned_backend_;
  InputBackend* backend = nullptr;
  std::shared_ptr<input::Facility> facility_;
  std::unique_ptr<Dialogs> owned_dialogs_;
  Dialogs* dialogs = nullptr;
  Inbox inbox;
  std::unique_ptr<ClickEngine> engine;
  std::unique_ptr<MacroPlayer> player;
  std::unique_ptr<MacroRecorder> recorder;  // set while a recording runs
  Macro macro;
  // Keys the last recording could not name; 0 for a loaded or cleared macro.
  long long _skipped_keys = 0;
  // Whether this window has the keyboard focus, for the recorder's listener
  // thread; the poll keeps it current while a recording runs.
  std::shared_ptr<std::atomic<bool>> _own_focus = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<HotkeyManager> hotkeys;
  // The desktop's binding of the hotkeys, where there is one; what it was
  // asked for, its answer, and which binding this is (0: none made yet).
  std::unique_ptr<DesktopShortcuts> desktop_shortcuts;
  std::vector<DesktopShortcut> _shortcuts_asked;
  std::optional<ShortcutsAnswer> _shortcuts_answer;
  unsigned _shortcuts_generation = 0;

  // Shared with the engine thread; _started_at holds steady_clock ticks or
  // NOT_STARTED.
  static constexpr std::int64_t NOT_STARTED = INT64_MIN;
  std::atomic<long long> _count{0};
  std::atomic<double> _countdown{0.0};
  std::atomic<std::int64_t> _started_at{NOT_STARTED};

  std::optional<std::string> _capturing;
  std::optional<tk::Widget> _picker;
  // The open (or last) overlay's bindings and timers; replaced by the next
  // _pick, never from inside one of its own callbacks.
  std::unique_ptr<tk::Callbacks> _picker_tcl;
  // Closes the open overlay without using a point.
  std::function<void()> _picker_cancel;
  std::optional<bool> _mini;
  std::optional<bool> _stacked;
  std::optional<bool> _bar_stacked;
  std::optional<bool> _hint_beside;
  bool _fit_pending = false;
  // What a label adds around its text (its padding), in pixels.
  long long _label_chrome = 0;
  // Height of a one-line status in the big font.
  long long _status_line_h = 0;
  // _keep_minimum: the size it asked for, until the answer comes; a size
  // at or below the minimum that the window manager kept against it.
  std::optional<std::pair<int, int>> _asked_size, _refused_size;
  std::string _fit_command;
  std::optional<bool> _status_active;
  // The missing system permissions found at start-up, as a status text.
  std::optional<std::string> _permission_notice;
  // Polling: the pending timer ("" when none), whether a poll is running
  // (a modal box inside it runs the event loop) and whether another poll
  // was asked for meanwhile.
  std::string _poll_timer;
  bool _in_poll = false;
  bool _poll_again = false;
  std::unique_ptr<tk::Wakeup> _wakeup;
  // Pointer motion as the facility reports it (unset where it cannot): the
  // listener thread marks a move, the poll looks at the pointer only then.
  std::shared_ptr<std::atomic<int>> _pointer_motion;
  std::unique_ptr<input::Listener> _pointer_watch;
  bool _pointer_was_shown = false;
  // Path name of a tab page's outer frame → its canvas.
  std::map<std::string, tk::Widget> _scrollers;
  std::vector<Point> sequence;

  // Compact view.
  tk::Widget mini, mini_status, mini_count, mini_unit, mini_btns, mini_start, mini_stop;
  tk::Widget mini_status_box, mini_row;
  // Never shown: measures how high the compact status is at a given width.
  tk::Widget mini_status_measure;
  tk::StringVar interval, unit;
  // Full view.
  tk::Widget full, status_box, status_label, stat_count, stat_cps, stat_time, stat_hint;
  tk::Widget start_btn, stop_btn, notebook;
  tk::Widget stats_row, bar, start_wrap, stop_wrap;
  // KLICKEN.
  tk::StringVar action, key, button, click_type, hold, jitter, repeat_mode, repeat_count, duration,
      start_delay;
  tk::Widget key_entry, button_box;
  // POSITION.
  tk::StringVar pos_mode, fx, fy, pos_jitter;
  tk::BoolVar restore;
  tk::Widget seq_list, capture_hint;
  // MAKRO.
  tk::Widget rec_btn, play_btn, macro_info, record_keys_box;
  tk::StringVar macro_repeat, macro_speed, macro_pause;
  tk::BoolVar record_keys;
  // SETUP.
  std::map<std::string, tk::Widget> hotkey_labels, hotkey_buttons;
  // The Wayland card's back end in use, binding lines and the desktop's
  // answer to the request to bind the hotkeys; unset outside a Wayland
  // session.
  tk::Widget wayland_back_end, wayland_bindings, shortcuts_answer;
  tk::BoolVar on_top, minimize, beep, failsafe;

  // Every Tcl command this object registered (bindings, -command, traces,
  // timers). Declared last so that it goes first: nothing Tk calls later can
  // reach a destroyed object.
  tk::Callbacks tcl;
};

}  // namespace tivorn
