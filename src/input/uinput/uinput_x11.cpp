#include "input/uinput/uinput_x11.h"

#include <cstdlib>

#include <xkbcommon/xkbcommon-x11.h>

#include "input/facility.h"

namespace tivorn::input::uinput {

std::shared_ptr<XScreen> XScreen::open() {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (!connection || xcb_connection_has_error(connection)) {
    if (connection) xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem ||
      !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                   XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                   nullptr, nullptr, nullptr, nullptr)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const std::int32_t keyboard = xkb_x11_get_core_keyboard_device_id(connection);
  if (keyboard < 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::shared_ptr<XScreen>(new XScreen(connection, it.data->root, keyboard));
}

XScreen::XScreen(xcb_connection_t* connection, xcb_window_t root, std::int32_t keyboard)
    : connection_(connection), root_(root), keyboard_(keyboard), context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

XScreen::~XScreen() {
  xkb_context_unref(context_);
  xcb_disconnect(connection_);
}

// Read each time: outputs come and go while the program runs.
Layout XScreen::layout() {
  std::lock_guard lock(mutex_);
  xcb_get_geometry_reply_t* reply =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr);
  if (!reply) throw Error("Die Bildschirmgröße lässt sich nicht lesen.");
  const Layout layout{0, 0, reply->width, reply->height};
  std::free(reply);
  return layout;
}

xkb_keymap* XScreen::keymap() {
  std::lock_guard lock(mutex_);
  if (!context_) return nullptr;
  return xkb_x11_keymap_new_from_device(context_, connection_, keyboard_, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

xkb_layout_index_t XScreen::active_layout(xkb_keymap* keymap) {
  std::lock_guard lock(mutex_);
  xkb_state* state = xkb_x11_state_new_from_device(keymap, connection_, keyboard_);
  if (!state) return 0;
  const xkb_layout_index_t layout = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
  xkb_state_unref(state);
  return layout;
}

}  // namespace tivorn::input::uinput
