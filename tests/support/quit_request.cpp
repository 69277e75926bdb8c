#include "quit_request.h"

#include <tcl.h>

#include <cstdint>
#include <mutex>
#include <utility>

namespace tivorn::test {

namespace {

struct Registered {
  Tcl_ThreadId thread = nullptr;
  std::function<void()> quit;
  std::uint64_t id = 0;  // tells a request queued for an earlier receiver apart
};

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

Registered& registered() {
  static Registered current;
  return current;
}

std::uint64_t next_id = 0;  // guarded by registry_mutex()

// A quit request on its way to the UI thread's event queue.
struct QuitEvent {
  Tcl_Event header;  // first, so that Tcl can treat the whole as a Tcl_Event
  std::uint64_t receiver;
};

// The function of receiver `id` if it is still the current one and belongs
// to the calling thread; otherwise nothing.
std::function<void()> current_quit(std::uint64_t id) {
  std::lock_guard lock(registry_mutex());
  const Registered& current = registered();
  if (!current.quit || current.thread != Tcl_GetCurrentThread() || current.id != id) return {};
  return current.quit;
}

int run_quit_event(Tcl_Event* event, int /*flags*/) {
  const auto* request = reinterpret_cast<QuitEvent*>(event);
  if (auto quit = current_quit(request->receiver)) quit();
  return 1;  // handled; Tcl frees the event
}

}  // namespace

QuitReceiver::QuitReceiver(std::function<void()> quit) {
  std::lock_guard lock(registry_mutex());
  registered() = Registered{Tcl_GetCurrentThread(), std::move(quit), ++next_id};
}

QuitReceiver::~QuitReceiver() {
  std::lock_guard lock(registry_mutex());
  registered() = Registered{};
}

bool request_quit() {
  std::function<void()> quit_here;
  {
    std::lock_guard lock(registry_mutex());
    const Registered& current = registered();
    if (!current.quit) return false;
    if (current.thread == Tcl_GetCurrentThread()) {
      quit_here = current.quit;
    } else {
      // Queued with the lock held, so the receiver (and its thread's event
      // queue) cannot go away in between.
      auto* event = static_cast<QuitEvent*>(static_cast<void*>(Tcl_Alloc(sizeof(QuitEvent))));
      event->header.proc = run_quit_event;
      event->header.nextPtr = nullptr;
      event->receiver = current.id;
      Tcl_ThreadQueueEvent(current.thread, &event->header, TCL_QUEUE_TAIL);
      Tcl_ThreadAlert(current.thread);
      return true;
    }
  }
  // Outside the lock: the close handler may well end the receiver's life.
  quit_here();
  return true;
}

}  // namespace tivorn::test
