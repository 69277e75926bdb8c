// SIGTERM, SIGINT and SIGHUP brought to the UI thread, for the session
// watches of Linux and the Mac. The handler only writes the signal's number
// into a pipe (write is async-signal-safe; Tcl's own async marks take a
// mutex in Tcl 8.6) whose reading end is a Tcl file handler of the UI
// thread, so whatever the watch does with a signal runs from the event
// loop, where the close button's handler would run too.
#pragma once

#include <functional>
#include <memory>

namespace tivorn::session {

class QuitSignals {
 public:
  // On the UI thread. on_mark runs there for every mark that arrives: the
  // number of a signal, or a mark of the caller's own (write_mark). A
  // signal that was ignored when the watch began (nohup) stays ignored.
  explicit QuitSignals(std::function<void(unsigned char mark)> on_mark);
  // Gives the signals their earlier actions back.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // For a signal that nothing takes (no window yet, or none any more): it
  // gets its earlier action back and is raised again, so it does what it
  // would have done without the watch.
  void pass_on(int signal_number);

  // Wakes the UI thread with mark (never a signal number: those are > 0);
  // async-signal-safe, from any thread.
  static void write_mark(unsigned char mark);

 private:
  static constexpr int SIGNAL_COUNT = 3;
  std::function<void(unsigned char)> on_mark_;
  struct Saved;
  Saved* saved_;
  bool watching_pipe_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  static void on_readable(void* data, int mask);
};

}  // namespace tivorn::session
