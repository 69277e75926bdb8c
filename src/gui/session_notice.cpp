#include "gui/session_notice.h"

#include <cstdlib>
#include <string_view>

#include "gui/app.h"
#include "input/facility.h"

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

bool in_wayland_session() {
  return wayland_session(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"));
}

input::BackEnd back_end_in_use(const TivornApp& app) {
  try {
    return (app.facility_ ? app.facility_ : input::system_facility())->back_end();
  } catch (const std::exception&) {
    return input::BackEnd::platform;  // no facility: the cautious answer
  }
}

std::string back_end_text(input::BackEnd back_end, const std::optional<std::string>& fallback) {
  switch (back_end) {
    case input::BackEnd::wlroots:
      return "Eingabe: wlroots-Eingabe – Klicks und Tasten erreichen jedes Programm.";
    case input::BackEnd::uinput:
      return "Eingabe: uinput-Eingabe – Klicks und Tasten erreichen jedes Programm.";
    case input::BackEnd::platform:
      break;
  }
  // Where uinput could not be had, its notice says why clicks reach only
  // X11 programs.
  return "Eingabe: X11 über XWayland – " +
         (fallback ? *fallback + "." : std::string("Klicks und Tasten erreichen nur X11-Programme."));
}

void announce_wayland_session(TivornApp& app) {
  if (!in_wayland_session()) return;
  if (app._status_active.has_value()) return;
  switch (back_end_in_use(app)) {
    case input::BackEnd::wlroots: app._set_status(WAYLAND_NOTICE_WLROOTS, true); break;
    case input::BackEnd::uinput: app._set_status(WAYLAND_NOTICE_UINPUT, true); break;
    case input::BackEnd::platform:
      app._set_status(input::fallback_notice().value_or(WAYLAND_NOTICE_X11), true);
      break;
  }
}

}  // namespace tivorn
