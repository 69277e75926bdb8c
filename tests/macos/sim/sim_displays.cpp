// The simulated display layout, and the odds and ends of the system that the
// Mac platform file asks for.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "sim_world.h"

using tivorn::quartz_sim::world;

extern "C" {

CGError CGGetActiveDisplayList(uint32_t max, CGDirectDisplayID* displays, uint32_t* count) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  const auto n = static_cast<uint32_t>(w.displays.size());
  if (!displays) {
    if (count) *count = n;
    return kCGErrorSuccess;
  }
  const uint32_t filled = std::min(max, n);
  for (uint32_t i = 0; i < filled; ++i) displays[i] = w.displays[i].id;
  if (count) *count = filled;
  return kCGErrorSuccess;
}

// An unknown display has empty bounds (documented as CGRectZero).
CGRect CGDisplayBounds(CGDirectDisplayID display) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  for (const auto& d : w.displays)
    if (d.id == display) return d.bounds;
  return {{0, 0}, {0, 0}};
}

int _NSGetExecutablePath(char* buf, uint32_t* bufsize) {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n < 0) return -1;
  const auto needed = static_cast<uint32_t>(n + 1);
  if (!buf || *bufsize < needed) {
    *bufsize = needed;
    return -1;
  }
  std::memcpy(buf, path, static_cast<std::size_t>(n));
  buf[n] = '\0';
  return 0;
}

}  // extern "C"

// The main thread is the one whose id is the process's.
int pthread_main_np(void) { return gettid() == getpid() ? 1 : 0; }

// macOS names the calling thread; Linux takes at most 15 bytes of it.
int pthread_setname_np(const char* name) {
  char shortened[16] = {};
  std::strncpy(shortened, name, sizeof shortened - 1);
  return pthread_setname_np(pthread_self(), shortened);
}
