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
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) fail();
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
  flush();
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
