#include "tk/wakeup.h"

#include <tcl.h>

#include <atomic>
#include <unordered_map>
#include <utility>

namespace tivorn::tk {

struct Wakeup::Shared {
  Tcl_ThreadId thread = nullptr;
  std::uint64_t id = 0;
  // An event is queued and its function has not started yet.
  std::atomic<bool> pending{false};
};

namespace {

// Tcl copies nothing: the event is this block, allocated with Tcl's
// allocator because Tcl frees it once it has been served.
struct WakeEvent {
  Tcl_Event header;
  std::uint64_t id;
};

struct Entry {
  std::shared_ptr<Wakeup::Shared> shared;
  std::function<void()> fn;
};

// The wakeups of this thread by id. Only their own thread touches the
// table: they are made, served and destroyed there. An event that outlives
// its wakeup finds no entry and does nothing.
thread_local std::unordered_map<std::uint64_t, Entry> live;
std::atomic<std::uint64_t> next_id{1};

int serve(Tcl_Event* event, int flags) {
  // Served with the timers: a caller that asked for idle work only (Tk's
  // `update idletasks`) does not run commands behind its back.
  if (!(flags & TCL_TIMER_EVENTS)) return 0;
  const std::uint64_t id = reinterpret_cast<WakeEvent*>(event)->id;
  auto found = live.find(id);
  if (found == live.end()) return 1;
  // Cleared before the function looks, so that news arriving while it runs
  // rings again instead of waiting for the next ring.
  found->second.shared->pending.store(false);
  if (found->second.fn) found->second.fn();
  return 1;
}

}  // namespace

Wakeup::Wakeup(std::function<void()> fn) : shared_(std::make_shared<Shared>()) {
  shared_->thread = Tcl_GetCurrentThread();
  shared_->id = next_id.fetch_add(1);
  live[shared_->id] = Entry{shared_, std::move(fn)};
}

Wakeup::~Wakeup() { live.erase(shared_->id); }

std::function<void()> Wakeup::ringer() const {
  return [shared = shared_] { ring_shared(*shared); };
}

void Wakeup::ring_shared(Shared& shared) {
  if (shared.pending.exchange(true)) return;
  auto* event = static_cast<WakeEvent*>(static_cast<void*>(Tcl_Alloc(sizeof(WakeEvent))));
  event->header.proc = serve;
  event->header.nextPtr = nullptr;
  event->id = shared.id;
  // Both calls are meant for other threads: the first links the event into
  // the target thread's queue under Tcl's lock, the second wakes that
  // thread's notifier if it is waiting.
  Tcl_ThreadQueueEvent(shared.thread, &event->header, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(shared.thread);
}

}  // namespace tivorn::tk
