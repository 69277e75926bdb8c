// The input facility on X11: pointer and buttons through XTest, keys through
// XTest on the key that types them (holding Shift or the level-3 shift when
// the layout needs it, or on a spare keycode lent to it while it is used).
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "input/facility.h"
#include "input/held_input.h"
#include "input/x11/x11_connection.h"
#include "input/x11/x11_lender.h"
#include "input/x11/x11_pointer.h"

namespace tivorn::input::x11 {

class X11Facility : public Facility {
 public:
  // Fails with input::Error when there is no usable display. Under XWayland
  // the pointer position is unknown while the pointer is over no X window.
  explicit X11Facility(Server server = Server::x);
  // Releases every button and key still held through it and gives lent
  // keycodes their old mapping back at once, without the grace period.
  ~X11Facility() override;

  std::pair<double, double> pointer_position() override;
  // X's pointer, also where it is not known (for the facilities that take
  // the position from X and know better after their own moves).
  SeenPointer seen_pointer();
  void move_pointer(int x, int y) override;
  void press_button(Button button) override;
  void release_button(Button button) override;
  void scroll(int dx, int dy) override;
  void press_key(const Key& key) override;
  void release_key(const Key& key) override;
  bool has_named_key(std::string_view lower_name) const override;
  // Also gives lent keycodes their old mapping back at once.
  void release_held(std::chrono::milliseconds wait) override;
  std::unique_ptr<Listener> keyboard_listener(KeyboardHandlers handlers) override;
  std::unique_ptr<Listener> mouse_listener(MouseHandlers handlers) override;
  std::unique_ptr<Listener> pointer_motion_listener(std::function<void()> moved) override;

 private:
  // A key pressed through this facility and not yet released.
  struct Held {
    KeyCode keycode = 0;
    std::vector<KeyCode> modifiers;  // released after the key, in reverse
    KeySym lent_for = NoSymbol;      // keysym of a lent keycode, to give back
  };
  KeySym keysym_of(const Key& key) const;
  void fake_key(KeyCode keycode, bool down);
  void fake_button(unsigned button, bool down);
  void release_stroke(Held& held);
  void release_everything();  // with act_'s mutex held
  void sync();
  void flush();

  Server server_;
  Connection query_;  // pointer reads (UI thread)
  Connection act_;    // synthesized input (one worker at a time)
  KeycodeLender lender_{act_};   // used with act_'s mutex held
  HeldInput<Held, unsigned> held_;  // X button numbers; guarded by act_'s mutex
};

}  // namespace tivorn::input::x11
