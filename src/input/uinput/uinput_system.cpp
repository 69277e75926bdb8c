// make_uinput_facility: the two devices on /dev/uinput, with XWayland's X
// server filling the sources the caller left empty.
#include <cerrno>
#include <memory>
#include <utility>

#include "input/uinput/uinput_device.h"
#include "input/uinput/uinput_facility.h"
#include "input/uinput/uinput_x11.h"
#include "input/uinput/uinput_xkb.h"
#include "input/x11/x11_facility.h"

namespace tivorn::input {

namespace {

// Characters through the X server's keymap when there is one, since it
// follows the compositor's; else through the keymap libxkbcommon's defaults
// name. Null when neither can be read: characters then fail with the
// facility's message and named keys still work.
std::unique_ptr<uinput::CharacterKeys> character_keys(const std::shared_ptr<uinput::XScreen>& screen) {
  try {
    if (screen)
      return std::make_unique<uinput::XkbCharacterKeys>([screen] { return screen->keymap(); },
                                                        [screen](xkb_keymap* keymap) { return screen->active_layout(keymap); });
  } catch (const Error&) {
  }
  try {
    return std::make_unique<uinput::XkbCharacterKeys>(
        [] { return uinput::XkbCharacterKeys::keymap_from_names(); }, nullptr);
  } catch (const Error&) {
    return nullptr;
  }
}

}  // namespace

uinput::Sources uinput::from_xwayland(Sources sources, const std::shared_ptr<XScreen>& screen) {
  if (!sources.layout && screen) sources.layout = [screen] { return screen->layout(); };
  if (!sources.position || !sources.listeners) {
    try {
      auto x = std::make_shared<x11::X11Facility>(x11::Server::xwayland);
      if (!sources.position) sources.position = [x] { return x->seen_pointer(); };
      if (!sources.listeners) sources.listeners = x;
    } catch (const Error&) {
      // No X server: no position but the facility's own, no listeners.
    }
  }
  return sources;
}

std::shared_ptr<Facility> make_uinput_facility(uinput::Sources sources) {
  auto pointer = std::make_unique<uinput::Device>(uinput::DeviceKind::pointer);
  auto keyboard = std::make_unique<uinput::Device>(uinput::DeviceKind::keyboard);
  auto screen = uinput::XScreen::open();
  sources = uinput::from_xwayland(std::move(sources), screen);
  return std::make_shared<uinput::UinputFacility>(std::move(pointer), std::move(keyboard),
                                                  character_keys(screen), std::move(sources));
}

std::string uinput_access_notice(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return "Kein Zugriff auf /dev/uinput: nur X11-Programme";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "uinput fehlt: nur X11-Programme";
    default:
      return "uinput geht nicht: nur X11-Programme";
  }
}

}  // namespace tivorn::input
