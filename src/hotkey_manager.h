// The hotkey manager, which reports every key combination pressed anywhere
// on the desktop, and the hotkey listener process it may run for that.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "input/facility.h"
#include "key_names.h"
#include "platform/platform.h"

namespace tivorn {

// Marker argument with which the program starts its hotkey listener process.
inline constexpr std::string_view HOTKEY_LISTENER_MARKER = "--tivorn-hotkey-listener";

// Delivers every key combination pressed on the desktop to `dispatch`, either
// from a listener thread in this process or, through a socket, from a hotkey
// listener process (a fresh instance of this program).
class HotkeyManager {
 public:
  enum class Mode { in_process, child_process };
  // The platform's way of listening: a child process on macOS, else in process.
  static Mode default_mode();

  explicit HotkeyManager(std::function<void(const std::string&)> dispatch,
                         std::shared_ptr<input::Facility> facility = nullptr,
                         Mode mode = default_mode(),
                         std::string program = {});
  ~HotkeyManager();
  HotkeyManager(const HotkeyManager&) = delete;
  HotkeyManager& operator=(const HotkeyManager&) = delete;

  // true when listening was set up; false with the message in `error`.
  // A second start while listening changes nothing; after the listener
  // process was lost (see on_lost) it starts a new one. In child-process
  // mode, call it from a thread that lives as long as the listening should
  // (the UI thread): on Linux the child ends when the thread that started
  // it ends.
  bool start();
  // Ends listening; safe without start. Terminates and reaps the child, but
  // does not wait for the pump, which ends within one 0.5 s wait (the
  // destructor joins it).
  void stop();

  // A keyboard listener for a recording that wants the keys themselves:
  // the facility's own in process; through the child, the keys that it
  // sends while such a listener is started (see listener_key_lines.h),
  // delivered on the pump thread. Its run() is not offered there. The
  // listener may outlive the manager; it then hears nothing more.
  std::unique_ptr<input::Listener> key_listener(input::KeyboardHandlers handlers);
  Mode mode() const { return mode_; }
  // What the pump hands the keys to, shared with the listener that set it.
  struct KeyTap;

  std::optional<std::string> error;
  // Called once on the pump thread when the hotkey listener process ends
  // by itself (crashed, killed, lost its display), after it has been
  // reaped: from then on no hotkeys arrive. Set it before start().
  std::function<void()> on_lost;

 private:
  void start_in_process();
  void start_child();
  void pump(platform::ListenerProcess& process);

  std::function<void(const std::string&)> dispatch_;
  std::shared_ptr<input::Facility> facility_;
  Mode mode_;
  std::string program_;
  std::unique_ptr<input::Listener> listener_;
  std::unique_ptr<detail::ComboTracker> tracker_;
  // The hotkey listener process; the pump holds it too, until it ends.
  std::shared_ptr<platform::ListenerProcess> process_;
  std::shared_ptr<KeyTap> key_tap_;
  std::atomic<bool> alive_{false};
  std::atomic<bool> lost_{false};
  std::thread pump_;
};

// Entry of the hotkey listener process: listens on the calling thread (the
// process's main thread) and writes one combo per line to the channel
// `out` until the process is terminated or the program's end of the
// channel closes. The keyboard comes from `facility`, the system's input
// facility when none is given. Returns the exit status.
int _listen_in_process(int out, std::shared_ptr<input::Facility> facility = nullptr);

// Called first by main: when argv carries the marker, runs the listener
// process and returns its exit status; otherwise returns nothing.
std::optional<int> run_hotkey_listener_if_requested(
    int argc, char** argv, std::shared_ptr<input::Facility> facility = nullptr);

}  // namespace tivorn
