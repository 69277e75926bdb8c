// Synthesized input (InputBackend) and the click engine that runs one
// ClickSettings job at a time on its worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "input/facility.h"
#include "settings.h"
#include "stop_event.h"
#include "worker_thread.h"

namespace tivorn {

// The seven operations through which all input is synthesized. Every
// operation may fail with an exception derived from std::runtime_error.
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  virtual Point position() = 0;
  virtual void move(int x, int y) = 0;
  virtual void press(const std::string& button) = 0;
  virtual void release(const std::string& button) = 0;
  virtual void scroll(int dx, int dy) = 0;
  virtual void key_down(const std::string& key) = 0;
  virtual void key_up(const std::string& key) = 0;
};

// InputBackend over the input facility. position() may run concurrently with
// the other operations.
class SystemInputBackend : public InputBackend {
 public:
  // Uses the system's facility; fails with its message when it is unusable.
  SystemInputBackend();
  explicit SystemInputBackend(std::shared_ptr<input::Facility> facility);

  Point position() override;
  void move(int x, int y) override;
  void press(const std::string& button) override;
  void release(const std::string& button) override;
  void scroll(int dx, int dy) override;
  void key_down(const std::string& key) override;
  void key_up(const std::string& key) override;

  // Key name → the facility's key; fails with "Unbekannte Taste: '…'".
  input::Key _key(const std::string& name) const;

 private:
  input::Button button_for(const std::string& name) const;

  std::shared_ptr<input::Facility> facility_;
  std::map<std::string, input::Button> _buttons;
};

// Whether a key name would resolve, without sending input. Uses the system's
// facility when it is available.
bool key_is_valid(std::string_view name);
bool key_is_valid(std::string_view name, const input::Facility* facility);
// Why a known key name cannot be pressed on this system (the facility's
// words), or nothing.
std::optional<std::string> key_refusal(std::string_view name);
std::optional<std::string> key_refusal(std::string_view name, const input::Facility* facility);

inline constexpr double MULTI_CLICK_GAP_S = 0.03;
inline constexpr int FAILSAFE_CORNER_PX = 3;

class ClickEngine {
 public:
  explicit ClickEngine(InputBackend& backend,
                       std::function<void(long long)> on_tick = {},
                       std::function<void(long long, const std::string&)> on_finished = {},
                       std::function<void(double)> on_countdown = {});
  // Stops a run and joins its worker.
  ~ClickEngine();
  ClickEngine(const ClickEngine&) = delete;
  ClickEngine& operator=(const ClickEngine&) = delete;

  bool running() const;
  bool start(const ClickSettings& settings);
  void stop();
  // Waits for the latest worker; true when it has ended (or none exists).
  bool join(std::optional<double> timeout_s = {});

 private:
  void _run(ClickSettings settings);
  std::string _loop(const ClickSettings& s);
  bool _in_failsafe_corner();
  std::optional<Point> _target(const ClickSettings& s, long long index);
  bool _perform(const ClickSettings& s, const std::optional<Point>& target);

  InputBackend& backend;
  std::function<void(long long)> on_tick;
  std::function<void(long long, const std::string&)> on_finished;
  std::function<void(double)> on_countdown;

  StopEvent _stop;
  std::atomic<bool> _running{false};
  std::mutex _lock;
  std::mt19937_64 _rng;
  long long _count = 0;
  // Last, so that it goes first: the worker ends before what it uses.
  WorkerThread _thread;
};

}  // namespace tivorn
