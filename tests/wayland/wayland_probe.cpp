// A native Wayland window (xdg-shell) that writes each input event it gets
// to standard output, one line each, for the tests under a headless
// compositor:
//
//   ready WIDTH HEIGHT                 the window is shown at this size
//   enter X Y | leave | motion X Y     pointer, surface coordinates
//   button CODE pressed|released X Y   evdev code (272 left, 273 right, 274 middle)
//   axis vertical|horizontal STEPS     wheel steps, + down/right
//   key pressed|released KEYSYM TEXT MODS   keysym name, UTF-8 ("-" none),
//                                      active modifiers joined by "+" ("-" none)
//   focus | unfocus                    keyboard focus
//   synced N                           answers "sync N" on standard input once
//                                      the compositor has sent everything
//                                      before it
//
// Usage: wayland_probe APP_ID. It runs until standard input closes or the
// compositor goes away.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "xdg-shell-client-protocol.h"

namespace {

struct Probe {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wm_base = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* shell_surface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_buffer* buffer = nullptr;
  int width = 0, height = 0;          // of the shown buffer
  int next_width = 0, next_height = 0;  // from the last configure
  double x = 0, y = 0;
  xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
};

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// A white buffer of the configured size, in shared memory.
void draw(Probe& p) {
  const int width = p.next_width > 0 ? p.next_width : 400;
  const int height = p.next_height > 0 ? p.next_height : 300;
  if (p.buffer && width == p.width && height == p.height) return;
  const int stride = width * 4;
  const int size = stride * height;
  const int fd = memfd_create("probe", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return;
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data != MAP_FAILED) {
    std::memset(data, 0xff, size);
    munmap(data, size);
  }
  wl_shm_pool* pool = wl_shm_create_pool(p.shm, fd, size);
  if (p.buffer) wl_buffer_destroy(p.buffer);
  p.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  p.width = width;
  p.height = height;
  wl_surface_attach(p.surface, p.buffer, 0, 0);
  wl_surface_damage(p.surface, 0, 0, width, height);
}

// ---- pointer ----
void pointer_enter(void* data, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  auto& p = *static_cast<Probe*>(data);
  p.x = wl_fixed_to_double(x);
  p.y = wl_fixed_to_double(y);
  say("enter " + number(p.x) + " " + number(p.y));
}
void pointer_leave(void*, wl_pointer*, uint32_t, wl_surface*) { say("leave"); }
void pointer_motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto& p = *static_cast<Probe*>(data);
  p.x = wl_fixed_to_double(x);
  p.y = wl_fixed_to_double(y);
  say("motion " + number(p.x) + " " + number(p.y));
}
void pointer_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  auto& p = *static_cast<Probe*>(data);
  say("button " + std::to_string(button) +
      (state == WL_POINTER_BUTTON_STATE_PRESSED ? " pressed " : " released ") + number(p.x) + " " +
      number(p.y));
}
void pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, uint32_t axis, int32_t discrete) {
  say(std::string("axis ") + (axis == WL_POINTER_AXIS_VERTICAL_SCROLL ? "vertical " : "horizontal ") +
      std::to_string(discrete));
}
const wl_pointer_listener POINTER = {pointer_enter, pointer_leave, pointer_motion, pointer_button,
                                     pointer_axis, pointer_frame, pointer_axis_source,
                                     pointer_axis_stop, pointer_axis_discrete, nullptr};

// ---- keyboard ----
void keyboard_keymap(void* data, wl_keyboard*, uint32_t, int32_t fd, uint32_t size) {
  auto& p = *static_cast<Probe*>(data);
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(p.xkb, static_cast<const char*>(text),
                                                  strnlen(static_cast<const char*>(text), size),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!keymap) {
    say("keymap broken");
    return;
  }
  if (p.state) xkb_state_unref(p.state);
  if (p.keymap) xkb_keymap_unref(p.keymap);
  p.keymap = keymap;
  p.state = xkb_state_new(keymap);
}
void keyboard_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) { say("focus"); }
void keyboard_leave(void*, wl_keyboard*, uint32_t, wl_surface*) { say("unfocus"); }
void keyboard_key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  auto& p = *static_cast<Probe*>(data);
  std::string name = "-", text = "-", mods;
  if (p.state) {
    const xkb_keycode_t keycode = key + 8;
    char buffer[64];
    if (xkb_keysym_get_name(xkb_state_key_get_one_sym(p.state, keycode), buffer, sizeof buffer) > 0)
      name = buffer;
    if (xkb_state_key_get_utf8(p.state, keycode, buffer, sizeof buffer) > 0 &&
        static_cast<unsigned char>(buffer[0]) >= 0x20)
      text = buffer;
    for (const char* mod : {XKB_MOD_NAME_SHIFT, XKB_MOD_NAME_CTRL, XKB_MOD_NAME_ALT, XKB_MOD_NAME_LOGO})
      if (xkb_state_mod_name_is_active(p.state, mod, XKB_STATE_MODS_EFFECTIVE) > 0)
        mods += (mods.empty() ? "" : "+") + std::string(mod);
  }
  say(std::string("key ") + (state == WL_KEYBOARD_KEY_STATE_PRESSED ? "pressed " : "released ") + name +
      " " + text + " " + (mods.empty() ? "-" : mods));
}
void keyboard_modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                        uint32_t locked, uint32_t group) {
  auto& p = *static_cast<Probe*>(data);
  if (p.state) xkb_state_update_mask(p.state, depressed, latched, locked, 0, 0, group);
}
void keyboard_repeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener KEYBOARD = {keyboard_keymap, keyboard_enter, keyboard_leave,
                                       keyboard_key, keyboard_modifiers, keyboard_repeat};

// ---- sync on request ----
// The compositor answers a sync after the events it sent before it.
void sync_done(void* data, wl_callback* callback, uint32_t) {
  auto* mark = static_cast<std::string*>(data);
  say("synced " + *mark);
  delete mark;
  wl_callback_destroy(callback);
}
const wl_callback_listener SYNC = {sync_done};

// "sync N" lines from standard input; false at its end.
bool read_requests(Probe& p, std::string& pending) {
  char buffer[256];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0) return false;
  pending.append(buffer, static_cast<std::size_t>(n));
  std::size_t end;
  while ((end = pending.find('\n')) != std::string::npos) {
    const std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (line.rfind("sync ", 0) == 0)
      wl_callback_add_listener(wl_display_sync(p.display), &SYNC, new std::string(line.substr(5)));
  }
  return true;
}

// ---- seat, shell, registry ----
void seat_capabilities(void* data, wl_seat* seat, uint32_t caps) {
  auto& p = *static_cast<Probe*>(data);
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !p.pointer) {
    p.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(p.pointer, &POINTER, &p);
  }
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !p.keyboard) {
    p.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(p.keyboard, &KEYBOARD, &p);
  }
}
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener SEAT = {seat_capabilities, seat_name};

void wm_ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener WM_BASE = {wm_ping};

void surface_configure(void* data, xdg_surface* surface, uint32_t serial) {
  auto& p = *static_cast<Probe*>(data);
  xdg_surface_ack_configure(surface, serial);
  const bool first = !p.buffer;
  const int old_width = p.width, old_height = p.height;
  draw(p);
  wl_surface_commit(p.surface);
  if (first || old_width != p.width || old_height != p.height)
    say("ready " + std::to_string(p.width) + " " + std::to_string(p.height));
}
const xdg_surface_listener SHELL_SURFACE = {surface_configure};

void toplevel_configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto& p = *static_cast<Probe*>(data);
  p.next_width = width;
  p.next_height = height;
}
void toplevel_close(void*, xdg_toplevel*) {}
void toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
const xdg_toplevel_listener TOPLEVEL = {toplevel_configure, toplevel_close, toplevel_bounds, nullptr};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto& p = *static_cast<Probe*>(data);
  const std::string is = interface;
  if (is == wl_compositor_interface.name) {
    p.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (is == wl_shm_interface.name) {
    p.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (is == wl_seat_interface.name && !p.seat) {
    p.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(p.seat, &SEAT, &p);
  } else if (is == xdg_wm_base_interface.name) {
    p.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(p.wm_base, &WM_BASE, &p);
  }
}
void global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener REGISTRY = {global, global_remove};

}  // namespace

int main(int argc, char** argv) {
  Probe p;
  p.display = wl_display_connect(nullptr);
  if (!p.display) {
    std::fprintf(stderr, "wayland_probe: no compositor\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(p.display), &REGISTRY, &p);
  wl_display_roundtrip(p.display);
  if (!p.compositor || !p.shm || !p.wm_base || !p.seat) {
    std::fprintf(stderr, "wayland_probe: compositor lacks a global\n");
    return 1;
  }
  p.surface = wl_compositor_create_surface(p.compositor);
  p.shell_surface = xdg_wm_base_get_xdg_surface(p.wm_base, p.surface);
  xdg_surface_add_listener(p.shell_surface, &SHELL_SURFACE, &p);
  p.toplevel = xdg_surface_get_toplevel(p.shell_surface);
  xdg_toplevel_add_listener(p.toplevel, &TOPLEVEL, &p);
  xdg_toplevel_set_app_id(p.toplevel, argc > 1 ? argv[1] : "wayland-probe");
  xdg_toplevel_set_title(p.toplevel, "probe");
  wl_surface_commit(p.surface);

  pollfd fds[2] = {{wl_display_get_fd(p.display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  std::string requests;
  while (true) {
    while (wl_display_prepare_read(p.display) != 0) wl_display_dispatch_pending(p.display);
    wl_display_flush(p.display);
    if (poll(fds, 2, -1) < 0) {
      wl_display_cancel_read(p.display);
      break;
    }
    if (fds[0].revents & POLLIN) {
      if (wl_display_read_events(p.display) < 0) break;
    } else {
      wl_display_cancel_read(p.display);
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) break;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (!read_requests(p, requests)) break;
    }
    if (wl_display_dispatch_pending(p.display) < 0) break;
  }
  return 0;
}
