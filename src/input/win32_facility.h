// The input facility on Windows: pointer, buttons and wheel through
// SendInput in physical pixels of the virtual desktop, keys through
// SendInput on the key that types them (see win32_typing.h), and
// desktop-wide listeners as low-level hooks (see win32_listen.h).
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "input/facility.h"
#include "input/win32_send.h"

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
  std::unique_ptr<Listener> keyboard_listener(KeyboardHandlers handlers) override;
  std::unique_ptr<Listener> mouse_listener(MouseHandlers handlers) override;

 private:
  // A key pressed through this facility and not yet released.
  struct Held {
    Inputs repeat;
    Inputs release;
  };
  using KeyId = std::pair<char32_t, std::string>;

  void release_all();

  std::mutex act_;  // synthesized input comes from one thread at a time
  std::set<Button> held_buttons_;    // guarded by act_
  std::map<KeyId, Held> held_keys_;  // guarded by act_
};

}  // namespace tivorn::input::win32
