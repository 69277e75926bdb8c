#include "input/win32/win32_hook.h"

#include <atomic>
#include <deque>
#include <string>
#include <utility>

namespace tivorn::input::win32 {

// One listening, from start()/run() to its end. The threads hold it, so a
// dispatch thread that outlives its listener's stop (because a handler
// called stop) only touches its own session.
struct HookListener::Session {
  std::atomic<bool> stopping{false};
  std::mutex mutex;  // guards the members below
  std::condition_variable changed;
  std::deque<std::function<void()>> queue;
  DWORD loop_thread = 0;  // while its message loop runs
  bool installed = false;
  bool loop_ended = false;
  std::string failure;
  std::unique_ptr<HookReader> reader;  // hook thread only
};

namespace {

using Session = HookListener::Session;

// The session whose hook this thread installed: the hook procedure gets no
// context of its own, and Windows calls it on the installing thread.
thread_local Session* hooked = nullptr;

LRESULT CALLBACK hook_procedure(int code, WPARAM message, LPARAM data) {
  Session* session = hooked;
  if (code == HC_ACTION && session && !session->stopping.load()) {
    std::function<void()> call;
    try {
      call = session->reader->read(message, data);
    } catch (...) {
      // An event that cannot be read is lost; the hook must go on.
    }
    if (call) {
      {
        std::lock_guard lock(session->mutex);
        session->queue.push_back(std::move(call));
      }
      session->changed.notify_all();
    }
  }
  return CallNextHookEx(nullptr, code, message, data);
}

void hook_loop(Session& session, int hook_id, const char* what) {
  MSG msg;
  // Gives this thread its message queue before anyone may post WM_QUIT to it.
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  hooked = &session;
  HHOOK hook = SetWindowsHookExW(hook_id, hook_procedure, GetModuleHandleW(nullptr), 0);
  {
    std::lock_guard lock(session.mutex);
    if (hook) {
      session.installed = true;
      session.loop_thread = GetCurrentThreadId();
    } else {
      session.failure = std::string("Die ") + what +
                        " lässt sich nicht desktopweit beobachten: Windows nimmt den Hook nicht an (Fehler " +
                        std::to_string(GetLastError()) + ").";
    }
  }
  session.changed.notify_all();
  if (hook) {
    // stop() posts WM_QUIT once loop_thread is known and raises the flag
    // first, so neither order of the two can be missed here.
    while (!session.stopping.load()) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) break;
      DispatchMessageW(&msg);
    }
    UnhookWindowsHookEx(hook);
  }
  hooked = nullptr;
  {
    std::lock_guard lock(session.mutex);
    session.loop_thread = 0;
    session.loop_ended = true;
  }
  session.changed.notify_all();
}

// A handler's failure must not end the dispatch thread, and with it the
// process: it costs that one event.
void dispatch_loop(Session& session) {
  std::unique_lock lock(session.mutex);
  for (;;) {
    session.changed.wait(lock, [&] { return session.stopping.load() || !session.queue.empty(); });
    if (session.stopping.load()) return;
    std::function<void()> call = std::move(session.queue.front());
    session.queue.pop_front();
    lock.unlock();
    try {
      call();
    } catch (...) {
    }
    lock.lock();
  }
}

void raise_stop(Session& session) {
  {
    std::lock_guard lock(session.mutex);
    session.stopping.store(true);
    if (session.loop_thread != 0) PostThreadMessageW(session.loop_thread, WM_QUIT, 0, 0);
  }
  session.changed.notify_all();
}

void wait_for_loop_end(Session& session) {
  std::unique_lock lock(session.mutex);
  session.changed.wait(lock, [&] { return session.loop_ended; });
}

}  // namespace

HookListener::HookListener(int hook_id, const char* what,
                           std::function<std::unique_ptr<HookReader>()> make_reader)
    : hook_id_(hook_id), what_(what), make_reader_(std::move(make_reader)) {}

HookListener::~HookListener() {
  stop();
  end_previous();
}

// Lets go of the threads of a listening that was asked to stop (perhaps by
// its own handler, which left its dispatch thread running until it returned).
void HookListener::end_previous() {
  std::shared_ptr<Session> old;
  std::thread hook;
  std::thread dispatch;
  {
    std::lock_guard lock(mutex_);
    old = std::move(session_);
    hook = std::move(hook_thread_);
    dispatch = std::move(dispatch_thread_);
  }
  if (hook.joinable()) hook.join();
  if (dispatch.joinable()) {
    if (dispatch.get_id() == std::this_thread::get_id())
      dispatch.detach();  // ends by itself once this handler returns
    else
      dispatch.join();
  }
  if (old) wait_for_loop_end(*old);
}

void HookListener::begin(bool own_thread) {
  auto session = std::make_shared<Session>();
  session->reader = make_reader_();
  std::lock_guard lock(mutex_);
  session_ = session;
  dispatch_thread_ = std::thread([session] { dispatch_loop(*session); });
  if (own_thread)
    hook_thread_ = std::thread([session, id = hook_id_, what = what_] { hook_loop(*session, id, what); });
}

void HookListener::start() {
  std::lock_guard setup(setting_up_);
  {
    std::lock_guard lock(mutex_);
    if (session_ && !session_->stopping.load()) return;
  }
  end_previous();
  begin(true);
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    session = session_;
  }
  std::string failure;
  {
    std::unique_lock lock(session->mutex);
    session->changed.wait(lock, [&] { return session->installed || session->loop_ended; });
    if (!session->installed) failure = session->failure;
  }
  if (!failure.empty()) {
    stop();
    throw Error(failure);
  }
}

void HookListener::run() {
  std::shared_ptr<Session> session;
  {
    std::lock_guard setup(setting_up_);
    {
      std::lock_guard lock(mutex_);
      if (session_ && !session_->stopping.load()) throw Error("Der Listener läuft bereits.");
    }
    end_previous();
    begin(false);
    std::lock_guard lock(mutex_);
    session = session_;
  }
  hook_loop(*session, hook_id_, what_);
  raise_stop(*session);
  std::thread dispatch;
  {
    std::lock_guard lock(mutex_);
    if (session_ == session && dispatch_thread_.joinable() &&
        dispatch_thread_.get_id() != std::this_thread::get_id())
      dispatch = std::move(dispatch_thread_);
  }
  if (dispatch.joinable()) dispatch.join();
  if (!session->installed) throw Error(session->failure);
}

void HookListener::stop() {
  std::shared_ptr<Session> session;
  std::thread hook;
  std::thread dispatch;
  bool from_handler = false;
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard lock(mutex_);
    session = session_;
    if (!session) return;
    from_handler = dispatch_thread_.joinable() && dispatch_thread_.get_id() == self;
    if (hook_thread_.joinable()) hook = std::move(hook_thread_);
    if (dispatch_thread_.joinable() && !from_handler) dispatch = std::move(dispatch_thread_);
  }
  raise_stop(*session);
  if (hook.joinable()) hook.join();
  if (dispatch.joinable()) dispatch.join();
  // A run() on another thread: wait until its loop has let go of the hook.
  if (!from_handler) wait_for_loop_end(*session);
}

}  // namespace tivorn::input::win32
