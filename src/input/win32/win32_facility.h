// The input facility on Windows: pointer, buttons and wheel through
// SendInput in physical pixels of the virtual desktop, keys through
// SendInput on the key that types them (see win32_typing.h), and
// desktop-wide listeners as low-level hooks (see win32_listen.h).
#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "input/facility.h"
#include "input/held_input.h"
#include "input/win32/win32_send.h"
#include "input/win32/win32_typing.h"

namespace tivorn::input::win32 {

class Win32Facility : public Facility {
 public:
  Win32Facility();
  // Releases every button and key still held through it: unlike an X
  // server, Windows keeps injected input held after the process has gone.
  ~Win32Facility() override;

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

 private:
  void release_everything();  // with act_ held

  std::mutex act_;  // synthesized input comes from one thread at a time
  HeldInput<Strokes> held_;  // guarded by act_
};

}  // namespace tivorn::input::win32
