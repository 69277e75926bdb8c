#include "tk_wait.h"

#include <thread>

namespace tivorn::test {

bool pump_until(tk::Interp& tk, const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!tk.do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void settle(tk::Interp& tk) {
  if (tk.alive()) tk.update();
}

}  // namespace tivorn::test
