// A scripted input facility for tests: records every call in order, answers
// the pointer position from a script, fails on request, and lets a test
// deliver listener events by hand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input/facility.h"
#include "input/held_input.h"

namespace tivorn::input {

class NullFacility : public Facility {
 public:
  NullFacility();

  // Calls are recorded as lines: "position", "move 10 20", "press left",
  // "release left", "scroll 0 -3", "key_down a", "key_up f6".
  std::vector<std::string> calls() const;
  void clear_calls();
  // Waits (up to timeout) until at least n calls were recorded.
  bool wait_for_calls(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  // Positions answered in turn; the last one is repeated. Default (500, 500).
  // UNKNOWN among them fails that read with PositionUnknown.
  void script_positions(std::vector<std::pair<double, double>> positions);
  static constexpr std::pair<double, double> UNKNOWN{std::numeric_limits<double>::quiet_NaN(),
                                                     std::numeric_limits<double>::quiet_NaN()};
  // The nth (from 1) call whose line starts with `prefix` fails with
  // input::Error(message) and is recorded with the suffix " !".
  void fail_on(std::string prefix, int nth, std::string message);
  // Runs on the calling thread after each recorded call (before it returns);
  // lets a test act at an exact point of a worker's sequence.
  void on_call(std::function<void(const std::string& line)> hook);
  // When false, listeners fail to start with this message.
  void set_listeners_fail(std::optional<std::string> message);

  // What back_end() answers; BackEnd::platform unless set.
  void set_back_end(BackEnd back_end) { back_end_ = back_end; }
  BackEnd back_end() const override { return back_end_; }
  // What key_recording_refusal() answers; nothing unless set. Set it
  // before other threads use the facility.
  void set_key_recording_refusal(std::optional<std::string> why) { key_refusal_ = std::move(why); }
  std::optional<std::string> key_recording_refusal() const override { return key_refusal_; }

  // Names of the named-key table (the required vocabulary plus a few more).
  // Keys outside it, and characters that no keyboard types, fail with the
  // messages of the system facilities and are not recorded.
  void set_named_keys(std::set<std::string> names);

  // Delivers events to every started listener of the kind, on this thread.
  void send_key_press(const KeyEvent& key);
  void send_key_release(const KeyEvent& key);
  void send_click(double x, double y, const std::optional<std::string>& button, bool pressed);
  void send_move(double x, double y);
  void send_scroll(double x, double y, double dx, double dy);
  // Number of listeners of each kind currently started.
  int keyboard_listeners() const;
  int mouse_listeners() const;

  std::pair<double, double> pointer_position() override;
  void move_pointer(int x, int y) override;
  void press_button(Button button) override;
  void release_button(Button button) override;
  void scroll(int dx, int dy) override;
  void press_key(const Key& key) override;
  void release_key(const Key& key) override;
  bool has_named_key(std::string_view lower_name) const override;
  // Records the release of every key and button pressed and not released
  // since, keys first, as "key_up a" and "release left" lines.
  void release_held(std::chrono::milliseconds wait) override;
  std::unique_ptr<Listener> keyboard_listener(KeyboardHandlers handlers) override;
  std::unique_ptr<Listener> mouse_listener(MouseHandlers handlers) override;

 private:
  BackEnd back_end_ = BackEnd::platform;
  std::optional<std::string> key_refusal_;
  class NullListener;
  void record(const std::string& line);
  void check(const Key& key) const;
  static std::string key_text(const Key& key);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::deque<std::pair<double, double>> positions_;
  std::pair<double, double> last_position_{500, 500};
  struct Failure {
    std::string prefix;
    int nth;
    std::string message;
    int seen = 0;
  };
  std::vector<Failure> failures_;
  std::function<void(const std::string&)> hook_;
  std::optional<std::string> listeners_fail_;
  std::set<std::string> named_keys_;
  std::vector<NullListener*> listeners_;
  HeldInput<std::string> held_;  // the keys' texts as recorded
};

}  // namespace tivorn::input
