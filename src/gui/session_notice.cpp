#include "gui/session_notice.h"

#include <cstdlib>
#include <string_view>

#include "gui/app.h"

namespace tivorn {

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool wayland_session(const char* session_type, const char* wayland_display) {
  if (session_type && equals_ignoring_ascii_case(session_type, "wayland")) return true;
  // An empty WAYLAND_DISPLAY names no compositor.
  return wayland_display && *wayland_display;
}

void announce_wayland_session(TivornApp& app) {
  if (!wayland_session(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"))) return;
  if (app._status_active.has_value()) return;
  app._set_status(WAYLAND_NOTICE, true);
}

}  // namespace tivorn
