#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "input/facility.h"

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

// Made on first use, then shared by every user of input for the life of the
// process; a failed attempt is tried again on the next call.
std::shared_ptr<Facility> system_facility() {
  static std::mutex mutex;
  static std::shared_ptr<Facility> instance;
  std::lock_guard lock(mutex);
  if (!instance) instance = detail::make_platform_facility();
  return instance;
}

}  // namespace tivorn::input
