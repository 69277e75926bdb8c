// A word at start-up when the system withholds a permission that the input
// facility needs (macOS: "Bedienungshilfen", "Eingabeüberwachung"). The
// setup tab's card says where to grant them; the status line says which
// one is missing, once, while the system shows its own prompt.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tivorn {

class TivornApp;

// Status texts; each fits the status line of both views (upper-cased, at
// most 26 characters).
inline constexpr const char* POST_PERMISSION_MISSING = "Bedienungshilfen fehlen";
inline constexpr const char* LISTEN_PERMISSION_MISSING = "Eingabeüberwachung fehlt";
inline constexpr const char* BOTH_PERMISSIONS_MISSING = "macOS-Rechte fehlen";

// The system's side of the permissions, replaceable in tests.
struct PermissionCalls {
  std::function<platform::InputPermissions()> check = platform::input_permissions;
  std::function<void(const platform::InputPermissions&)> request =
      platform::request_input_permissions;
};

// Checks the permissions; where one is missing, asks the system for the
// missing ones (one request each) and returns the status text that names
// them. Nothing when everything is granted.
std::optional<std::string> ask_for_missing_permissions(const PermissionCalls& calls = {});

// "Hotkeys gehen nicht", followed by the missing permissions where the
// start-up found some: on macOS a refused Input Monitoring is the usual
// reason why the hotkey listener process ends.
std::string hotkey_failure_status(const TivornApp& app);

// A later start-up notice (the configuration's) behind what the start-up
// has shown already: a failed hotkey start, else a missing permission.
std::string with_start_up_status(const TivornApp& app, const std::string& notice);

// Runs ask_for_missing_permissions once, keeps its text in the app for
// later hotkey failures, and shows it (active) in the status line, after
// an earlier failure of the hotkeys where there was one.
void announce_missing_permissions(TivornApp& app, const PermissionCalls& calls = {});

}  // namespace tivorn
