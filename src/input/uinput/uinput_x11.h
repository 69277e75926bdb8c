// The X screen as a source for the uinput facility under XWayland: its size
// is the bounding box of the compositor's outputs, and XWayland mirrors the
// compositor's keymap and active layout, which are what a key from the
// virtual keyboard meets.
#pragma once

#include <memory>
#include <mutex>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include "input/uinput/uinput_layout.h"

namespace tivorn::input::uinput {

class XScreen {
 public:
  // The display of $DISPLAY, or null when there is none or it lacks XKB.
  static std::shared_ptr<XScreen> open();
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  // The root window's size; fails with input::Error when the server does not answer.
  Layout layout();
  // The server's current keymap (a new reference), or null.
  xkb_keymap* keymap();
  // The layout (xkb group) in use now, as an index into `keymap` (one
  // that keymap() gave); 0 when the server does not answer.
  xkb_layout_index_t active_layout(xkb_keymap* keymap);

 private:
  XScreen(xcb_connection_t* connection, xcb_window_t root, std::int32_t keyboard);

  std::mutex mutex_;
  xcb_connection_t* connection_;
  xcb_window_t root_;
  std::int32_t keyboard_;  // core keyboard device id
  xkb_context* context_;
};

}  // namespace tivorn::input::uinput
