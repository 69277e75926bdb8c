// The simulated event taps and Core Foundation run loops: a tap's events
// wait in the queue of the run loop its source was added to, and its
// callback runs on that run loop's thread while the loop runs.
#include <algorithm>
#include <chrono>
#include <memory>

#include "sim_world.h"

using tivorn::quartz_sim::world;

struct __CFString {
  const char* name;
};

namespace {

const __CFString default_mode{"kCFRunLoopDefaultMode"};
const __CFString common_modes{"kCFRunLoopCommonModes"};

void release_port(__CFMachPort* port) { CFRelease(port); }

}  // namespace

__CFRunLoopSource::~__CFRunLoopSource() { release_port(port); }

extern "C" {

const CFRunLoopMode kCFRunLoopDefaultMode = &default_mode;
const CFRunLoopMode kCFRunLoopCommonModes = &common_modes;

// A tap the system refuses (allow_taps(false)) is NULL. Without Input
// Monitoring (permissions_sim.h) the tap is made but hears no keys.
CFMachPortRef CGEventTapCreate(CGEventTapLocation, CGEventTapPlacement, CGEventTapOptions,
                               CGEventMask mask, CGEventTapCallBack callback, void* user_info) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  if (!w.taps_allowed || !callback) return nullptr;
  auto* port = new __CFMachPort;
  port->mask = mask;
  port->callback = callback;
  port->user_info = user_info;
  port->enabled = true;  // a new tap is enabled
  w.taps.push_back(port);
  w.changed.notify_all();
  return port;
}

void CGEventTapEnable(CFMachPortRef tap, bool enable) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  if (tap && tap->valid) tap->enabled = enable;
  w.changed.notify_all();
}

void CFMachPortInvalidate(CFMachPortRef port) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  if (!port || !port->valid) return;
  port->valid = false;
  port->enabled = false;
  w.taps.erase(std::remove(w.taps.begin(), w.taps.end(), port), w.taps.end());
  w.changed.notify_all();
}

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef, CFMachPortRef port, CFIndex) {
  if (!port) return nullptr;
  auto* source = new __CFRunLoopSource;
  port->references++;
  source->port = port;
  return source;
}

CFRunLoopRef CFRunLoopGetCurrent(void) {
  // Kept for the life of the process (see __CFRunLoop), in a list that
  // keeps them reachable after their threads have ended.
  static std::mutex mutex;
  static std::vector<std::unique_ptr<__CFRunLoop>> loops;
  thread_local __CFRunLoop* loop = [] {
    std::lock_guard lock(mutex);
    loops.push_back(std::make_unique<__CFRunLoop>());
    return loops.back().get();
  }();
  return loop;
}

void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  if (std::find(loop->sources.begin(), loop->sources.end(), source) != loop->sources.end()) return;
  source->references++;
  loop->sources.push_back(source);
  source->port->loop = loop;
}

void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode) {
  std::unique_ptr<__CFRunLoopSource, void (*)(__CFRunLoopSource*)> drop(nullptr, [](auto* s) { CFRelease(s); });
  std::deque<Delivery> dropped;
  {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    auto it = std::find(loop->sources.begin(), loop->sources.end(), source);
    if (it == loop->sources.end()) return;
    loop->sources.erase(it);
    source->port->loop = nullptr;
    // What waited for this source's tap goes with it.
    auto& q = loop->queue;
    for (auto d = q.begin(); d != q.end();) {
      if (d->port == source->port) {
        dropped.push_back(*d);
        d = q.erase(d);
      } else {
        ++d;
      }
    }
    drop.reset(source);
  }
  for (auto& d : dropped) {
    CFRelease(d.event);
    CFRelease(d.port);
  }
}

// Guess: a stop asked for while the loop is not running is forgotten (the
// documentation promises nothing for that case, so the facility must not
// count on it).
void CFRunLoopStop(CFRunLoopRef loop) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  if (loop->running) loop->stop_requested = true;
  w.changed.notify_all();
}

void CFRunLoopWakeUp(CFRunLoopRef) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  w.changed.notify_all();
}

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode, CFTimeInterval seconds, Boolean return_after_source_handled) {
  CFRunLoopRef loop = CFRunLoopGetCurrent();
  auto& w = world();
  std::unique_lock lock(w.mutex);
  // A loop with nothing to watch has nothing to wait for.
  if (loop->sources.empty()) return kCFRunLoopRunFinished;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::max(0.0, seconds)));
  loop->running = true;
  CFRunLoopRunResult result = kCFRunLoopRunTimedOut;
  for (;;) {
    const bool woke = w.changed.wait_until(lock, deadline, [&] {
      return loop->stop_requested || !loop->queue.empty() || loop->sources.empty();
    });
    if (loop->stop_requested) {
      loop->stop_requested = false;
      result = kCFRunLoopRunStopped;
      break;
    }
    if (!woke) break;
    if (loop->sources.empty()) {
      result = kCFRunLoopRunFinished;
      break;
    }
    Delivery d = loop->queue.front();
    loop->queue.pop_front();
    const bool live = d.port->valid;
    lock.unlock();
    if (live) d.port->callback(nullptr, d.type, d.event, d.port->user_info);
    CFRelease(d.event);
    CFRelease(d.port);
    lock.lock();
    if (return_after_source_handled) {
      result = kCFRunLoopRunHandledSource;
      break;
    }
  }
  loop->running = false;
  return result;
}

}  // extern "C"
