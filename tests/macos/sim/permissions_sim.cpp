// The simulated permission functions, over the state in permissions_sim.h.
#include "permissions_sim.h"

#include <mutex>

#include "apple_permissions.h"

namespace tivorn::sim {

namespace {
std::mutex guard;
PermissionState state;
}  // namespace

PermissionState& permissions() { return state; }

void reset_permissions() {
  std::lock_guard lock(guard);
  state = PermissionState{};
}

}  // namespace tivorn::sim

using tivorn::sim::guard;
using tivorn::sim::state;

extern "C" {

Boolean AXIsProcessTrusted(void) {
  std::lock_guard lock(guard);
  return state.accessibility_trusted ? 1 : 0;
}

bool CGPreflightPostEventAccess(void) {
  std::lock_guard lock(guard);
  return state.post_events;
}

bool CGRequestPostEventAccess(void) {
  std::lock_guard lock(guard);
  ++state.post_requests;
  return state.post_events;
}

bool CGPreflightListenEventAccess(void) {
  std::lock_guard lock(guard);
  return state.listen_events;
}

bool CGRequestListenEventAccess(void) {
  std::lock_guard lock(guard);
  ++state.listen_requests;
  return state.listen_events;
}

}  // extern "C"
