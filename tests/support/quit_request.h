// Ending a test's run() from another thread the way the close button does:
// such a thread calls request_quit(); the window's close handler, which
// run() hands out through RunParts::on_close, is registered with a
// QuitReceiver while it runs.
#pragma once

#include <functional>

namespace tivorn::test {

// While it exists, request_quit() reaches `quit` on the thread that made the
// receiver, the UI thread (its Tcl thread). One receiver at a time; make
// and destroy it on the UI thread.
class QuitReceiver {
 public:
  explicit QuitReceiver(std::function<void()> quit);
  ~QuitReceiver();
  QuitReceiver(const QuitReceiver&) = delete;
  QuitReceiver& operator=(const QuitReceiver&) = delete;
};

// Closes the window the way its close button does. Called on the UI thread,
// the close runs at once, before this returns. Called on any other thread,
// it is handed to the UI thread's event loop, which runs it soon, also
// inside a modal dialog's loop. Returns false when no receiver exists (the
// window is not up yet, or gone). Not for signal handlers.
bool request_quit();

}  // namespace tivorn::test
