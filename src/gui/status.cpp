// Inbox polling, the status block and the button states.
//
// Every number shown here is formatted without the C library's locale: the
// window must show "." as decimal point even when the process runs under a
// German (or any other) LC_NUMERIC.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string_view>

#include "gui/app.h"
#include "gui/permission_notice.h"
#include "gui/theme.h"
#include "gui/window_restore.h"
#include "number_text.h"
#include "unicode.h"

namespace tivorn {

namespace {

// value with one decimal, rounded from its exact binary value with an exact
// tie going to the even digit, as printf rounds in the "C" locale, whatever
// the process locale is.
std::string one_decimal(double value) { return number_text::fixed(value, 1); }

// Decimal digits grouped by three with "." (1234567 → "1.234.567").
std::string grouped(long long value) {
  const bool negative = value < 0;
  // The magnitude as unsigned, so that the most negative value survives too.
  unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                          : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

// What the pointer did since the last poll looked, as the motion listener
// and the poll hand it to each other.
constexpr int POINTER_QUIET = 0;    // nothing; the next move rings
constexpr int POINTER_MOVED = 1;    // moved; a poll is on its way
constexpr int POINTER_WATCHED = 2;  // a poll looked; the next poll looks again

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::int64_t now_ticks() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

double seconds_since(std::int64_t ticks) {
  const std::chrono::steady_clock::duration elapsed(now_ticks() - ticks);
  return std::max(0.0, std::chrono::duration<double>(elapsed).count());
}

// "ZEIT m:ss": whole minutes without upper limit, whole seconds of the rest.
std::string elapsed_text(double elapsed) {
  const auto whole = static_cast<long long>(std::floor(elapsed));
  const long long seconds = whole % 60;
  return "ZEIT " + std::to_string(whole / 60) + ":" + (seconds < 10 ? "0" : "") +
         std::to_string(seconds);
}

std::string failure_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unbekannter Fehler";
  }
}

// Sets a label's text only when it differs: an unchanged text costs no
// geometry pass and no redraw.
void show_text(const tk::Widget& label, const std::string& text) {
  if (label.cget("-text") != text) label.configure({"-text", text});
}

}  // namespace

void TivornApp::_start_polling() {
  // Messages wake the UI thread the moment they are posted; the timer is
  // only for what changes without a message.
  _wakeup = std::make_unique<tk::Wakeup>([this] { _poll(); });
  inbox.set_on_post(_wakeup->ringer());
  _watch_pointer();
  // Any map in the window (the window shown again, the full view packed
  // again) may bring the pointer position back on screen.
  tcl.bind(".", "<Map>", {}, [this](const tk::Args&) { _keep_polling(); });
  _keep_polling();
}

void TivornApp::_watch_pointer() {
  try {
    std::shared_ptr<input::Facility> facility = facility_ ? facility_ : input::system_facility();
    auto motion = std::make_shared<std::atomic<int>>(POINTER_QUIET);
    // The listener's thread touches only what it holds here, never the app.
    std::function<void()> ring = _wakeup->ringer();
    auto watch = facility->pointer_motion_listener([motion, ring] {
      // Only the first move after a quiet spell wakes the UI thread; while
      // the pointer keeps moving the polls look at it every POLL_MS.
      if (motion->exchange(POINTER_MOVED) == POINTER_QUIET) ring();
    });
    if (!watch) return;
    watch->start();
    _pointer_watch = std::move(watch);
    _pointer_motion = std::move(motion);
  } catch (const std::exception&) {
    // Without motion reports every poll asks for the pointer.
  }
}

bool TivornApp::_refresh_pointer() {
  const bool shown = _pointer_shown();
  const bool newly_shown = shown && !_pointer_was_shown;
  _pointer_was_shown = shown;
  if (!shown) return false;
  if (!_pointer_motion) {
    show_text(stat_hint, "X/Y " + _mouse_text());
    return true;
  }
  const int seen = _pointer_motion->exchange(POINTER_WATCHED);
  if (seen == POINTER_MOVED || newly_shown) {
    show_text(stat_hint, "X/Y " + _mouse_text());
    return true;  // look again in POLL_MS: it may still be moving
  }
  // A whole poll period without a move: rest until the next move rings,
  // unless one came just now.
  int watched = POINTER_WATCHED;
  if (!_pointer_motion->compare_exchange_strong(watched, POINTER_QUIET)) return true;
  // One more look before resting: XWayland reports no motion when the
  // pointer leaves the last X window for a native one, and from then on its
  // position is unknown.
  show_text(stat_hint, "X/Y " + _mouse_text());
  return false;
}

void TivornApp::_keep_polling() {
  if (!_poll_timer.empty() || !root.alive()) return;
  _poll_timer = tcl.after(POLL_MS, [this] {
    _poll_timer.clear();
    _poll();
  });
}

bool TivornApp::_pointer_shown() {
  try {
    return root.call_bool({"winfo", "viewable", stat_hint});
  } catch (const tk::Error&) {
    return false;
  }
}

void TivornApp::_poll() {
  // Nothing is left to refresh once the window is gone.
  if (!root.alive()) return;
  // A modal box opened by a message handler runs the event loop: messages
  // then wait until it is closed, and the poll that opened it starts over.
  if (_in_poll) {
    _poll_again = true;
    return;
  }
  _in_poll = true;
  _poll_again = false;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{_in_poll};

  // One failing step must not take the rest of the poll with it, and above
  // all not the next poll. There is no log, so a failure becomes the status.
  auto report = [this](std::exception_ptr failure) {
    try {
      _set_status("Fehler: " + failure_text(failure), true);
    } catch (...) {
      // The status line itself is broken; the next poll tries again.
    }
  };

  while (std::optional<AppMessage> message = inbox.try_take()) {
    try {
      const AppMessage& m = *message;
      if (m.kind == "hotkey") {
        _handle_hotkey(m.text(0));
      } else if (m.kind == "command") {
        _run_command(static_cast<Command>(m.number(0)));
      } else if (m.kind == "shortcut") {
        _desktop_shortcut_pressed(static_cast<Command>(m.number(0)), m.number(1));
      } else if (m.kind == "shortcuts") {
        _desktop_shortcuts_answered(static_cast<ShortcutsAnswer>(m.number(0)),
                                    static_cast<std::size_t>(m.number(1)), m.number(2));
      } else if (m.kind == "finished") {
        const std::string reason = m.text(1);
        _count = m.number(0);
        _countdown = 0.0;
        const bool error = starts_with(reason, "Fehler");
        _set_status(reason, error || starts_with(reason, "Ecke"));
        if (error) dialogs->error("Tivorn", reason);
        if (cfg.beep) root.call({"bell", "-displayof", "."});
        if (cfg.minimize_on_start) restore_in_background(root);
        _sync_state();
      } else if (m.kind == "macro_progress") {
        std::string text = "Makro " + std::to_string(m.number(0));
        if (m.number(1) != 0) text += " / " + std::to_string(m.number(1));
        _set_status(text, true);
      } else if (m.kind == "hotkeys_lost") {
        _set_status(hotkey_failure_status(*this), true);
      } else if (m.kind == "macro_finished") {
        const std::string reason = m.text(0);
        _set_status(reason, starts_with(reason, "Fehler"));
        _sync_state();
      }
    } catch (...) {
      report(std::current_exception());
    }
  }

  try {
    // Keys typed into this window stay out of a recording.
    if (recorder) _own_focus->store(_has_focus());
  } catch (...) {
    report(std::current_exception());
  }

  try {
    if (engine->running()) {
      const double countdown = _countdown.load();
      const std::int64_t started = _started_at.load();
      if (countdown > 0) {
        _set_status("Start in " + one_decimal(countdown) + " s …", true);
      } else if (started != NOT_STARTED) {
        _set_status("Läuft", true);
        const double elapsed = seconds_since(started);
        show_text(stat_time, elapsed_text(elapsed));
        const long long count = _count.load();
        if (elapsed > 0.5 && count > 1)
          show_text(stat_cps,
                    "TEMPO " + one_decimal(static_cast<double>(count - 1) / elapsed) + "/S");
      }
    }
  } catch (...) {
    report(std::current_exception());
  }

  bool pointer_pending = false;
  try {
    const std::string count_text = "KLICKS " + grouped(_count.load());
    show_text(stat_count, count_text);
    show_text(mini_count, count_text);
    pointer_pending = _refresh_pointer();
  } catch (...) {
    report(std::current_exception());
  }

  if (!root.alive()) return;
  if (_poll_again) {
    // Messages came while a box of this poll was open.
    _poll_again = false;
    if (_poll_timer.empty())
      _poll_timer = tcl.after(0, [this] {
        _poll_timer.clear();
        _poll();
      });
  } else if (pointer_pending || engine->running()) {
    _keep_polling();
  }
}

void TivornApp::_set_status(const std::string& text, bool active) {
  const std::string shown = unicode::upper(text);
  if (status_label.cget("-text") != shown) {
    show_text(status_label, shown);
    show_text(mini_status, shown);
    _fit_status_block();
    _fit_to_texts_soon();
  }
  if (_status_active == active) return;
  _status_active = active;
  // The styles are shared, so both views' status blocks change together.
  const char* background = active ? FG : BG;
  const char* foreground = active ? BG : FG;
  root.call({"ttk::style", "configure", "Status.TFrame", "-background", background});
  for (const char* style : {"Status.TLabel", "Stat.TLabel", "MiniStatus.TLabel"})
    root.call({"ttk::style", "configure", style, "-background", background, "-foreground", foreground});
}

void TivornApp::_sync_state() {
  const bool busy = engine->running();
  const bool macro_busy = player->playing() || recorder != nullptr;
  const Hotkeys& keys = cfg.hotkeys;

  const char* start_state = busy || macro_busy ? "disabled" : "normal";
  const char* stop_state = busy || macro_busy ? "normal" : "disabled";
  start_btn.configure({"-text", "START [" + pretty_combo(keys.toggle) + "]", "-state", start_state});
  stop_btn.configure({"-text", "STOPP [" + pretty_combo(keys.panic) + "]", "-state", stop_state});
  mini_start.configure({"-text", "START " + pretty_combo(keys.toggle), "-state", start_state});
  mini_stop.configure({"-text", "STOPP " + pretty_combo(keys.panic), "-state", stop_state});

  const bool key_action = action.get() == "key";
  key_entry.configure({"-state", key_action ? "normal" : "disabled"});
  button_box.configure({"-state", key_action ? "disabled" : "readonly"});

  const std::string record_combo = "[" + pretty_combo(keys.record) + "]";
  rec_btn.configure({"-text", recorder ? "■ STOPP " + record_combo : "● AUFNEHMEN " + record_combo});
  const std::string play_combo = "[" + pretty_combo(keys.play) + "]";
  play_btn.configure(
      {"-text", player->playing() ? "■ STOPP " + play_combo : "▶ ABSPIELEN " + play_combo});
  macro_info.configure({"-text", _macro_summary()});
  capture_hint.configure(
      {"-text", "Oder: Maus hinhalten, " + pretty_combo(keys.capture) + " drücken."});
  _fit_to_texts_soon();
}

void TivornApp::_on_tick(long long count) {
  // Only this thread sets the start time during a run, so test-then-store
  // cannot race with another writer.
  if (_started_at.load() == NOT_STARTED) _started_at = now_ticks();
  _count = count;
}

void TivornApp::_on_countdown(double seconds_left) { _countdown = seconds_left; }

std::string TivornApp::_mouse_text() {
  try {
    const Point p = backend->position();
    return std::to_string(p.x) + ", " + std::to_string(p.y);
  } catch (...) {
    return "–";
  }
}

}  // namespace tivorn
