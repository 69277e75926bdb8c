// Waiting for something that announces nothing (another process, a window,
// a thread going away): check it every few milliseconds up to a deadline.
#pragma once

#include <chrono>
#include <functional>

namespace tivorn::test {

// Deadline for anything another process or thread has to do in reaction to
// the test, generous for a loaded machine.
inline constexpr std::chrono::seconds SLOW_PROCESS{30};

// Calls cond() every few milliseconds until it holds; false when the
// deadline passed first.
bool wait_until(const std::function<bool()>& cond,
                std::chrono::milliseconds timeout = SLOW_PROCESS);

}  // namespace tivorn::test
