// The input facility on wlroots compositors (sway, Hyprland, river, labwc,
// Wayfire, …): pointer, buttons and wheel through a virtual pointer, keys
// through a virtual keyboard with a keymap of Tivorn's own, both on a
// Wayland connection of their own.
//
// Wayland lets no ordinary program read the pointer or listen to input
// desktop-wide. The pointer position and the listeners therefore go
// through XWayland and see the pointer and the keys only over X11 windows;
// over native Wayland windows XWayland's pointer stays where it left them.
// Until the X pointer moves again the facility answers with the point it
// moved the pointer to itself, so a run's own moves (and moving back) stay
// right; otherwise, over a native window, the position is unknown.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "input/facility.h"
#include "input/held_input.h"
#include "input/pointer_guess.h"
#include "input/wlroots/wlr_connection.h"
#include "input/wlroots/wlr_devices.h"
#include "input/wlroots/wlr_factory.h"
#include "input/x11/x11_connection.h"

namespace tivorn::input::wlr {

class WlrFacility : public Facility {
 public:
  // Fails with input::Error when there is no wlroots compositor that offers
  // virtual pointers and keyboards.
  WlrFacility();
  // Releases every button and key still held through it.
  ~WlrFacility() override;

  BackEnd back_end() const override { return BackEnd::wlroots; }
  std::pair<double, double> pointer_position() override;
  void move_pointer(int x, int y) override;
  void press_button(Button button) override;
  void release_button(Button button) override;
  void scroll(int dx, int dy) override;
  void press_key(const Key& key) override;
  void release_key(const Key& key) override;
  bool has_named_key(std::string_view lower_name) const override;
  void release_held(std::chrono::milliseconds wait) override;
  std::unique_ptr<Listener> keyboard_listener(KeyboardHandlers handlers) override;
  std::unique_ptr<Listener> mouse_listener(MouseHandlers handlers) override;
  std::unique_ptr<Listener> pointer_motion_listener(std::function<void()> moved) override;

 private:
  std::uint32_t keysym_of(const Key& key) const;
  std::optional<SeenPointer> x_pointer();
  void release_everything();  // with mutex_ held

  std::mutex mutex_;  // the Wayland side: one worker at a time
  Connection wayland_;
  VirtualPointer pointer_{wayland_};
  VirtualKeyboard keyboard_{wayland_};
  HeldInput<std::uint32_t, std::uint32_t> held_;  // keycodes and button codes

  std::optional<x11::Connection> x_;  // pointer reads through XWayland
  PointerGuess position_;
};

}  // namespace tivorn::input::wlr
