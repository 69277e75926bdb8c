// Which input facility a Linux session gets. In a Wayland session X11 input
// through XWayland reaches only X11 programs, so the back ends that reach
// native Wayland programs are tried first, in order; X11 stays the last
// resort there and the only one in an X11 session.
#include <cstdlib>
#include <memory>
#include <optional>

#include "input/facility.h"
#include "input/uinput/uinput_device.h"
#include "input/uinput/uinput_facility.h"
#include "input/wlroots/wlr_factory.h"
#include "input/x11/x11_facility.h"

namespace tivorn::input {

namespace {

std::shared_ptr<Facility> make_x11_facility() { return std::make_shared<x11::X11Facility>(); }
// With WAYLAND_DISPLAY set, DISPLAY is the compositor's XWayland.
std::shared_ptr<Facility> make_xwayland_facility() {
  return std::make_shared<x11::X11Facility>(x11::Server::xwayland);
}

// uinput with what it cannot find out itself (position, layout, listeners)
// taken from XWayland's X server. A failure is remembered so that the
// window can say why clicks then reach only X11 programs.
std::shared_ptr<Facility> make_uinput_default() {
  try {
    return make_uinput_facility();
  } catch (const uinput::OpenError& e) {
    detail::set_fallback_notice(uinput_access_notice(e.error));
    throw;
  } catch (const Error&) {
    detail::set_fallback_notice(uinput_access_notice(0));
    throw;
  }
}

using Maker = std::shared_ptr<Facility> (*)();

// Tried in this order when WAYLAND_DISPLAY names a compositor.
constexpr Maker WAYLAND_BACK_ENDS[] = {
    wlr::make_wlr_facility,  // wlroots compositors: virtual pointer and keyboard
    make_uinput_default,     // any compositor, given access to /dev/uinput
    make_xwayland_facility,  // XWayland: X11 programs only
};

bool wayland_display_set() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name;
}

}  // namespace

std::shared_ptr<Facility> detail::make_platform_facility() {
  if (!wayland_display_set()) return make_x11_facility();
  // Each back end that cannot be had steps aside for the next; when none
  // can, the last one's failure is the one the user sees.
  std::optional<Error> failure;
  for (Maker make : WAYLAND_BACK_ENDS) {
    try {
      return make();
    } catch (const Error& e) {
      failure = e;
    }
  }
  throw *failure;
}

bool system_facility_available() {
  try {
    system_facility();
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace tivorn::input
