#include "input/quartz/quartz_tap.h"

#include <atomic>
#include <chrono>
#include <string>

#include "apple_permissions.h"
#include "input/quartz/quartz_events.h"

namespace tivorn::input::quartz {

// One listening, from start()/run() to its end. The listening thread holds
// it, so a thread that outlives its listener's stop (because a handler
// called stop) only touches its own session.
struct TapListener::Session {
  std::atomic<bool> stopping{false};
  std::mutex mutex;  // guards the members below
  std::condition_variable changed;
  CFRunLoopRef loop = nullptr;  // while the listening thread runs it
  bool ready = false;           // the tap exists and listens
  bool ended = false;           // the listening thread is done with the tap
  std::string failure;
  std::thread::id listening_thread;
  CFMachPortRef tap = nullptr;         // listening thread only
  std::unique_ptr<TapReader> reader;  // listening thread only
};

namespace {

using Session = TapListener::Session;

CGEventRef on_tap_event(CGEventTapProxy, CGEventType type, CGEventRef event, void* user_info) {
  auto* session = static_cast<Session*>(user_info);
  if (type == kCGEventTapDisabledByTimeout || type == kCGEventTapDisabledByUserInput) {
    if (!session->stopping.load()) CGEventTapEnable(session->tap, true);
    return event;
  }
  if (session->stopping.load() || !event) return event;
  try {
    session->reader->read(type, event);
  } catch (...) {
    // A handler's failure costs that one event; the tap goes on.
  }
  return event;
}

// The run loop wakes up now and then by itself: a stop that arrives just
// before it starts to wait is then still seen in time, whatever CFRunLoopStop
// does to a loop that is not yet running.
constexpr CFTimeInterval WAKE_UP_S = 0.5;

void listen(Session& session, CGEventMask mask, const char* what) {
  {
    std::lock_guard lock(session.mutex);
    session.listening_thread = std::this_thread::get_id();
  }
  // Without Input Monitoring macOS may still make a keyboard tap, which
  // then hears nothing: asked first, so that the listener fails and says why.
  const CGEventMask keys = (CGEventMask{1} << kCGEventKeyDown) | (CGEventMask{1} << kCGEventKeyUp);
  Owned<CFMachPortRef> tap;
  if (!(mask & keys) || CGPreflightListenEventAccess())
    tap.reset(CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly, mask,
                               on_tap_event, &session));
  Owned<CFRunLoopSourceRef> source;
  if (tap) source.reset(CFMachPortCreateRunLoopSource(nullptr, tap.get(), 0));
  if (!tap || !source) {
    if (tap) CFMachPortInvalidate(tap.get());
    std::lock_guard lock(session.mutex);
    session.failure = std::string("Die ") + what +
                      " lässt sich nicht desktopweit beobachten: macOS erlaubt es Tivorn nicht. "
                      "Bitte in den Systemeinstellungen unter Datenschutz & Sicherheit → "
                      "„Eingabeüberwachung“ erlauben.";
    session.ended = true;
    session.changed.notify_all();
    return;
  }
  session.tap = tap.get();
  CFRunLoopRef loop = CFRunLoopGetCurrent();
  CFRunLoopAddSource(loop, source.get(), kCFRunLoopCommonModes);
  CGEventTapEnable(tap.get(), true);
  {
    std::lock_guard lock(session.mutex);
    session.loop = loop;
    session.ready = true;
  }
  session.changed.notify_all();

  while (!session.stopping.load()) CFRunLoopRunInMode(kCFRunLoopDefaultMode, WAKE_UP_S, false);

  CGEventTapEnable(tap.get(), false);
  CFRunLoopRemoveSource(loop, source.get(), kCFRunLoopCommonModes);
  CFMachPortInvalidate(tap.get());
  session.tap = nullptr;
  {
    std::lock_guard lock(session.mutex);
    session.loop = nullptr;
    session.ended = true;
  }
  session.changed.notify_all();
}

// Raises the flag and keeps telling the run loop to stop until the listening
// thread has let go of the tap. From the listening thread itself (a handler)
// only the flag and one stop: the loop ends once the handler returns.
void end_session(Session& session) {
  session.stopping.store(true);
  std::unique_lock lock(session.mutex);
  if (session.listening_thread == std::this_thread::get_id()) {
    if (session.loop) CFRunLoopStop(session.loop);
    return;
  }
  while (!session.ended) {
    if (session.loop) CFRunLoopStop(session.loop);
    // Before the thread has even created its tap there is nobody to stop:
    // wait for it to get that far (or fail), which it does without delay.
    session.changed.wait_for(lock, std::chrono::milliseconds(10));
  }
}

}  // namespace

TapListener::TapListener(CGEventMask mask, const char* what,
                         std::function<std::unique_ptr<TapReader>()> make_reader)
    : mask_(mask), what_(what), make_reader_(std::move(make_reader)) {}

TapListener::~TapListener() {
  stop();
  end_previous();
}

// Lets go of the thread of a listening that was asked to stop (perhaps by
// its own handler, which left the thread running until it returned).
void TapListener::end_previous() {
  std::thread previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::move(thread_);
    session_.reset();
  }
  if (!previous.joinable()) return;
  if (previous.get_id() == std::this_thread::get_id())
    previous.detach();  // a handler restarting its own listener: ends by itself
  else
    previous.join();
}

std::shared_ptr<TapListener::Session> TapListener::begin() {
  auto session = std::make_shared<Session>();
  session->reader = make_reader_();
  std::lock_guard lock(mutex_);
  session_ = session;
  return session;
}

void TapListener::start() {
  std::lock_guard setup(setting_up_);
  {
    std::lock_guard lock(mutex_);
    if (session_ && !session_->stopping.load()) return;
  }
  end_previous();
  auto session = begin();
  {
    std::lock_guard lock(mutex_);
    thread_ = std::thread([session, mask = mask_, what = what_] { listen(*session, mask, what); });
  }
  std::string failure;
  {
    std::unique_lock lock(session->mutex);
    session->changed.wait(lock, [&] { return session->ready || session->ended; });
    if (!session->ready) failure = session->failure;
  }
  if (!failure.empty()) {
    stop();
    end_previous();
    throw Error(failure);
  }
}

void TapListener::run() {
  std::shared_ptr<Session> session;
  {
    std::lock_guard setup(setting_up_);
    {
      std::lock_guard lock(mutex_);
      if (session_ && !session_->stopping.load()) throw Error("Der Listener läuft bereits.");
    }
    end_previous();
    session = begin();
  }
  listen(*session, mask_, what_);
  session->stopping.store(true);
  if (!session->ready) throw Error(session->failure);
}

void TapListener::stop() {
  std::shared_ptr<Session> session;
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    session = session_;
    if (!session) return;
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread = std::move(thread_);
  }
  end_session(*session);
  if (thread.joinable()) thread.join();
}

}  // namespace tivorn::input::quartz
