// A desktop-wide listener over one listen-only Quartz event tap.
//
// The tap is created on the listening thread and its source added to that
// thread's run loop, which then runs until the listener stops; Quartz calls
// the tap there for every event of interest. A tap only observes: events go
// on to their programs whatever the callback does. When the system disables
// the tap (a callback that took too long, or the user's doing), the tap is
// enabled again at once, so that the listener does not fall silent.
//
// start() returns once the tap exists, so every input after it is seen;
// stop() is prompt from any thread, also from a handler, and no handler runs
// after it returns unless it was called from a handler. Without the
// permission to listen (Input Monitoring) start() and run() fail with a
// message for the user.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "apple_quartz.h"
#include "input/facility.h"

namespace tivorn::input::quartz {

// Reads the events of one listening session, on the listening thread, and
// calls the handlers; keeps whatever state the events alone do not carry.
class TapReader {
 public:
  virtual ~TapReader() = default;
  virtual void read(CGEventType type, CGEventRef event) = 0;
};

class TapListener final : public Listener {
 public:
  // `what` names the device in messages ("Tastatur", "Maus").
  TapListener(CGEventMask mask, const char* what, std::function<std::unique_ptr<TapReader>()> make_reader);
  ~TapListener() override;

  void start() override;
  void run() override;
  void stop() override;

  struct Session;

 private:
  std::shared_ptr<Session> begin();
  void end_previous();

  const CGEventMask mask_;
  const char* const what_;
  const std::function<std::unique_ptr<TapReader>()> make_reader_;

  std::mutex setting_up_;  // keeps two start()/run() apart
  std::mutex mutex_;       // guards the members below
  std::shared_ptr<Session> session_;
  std::thread thread_;
};

}  // namespace tivorn::input::quartz
