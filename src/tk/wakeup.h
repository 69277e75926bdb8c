// Waking the Tk thread from other threads: a worker hands over its news and
// the thread blocked in Tk's event loop runs a function for it at once,
// instead of finding the news at its next timer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace tivorn::tk {

class Wakeup {
 public:
  // Made on the Tk thread; fn runs there, from the event loop, after a ring.
  // fn must not destroy this object.
  explicit Wakeup(std::function<void()> fn);
  // On the Tk thread. Rings still on their way afterwards run nothing.
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  // A function any thread may call, also after this object is gone: it asks
  // for one run of fn and returns at once. Rings that come before fn has
  // started fold into one run; a ring while fn runs brings another run.
  std::function<void()> ringer() const;
  void ring() const { ring_shared(*shared_); }

  struct Shared;

 private:
  static void ring_shared(Shared& shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace tivorn::tk
