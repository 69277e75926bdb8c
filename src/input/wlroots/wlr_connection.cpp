#include "input/wlroots/wlr_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <poll.h>
#include <wayland-client.h>

#include "input/facility.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace tivorn::input::wlr {

struct Connection::Output {
  std::uint32_t name = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* logical = nullptr;
  OutputInfo info;

  ~Output() {
    if (logical) zxdg_output_v1_destroy(logical);
    if (output) wl_output_destroy(output);
  }
};

namespace {

void on_geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                 std::int32_t, const char*, const char*, std::int32_t transform) {
  auto& info = static_cast<Connection::Output*>(data)->info;
  info.x = x;
  info.y = y;
  info.transform = transform;
}

void on_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
             std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto& info = static_cast<Connection::Output*>(data)->info;
  info.mode_width = width;
  info.mode_height = height;
}

void on_output_done(void*, wl_output*) {}

void on_scale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Connection::Output*>(data)->info.scale = factor;
}

const wl_output_listener OUTPUT_LISTENER = {on_geometry, on_mode, on_output_done, on_scale, nullptr,
                                            nullptr};

void on_logical_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto& info = static_cast<Connection::Output*>(data)->info;
  info.logical_x = x;
  info.logical_y = y;
}

void on_logical_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto& info = static_cast<Connection::Output*>(data)->info;
  info.logical_width = width;
  info.logical_height = height;
}

void on_logical_done(void*, zxdg_output_v1*) {}
void on_logical_text(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener LOGICAL_LISTENER = {on_logical_position, on_logical_size,
                                                  on_logical_done, on_logical_text, on_logical_text};

const wl_registry_listener REGISTRY_LISTENER = {&Connection::on_global, &Connection::on_global_remove};

// flush() looks whether the compositor has answered the last sync every
// SYNC_EVERY calls, and waits for that answer once MOST_BEHIND calls have
// come since the sync. Each call is one write to the socket, and the kernel
// counts about a kilobyte of the socket's buffer (some 200 KiB) for every
// write however small, so the limit is one of writes. While the compositor
// keeps up, the answer is long there when it is looked at: at a 1 ms
// interval a run makes about two calls per millisecond.
constexpr unsigned SYNC_EVERY = 16;
constexpr unsigned MOST_BEHIND = 64;

}  // namespace

Connection::Connection() {
  display_ = wl_display_connect(nullptr);
  if (!display_) throw Error("Keine Verbindung zum Wayland-Compositor.");
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &REGISTRY_LISTENER, this);
  // The first round trip brings the globals, the second the events of the
  // outputs bound in the first.
  try {
    roundtrip();
    roundtrip();
  } catch (...) {
    close();
    throw;
  }
  std::string missing;
  if (!seat_) missing = "wl_seat";
  else if (!pointer_manager_) missing = "zwlr_virtual_pointer_manager_v1";
  else if (!keyboard_manager_) missing = "zwp_virtual_keyboard_manager_v1";
  if (!missing.empty()) {
    close();
    throw Error("Der Wayland-Compositor bietet " + missing + " nicht an.");
  }
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (!display_) return;
  outputs_.clear();
  if (sync_) wl_callback_destroy(sync_);
  sync_ = nullptr;
  if (keyboard_manager_) zwp_virtual_keyboard_manager_v1_destroy(keyboard_manager_);
  if (pointer_manager_) zwlr_virtual_pointer_manager_v1_destroy(pointer_manager_);
  if (xdg_output_manager_) zxdg_output_manager_v1_destroy(xdg_output_manager_);
  if (seat_) wl_seat_destroy(seat_);
  if (registry_) wl_registry_destroy(registry_);
  keyboard_manager_ = nullptr;
  pointer_manager_ = nullptr;
  xdg_output_manager_ = nullptr;
  seat_ = nullptr;
  registry_ = nullptr;
  wl_display_disconnect(display_);
  display_ = nullptr;
}

void Connection::fail() const {
  throw Error("Die Verbindung zum Wayland-Compositor ist abgebrochen.");
}

void Connection::flush() {
  keep_pace();
  send();
}

void Connection::send() {
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) fail();
}

void Connection::on_sync_done(void* data, wl_callback*, std::uint32_t) {
  static_cast<Connection*>(data)->sync_done_ = true;
}

void Connection::keep_pace() {
  static const wl_callback_listener SYNC_LISTENER = {&Connection::on_sync_done};
  ++flushes_since_sync_;
  if (sync_ && flushes_since_sync_ % SYNC_EVERY != 0) return;
  if (sync_) {
    take_in_events();
    while (!sync_done_ && flushes_since_sync_ >= MOST_BEHIND)
      if (wl_display_dispatch(display_) < 0) fail();
    if (!sync_done_) return;
    wl_callback_destroy(sync_);
    sync_ = nullptr;
  }
  sync_ = wl_display_sync(display_);
  if (!sync_) fail();
  sync_done_ = false;
  flushes_since_sync_ = 0;
  wl_callback_add_listener(sync_, &SYNC_LISTENER, this);
}

void Connection::roundtrip() {
  if (wl_display_roundtrip(display_) < 0) fail();
}

void Connection::take_in_events() {
  // libwayland's way to read without blocking: announce the read (after
  // dispatching what is queued already), look whether anything waits, read
  // it or cancel, then dispatch.
  while (wl_display_prepare_read(display_) != 0)
    if (wl_display_dispatch_pending(display_) < 0) fail();
  send();
  pollfd waiting{wl_display_get_fd(display_), POLLIN, 0};
  if (::poll(&waiting, 1, 0) > 0) {
    if (wl_display_read_events(display_) < 0) fail();
  } else {
    wl_display_cancel_read(display_);
  }
  if (wl_display_dispatch_pending(display_) < 0) fail();
}

Rect Connection::layout() const {
  std::vector<Rect> rects;
  for (const auto& [name, output] : outputs_)
    if (auto rect = logical_rect(output->info)) rects.push_back(*rect);
  if (auto box = bounding_box(rects)) return *box;
  throw Error("Der Wayland-Compositor meldet keinen Bildschirm.");
}

void Connection::add_output(std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<Output>();
  output->name = name;
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry_, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
  wl_output_add_listener(output->output, &OUTPUT_LISTENER, output.get());
  watch_logical(*output);
  outputs_[name] = std::move(output);
}

void Connection::watch_logical(Output& output) {
  if (!xdg_output_manager_ || output.logical) return;
  output.logical = zxdg_output_manager_v1_get_xdg_output(xdg_output_manager_, output.output);
  zxdg_output_v1_add_listener(output.logical, &LOGICAL_LISTENER, &output);
}

void Connection::on_global(void* data, wl_registry* registry, std::uint32_t name,
                           const char* interface, std::uint32_t version) {
  auto* self = static_cast<Connection*>(data);
  auto is = [&](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
  if (is(wl_seat_interface) && !self->seat_) {
    self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (is(wl_output_interface)) {
    self->add_output(name, version);
  } else if (is(zxdg_output_manager_v1_interface) && !self->xdg_output_manager_) {
    self->xdg_output_manager_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
        registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
    for (auto& [output_name, output] : self->outputs_) self->watch_logical(*output);
  } else if (is(zwlr_virtual_pointer_manager_v1_interface) && !self->pointer_manager_) {
    self->pointer_manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (is(zwp_virtual_keyboard_manager_v1_interface) && !self->keyboard_manager_) {
    self->keyboard_manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void Connection::on_global_remove(void* data, wl_registry*, std::uint32_t name) {
  static_cast<Connection*>(data)->outputs_.erase(name);
}

}  // namespace tivorn::input::wlr
