// A desktop-wide listener over one low-level hook (WH_KEYBOARD_LL or
// WH_MOUSE_LL).
//
// Windows calls a low-level hook on the thread that installed it, from that
// thread's message loop, and waits for it; a hook that keeps Windows waiting
// too long is removed without notice. So the hook thread only reads each
// event into a handler call and queues it; a second thread, the dispatch
// thread, makes the calls. A slow handler then delays its own events, never
// the desktop's input, and never costs the hook. Events are observed only:
// every one is passed on with CallNextHookEx.
//
// start() returns once the hook is installed, so every input after it is
// seen; stop() is prompt from any thread, also from a handler, and no
// handler runs after it returns unless it was called from a handler.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "input/facility.h"

namespace tivorn::input::win32 {

// Turns one hook call into the handler call to make later (empty: none).
// Runs on the hook thread, inside the hook, for one listening session; it
// reads the event and whatever state goes with it right away, and must not
// wait for anything.
class HookReader {
 public:
  virtual ~HookReader() = default;
  virtual std::function<void()> read(WPARAM message, LPARAM data) = 0;
};

class HookListener final : public Listener {
 public:
  // `what` names the device in messages ("Tastatur", "Maus").
  HookListener(int hook_id, const char* what, std::function<std::unique_ptr<HookReader>()> make_reader);
  ~HookListener() override;

  void start() override;
  // Hooks on the calling thread; the handlers run on the dispatch thread.
  void run() override;
  void stop() override;

  struct Session;

 private:
  void begin(bool own_thread);
  void end_previous();

  const int hook_id_;
  const char* const what_;
  const std::function<std::unique_ptr<HookReader>()> make_reader_;

  std::mutex setting_up_;  // keeps two start()/run() apart
  std::mutex mutex_;       // guards the members below
  std::condition_variable ended_;
  std::shared_ptr<Session> session_;
  std::thread hook_thread_;
  std::thread dispatch_thread_;
};

}  // namespace tivorn::input::win32
