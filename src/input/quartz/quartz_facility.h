// The input facility on macOS: pointer, buttons and wheel as Quartz events
// posted into the HID stream, in global display coordinates; keys on the
// key that types them in the current layout (with Shift and Option where
// the layout needs them), or as Unicode text where no key types them; and
// desktop-wide listeners over listen-only event taps (quartz_listen.h).
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apple_quartz.h"
#include "input/facility.h"
#include "input/held_input.h"

namespace tivorn::input::quartz {

class QuartzFacility : public Facility {
 public:
  QuartzFacility();
  // Releases every button and key still held through it: like Windows, the
  // window server keeps posted input held after the process has gone.
  ~QuartzFacility() override;

  std::pair<double, double> pointer_position() override;
  void move_pointer(int x, int y) override;
  void press_button(Button button) override;
  void release_button(Button button) override;
  void scroll(int dx, int dy) override;
  void press_key(const Key& key) override;
  void release_key(const Key& key) override;
  bool has_named_key(std::string_view lower_name) const override;
  std::optional<std::string> key_refusal(std::string_view lower_name) const override;
  void release_held(std::chrono::milliseconds wait) override;
  std::unique_ptr<Listener> keyboard_listener(KeyboardHandlers handlers) override;
  // The keyboard listener runs only on a process's main thread, which Tk
  // has in the program: a recording hears the keys through the hotkey
  // listener process instead (HotkeyManager::key_listener).
  std::optional<std::string> key_recording_refusal() const override {
    return "Auf dem Mac hört nur der Hotkey-Prozess die Tasten.";
  }
  std::unique_ptr<Listener> mouse_listener(MouseHandlers handlers) override;
  std::unique_ptr<Listener> pointer_motion_listener(std::function<void()> moved) override;

  // The time within which a press of the same button at the same place counts
  // as the next click of a double or triple click.
  static constexpr std::chrono::milliseconds MULTI_CLICK_TIME{500};

 private:
  // How a key is typed: its code, the modifier keys pressed around it (not
  // held already), the flags its events carry, or the text it stands for.
  struct Stroke {
    CGKeyCode code = 0;
    std::vector<CGKeyCode> modifiers;
    CGEventFlags flags = 0;      // beyond the held modifiers' own
    std::u16string text;         // typed as Unicode text when not empty
    CGEventFlags modifier = 0;   // the flag this key sets while held (modifier keys)
  };
  struct Click {
    Button button;
    CGPoint at;
    std::chrono::steady_clock::time_point when;
    int64_t count;
  };

  Stroke stroke_for(const Key& key) const;
  CGEventFlags held_flags() const;  // with act_ held
  void post_key(CGKeyCode code, bool down, CGEventFlags flags, const std::u16string& text,
                bool repeat = false);
  void post_button(Button button, bool down, int64_t click_state);
  void press_stroke(const Stroke& stroke);
  void release_stroke(const Stroke& stroke);
  void release_everything();  // with act_ held

  std::mutex act_;  // synthesized input comes from one thread at a time
  HeldInput<Stroke> held_;              // guarded by act_
  std::optional<Click> last_click_;     // guarded by act_
};

}  // namespace tivorn::input::quartz
