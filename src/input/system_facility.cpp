#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "input/facility.h"
#include "input/held_input.h"

namespace tivorn::input {

namespace {
std::mutex fallback_mutex;
std::optional<std::string> fallback;
}  // namespace

std::optional<std::string> fallback_notice() {
  std::lock_guard lock(fallback_mutex);
  return fallback;
}

void detail::set_fallback_notice(std::optional<std::string> notice) {
  std::lock_guard lock(fallback_mutex);
  fallback = std::move(notice);
}

namespace {
// Made on first use, then shared by every user of input for the life of the
// process; a failed attempt is tried again on the next call.
struct Shared {
  std::mutex mutex;
  std::shared_ptr<Facility> instance;
};
Shared& shared() {
  static Shared one;
  return one;
}
}  // namespace

std::shared_ptr<Facility> system_facility() {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  if (!s.instance) s.instance = detail::make_platform_facility();
  return s.instance;
}

// A thread making the facility right now may itself wait on a display that
// has gone: the wait is bounded here too.
void release_system_input(std::chrono::milliseconds wait) {
  Shared& s = shared();
  std::shared_ptr<Facility> made;
  {
    auto lock = lock_within(s.mutex, wait);
    if (!lock.owns_lock()) return;
    made = s.instance;
  }
  if (made) made->release_held(wait);
}

}  // namespace tivorn::input
