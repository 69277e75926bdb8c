// Test control of the simulated permission functions (AXIsProcessTrusted
// and the CoreGraphics event-access checks and requests).
//
// How the simulation models macOS, where the documentation leaves it open:
// - The Accessibility trust and the post-event access are one grant in the
//   system settings ("Bedienungshilfen"), so both answers follow one flag
//   by default; a test may split them.
// - A request returns the current state and changes nothing: the prompt
//   is the system's, and a grant made there reaches the program on its
//   next start, not in the running process.
// - Requests are counted, so that tests can see the program ask once.
#pragma once

namespace tivorn::sim {

struct PermissionState {
  bool accessibility_trusted = true;  // AXIsProcessTrusted
  bool post_events = true;            // CGPreflightPostEventAccess
  bool listen_events = true;          // CGPreflightListenEventAccess
  int post_requests = 0;              // calls of CGRequestPostEventAccess
  int listen_requests = 0;            // calls of CGRequestListenEventAccess
};

// The simulated system's state; tests set it before the program asks.
PermissionState& permissions();
// Everything granted, no requests counted.
void reset_permissions();

}  // namespace tivorn::sim
