// A Wayland connection of the wlroots back end's own: the globals it needs
// (the seat, the outputs with xdg-output, and the two managers of virtual
// input devices) and the output layout kept current from their events.
// Not thread-safe: the facility serializes its use.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "input/wlroots/wlr_layout.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwp_virtual_keyboard_manager_v1;

namespace tivorn::input::wlr {

class Connection {
 public:
  // Connects to the compositor named by WAYLAND_DISPLAY; fails with
  // input::Error when there is none or it lacks a seat or either manager.
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wl_display* display() const { return display_; }
  wl_seat* seat() const { return seat_; }
  zwlr_virtual_pointer_manager_v1* pointer_manager() const { return pointer_manager_; }
  zwp_virtual_keyboard_manager_v1* keyboard_manager() const { return keyboard_manager_; }

  // Sends what is queued; fails with input::Error on a broken connection.
  void flush();
  // Waits until the compositor has handled everything sent so far, and
  // takes in its events (output changes); fails like flush().
  void roundtrip();
  // Takes in the events the compositor has sent (output changes) without
  // waiting for more; fails like flush().
  void take_in_events();
  // The box around all outputs, from the events taken in so far; fails with
  // input::Error when no output has a known size.
  Rect layout() const;

  struct Output;  // one wl_output with its xdg-output

  // The registry's events.
  static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version);
  static void on_global_remove(void* data, wl_registry* registry, std::uint32_t name);

 private:
  void add_output(std::uint32_t name, std::uint32_t version);
  void watch_logical(Output& output);
  [[noreturn]] void fail() const;
  void close();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zxdg_output_manager_v1* xdg_output_manager_ = nullptr;
  zwlr_virtual_pointer_manager_v1* pointer_manager_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboard_manager_ = nullptr;
  std::map<std::uint32_t, std::unique_ptr<Output>> outputs_;  // by global name
};

}  // namespace tivorn::input::wlr
