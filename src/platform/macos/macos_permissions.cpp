// macOS: the Accessibility ("Bedienungshilfen") and Input Monitoring
// ("Eingabeüberwachung") permissions of the input facility. Posting events
// needs the first, the keyboard and mouse listeners the second. The
// requests return at once; the system shows its prompt, if any, on its
// own, and a grant made in the system settings reaches the program on its
// next start.
#include "apple_permissions.h"
#include "platform/platform.h"

namespace tivorn::platform {

InputPermissions input_permissions() {
  InputPermissions granted;
  // A trusted accessibility client may also post events; the two checks
  // are asked both, so that neither answer alone hides a missing grant.
  granted.post_events = AXIsProcessTrusted() && CGPreflightPostEventAccess();
  granted.listen_events = CGPreflightListenEventAccess();
  return granted;
}

void request_input_permissions(const InputPermissions& missing) {
  if (!missing.post_events) CGRequestPostEventAccess();
  if (!missing.listen_events) CGRequestListenEventAccess();
}

}  // namespace tivorn::platform
