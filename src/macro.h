// Macros: recorded mouse events, the macro file, the recorder and the player.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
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
  std::string kind;    // "press", "release", "move" or "scroll"
  int x = 0;
  int y = 0;
  std::string button = "left";
  int dx = 0;
  int dy = 0;
  bool operator==(const MacroEvent&) const = default;
};

// An ordered list of events; never changed after creation, so the window and
// the player may share one.
class Macro {
 public:
  explicit Macro(std::vector<MacroEvent> events = {});
  const std::vector<MacroEvent>& events() const { return events_; }
  double duration() const;
  long long click_count() const;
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

// Records clicks, drags and scrolling anywhere on the desktop.
class MacroRecorder {
 public:
  explicit MacroRecorder(std::function<bool(int, int)> ignore = {},
                         std::shared_ptr<input::Facility> facility = nullptr);
  ~MacroRecorder();
  MacroRecorder(const MacroRecorder&) = delete;
  MacroRecorder& operator=(const MacroRecorder&) = delete;

  bool recording() const;
  // Fails with the input facility's message.
  void start();
  // Ends the recording; every held button gets a release. Never fails.
  Macro stop();

  // The listener's handlers (public so that they can be driven directly).
  void _on_click(double x, double y, const std::optional<std::string>& button, bool pressed);
  void _on_move(double x, double y);
  void _on_scroll(double x, double y, double dx, double dy);

 private:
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
  void _run(Macro macro, long long repeat, double speed, long long loop_pause_ms);
  void _apply(const MacroEvent& event, std::set<std::string>& held);

  InputBackend& backend;
  std::function<void(long long, long long)> on_progress;
  std::function<void(const std::string&)> on_finished;
  StopEvent _stop;
  std::atomic<bool> _running{false};
  // Last, so that it goes first: the worker ends before what it uses.
  WorkerThread _thread;
};

}  // namespace tivorn
