#include <mutex>

#include "input/facility.h"

namespace tivorn::input {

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
