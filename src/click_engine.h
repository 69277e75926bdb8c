// The click engine: runs one ClickSettings job at a time on its worker
// thread, through an InputBackend.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "input_backend.h"
#include "settings.h"
#include "stop_event.h"
#include "worker_thread.h"

namespace tivorn {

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
  std::optional<Point> _known_position();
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
