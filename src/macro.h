// Macros: recorded mouse and key events, the macro file, the recorder and
// the player.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "input/facility.h"
#include "input_backend.h"
#include "stop_event.h"
#include "worker_thread.h"

namespace tivorn {

namespace json {
class Value;
}

struct MacroEvent {
  double delay = 0.0;  // seconds since the previous event
  // "press", "release", "move", "scroll", or "key_down" / "key_up"
  std::string kind;
  int x = 0;  // for key events: where the pointer was; playback leaves it
  int y = 0;
  std::string button = "left";
  int dx = 0;
  int dy = 0;
  std::string key{};  // key name of "key_down" and "key_up" ("a", "shift", "f5", …)
  bool operator==(const MacroEvent&) const = default;
};

// Whether an event presses or releases a key rather than acting with the mouse.
bool is_key_event(const MacroEvent& event);

// An ordered list of events; never changed after creation, so the window and
// the player may share one.
class Macro {
 public:
  explicit Macro(std::vector<MacroEvent> events = {});
  const std::vector<MacroEvent>& events() const { return events_; }
  double duration() const;
  long long click_count() const;
  // Key strokes: the "key_down" events of keys not held already, so that a
  // held key's repeats count once.
  long long key_count() const;
  // Writes the macro file; fails with the system's message.
  void save(const std::filesystem::path& path) const;
  // Reads a macro file; fails with a message for the user.
  static Macro load(const std::filesystem::path& path);
  // The macro in an already parsed macro file; fails like load.
  static Macro from_json(const json::Value& document);

 private:
  std::vector<MacroEvent> events_;
};

inline constexpr double MOVE_SAMPLE_S = 0.015;

// The key a recording keeps of a listener's key event: named keys by their
// name, letters and digits by their key whatever Shift or Caps Lock made of
// them ("a" also for "A"), other keys by the character they type without
// modifiers where the listener knows it ("-" for "_"), else by the one they
// typed; lower case where that is one character too. Nothing for a key
// without a name.
std::optional<std::string> recorded_key_name(const KeyEvent& key);

// What a recording with keys needs to know from the program: which combos
// are its own hotkeys (never recorded), and whether its window has the
// keyboard focus (keys typed there are left out, as clicks on it are).
struct KeyRecording {
  // Canonical combos, as stored ("f9", "ctrl+f9"); empty ones never match.
  std::set<std::string> hotkeys;
  // Read on the listener's thread; nothing means never.
  std::function<bool()> own_window_focused;
  // Where the keys come from; nothing means the facility's keyboard
  // listener (the Mac hears them in its hotkey listener process instead).
  std::function<std::unique_ptr<input::Listener>(input::KeyboardHandlers)> listen;
};

// Records clicks, drags and scrolling anywhere on the desktop, and with
// KeyRecording also key presses and releases.
class MacroRecorder {
 public:
  explicit MacroRecorder(std::function<bool(int, int)> ignore = {},
                         std::shared_ptr<input::Facility> facility = nullptr,
                         std::optional<KeyRecording> keys = std::nullopt);
  ~MacroRecorder();
  MacroRecorder(const MacroRecorder&) = delete;
  MacroRecorder& operator=(const MacroRecorder&) = delete;

  bool recording() const;
  // Fails with the input facility's message.
  void start();
  // Ends the recording; every held button and key gets a release. Never
  // fails.
  Macro stop();
  // Keys of this recording that could not be named, and so are missing.
  long long skipped_keys() const;
  bool records_keys() const { return keys_.has_value(); }

  // The listener's handlers (public so that they can be driven directly).
  void _on_click(double x, double y, const std::optional<std::string>& button, bool pressed);
  void _on_move(double x, double y);
  void _on_scroll(double x, double y, double dx, double dy);
  void _on_key(const KeyEvent& key, bool pressed);

 private:
  // A held key is known by its key code where the listener gives one, so
  // that its release finds it whatever the modifiers made of its character.
  using KeyId = std::variant<long, std::string>;
  static KeyId key_id(const KeyEvent& key, const std::string& fallback);
  std::optional<std::pair<double, double>> _pointer() const;
  std::pair<double, double> _key_place_locked(
      const std::optional<std::pair<double, double>>& pointer) const;
  void _on_key_press(const KeyEvent& key);
  void _on_key_release(const KeyEvent& key);
  // Takes back the presses of the modifiers of a hotkey that the recording
  // has just taken, while nothing else followed them.
  void _drop_trailing_modifiers(const std::set<std::string>& modifiers);
  void _add_key_locked(const std::string& kind, const std::string& name, double x, double y);
  // A modifier taken back for a hotkey and still held goes in again before
  // the next key or click, which may need it.
  void _restore_taken_back_locked(double x, double y);
  void _start_keys();

  void _add(const std::string& kind, double x, double y, const std::string& button = "left",
            int dx = 0, int dy = 0);
  // _add for a caller that holds _lock already.
  void _add_locked(const std::string& kind, double x, double y, const std::string& button = "left",
                   int dx = 0, int dy = 0);
  static std::optional<std::string> _button_name(const std::optional<std::string>& button);

  std::function<bool(int, int)> ignore;
  std::shared_ptr<input::Facility> facility_;
  std::vector<MacroEvent> events;
  std::unique_ptr<input::Listener> _listener;
  std::atomic<bool> recording_{false};
  double _last = 0.0;
  double _last_move = 0.0;
  std::set<std::string> _held;
  std::set<std::string> _ignored_held;
  mutable std::mutex _lock;

  // Keys, under _lock: the keyboard listener's thread changes them, a
  // click may put a modifier taken back in again, stop() reads them.
  std::optional<KeyRecording> keys_;
  std::unique_ptr<input::Listener> _key_listener;
  std::map<KeyId, std::string> _keys_held;         // recorded presses → their name
  std::set<KeyId> _keys_left_out;                  // presses not recorded, nor their release
  std::map<KeyId, std::string> _modifiers_down;    // every modifier key down → its modifier
  std::set<KeyId> _unnamed_down;                   // keys skipped for want of a name
  std::map<KeyId, std::string> _taken_back;        // modifiers of a hotkey, still held
  long long _skipped_keys = 0;
};

// Plays a macro through an InputBackend on the worker thread "tivorn-macro".
class MacroPlayer {
 public:
  explicit MacroPlayer(InputBackend& backend,
                       std::function<void(long long loop, long long total)> on_progress = {},
                       std::function<void(const std::string&)> on_finished = {});
  ~MacroPlayer();
  MacroPlayer(const MacroPlayer&) = delete;
  MacroPlayer& operator=(const MacroPlayer&) = delete;

  bool play(const Macro& macro, long long repeat = 1, double speed = 1.0,
            long long loop_pause_ms = 0);
  void stop();
  bool playing() const;
  bool join(std::optional<double> timeout_s = {});

 private:
  // What the run holds down: released at its end, however it ends.
  struct Held {
    std::set<std::string> buttons;
    std::set<std::string> keys;
  };
  void _run(Macro macro, long long repeat, double speed, long long loop_pause_ms);
  void _apply(const MacroEvent& event, Held& held);

  InputBackend& backend;
  std::function<void(long long, long long)> on_progress;
  std::function<void(const std::string&)> on_finished;
  StopEvent _stop;
  std::atomic<bool> _running{false};
  // Last, so that it goes first: the worker ends before what it uses.
  WorkerThread _thread;
};

}  // namespace tivorn
