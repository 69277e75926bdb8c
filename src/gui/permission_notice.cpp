#include "gui/permission_notice.h"

#include "gui/app.h"

namespace tivorn {

std::optional<std::string> ask_for_missing_permissions(const PermissionCalls& calls) {
  const platform::InputPermissions granted = calls.check();
  if (granted.post_events && granted.listen_events) return std::nullopt;
  calls.request(granted);
  if (!granted.post_events && !granted.listen_events) return BOTH_PERMISSIONS_MISSING;
  return granted.post_events ? LISTEN_PERMISSION_MISSING : POST_PERMISSION_MISSING;
}

std::string hotkey_failure_status(const TivornApp& app) {
  std::string text = "Hotkeys gehen nicht";
  if (app._permission_notice) text += " · " + *app._permission_notice;
  return text;
}

std::string with_start_up_status(const TivornApp& app, const std::string& notice) {
  if (app.hotkeys && app.hotkeys->error) return hotkey_failure_status(app) + " · " + notice;
  if (app._permission_notice) return *app._permission_notice + " · " + notice;
  return notice;
}

void announce_missing_permissions(TivornApp& app, const PermissionCalls& calls) {
  app._permission_notice = ask_for_missing_permissions(calls);
  if (!app._permission_notice) return;
  const bool hotkeys_failed = app.hotkeys && app.hotkeys->error;
  app._set_status(hotkeys_failed ? hotkey_failure_status(app) : *app._permission_notice, true);
}

}  // namespace tivorn
