// The input facility through uinput, for Wayland compositors that offer no
// protocol for synthesized input (GNOME, KDE): a virtual absolute pointer over
// the whole output layout and a virtual keyboard, made in the kernel, so that
// the compositor treats their events like those of real devices.
//
// uinput only writes. It cannot read the pointer position nor listen to the
// desktop; those come from the sources given to the facility (under XWayland
// the X11 facility, which sees only X11 windows) or are missing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "input/facility.h"
#include "input/held_input.h"
#include "input/pointer_guess.h"
#include "input/uinput/uinput_events.h"
#include "input/uinput/uinput_layout.h"
#include "input/uinput/uinput_typing.h"

namespace tivorn::input {

namespace uinput {

struct Sources {
  // Where the pointer is, in screen pixels, as X sees it. The facility's own
  // moves count until this changes after them (pointer_guess.h); without it
  // the facility answers the last position it moved to, and before the
  // first move the position is unknown.
  std::function<SeenPointer()> position;
  // The output layout, asked before each move so that a change of outputs is
  // followed. set_layout() overrides it.
  std::function<Layout()> layout;
  // Serves the desktop-wide listeners. Without it they fail to start.
  std::shared_ptr<Facility> listeners;
};

class UinputFacility : public Facility {
 public:
  // `pointer` and `keyboard` take the frames of the two devices.
  UinputFacility(std::unique_ptr<EventSink> pointer, std::unique_ptr<EventSink> keyboard,
                 std::unique_ptr<CharacterKeys> characters, Sources sources);
  // Releases every button and key still held through it. (Should the
  // process end without it, the kernel removes the devices with their file
  // descriptors and releases what they held.)
  ~UinputFacility() override;

  // A fixed layout, used from now on in place of the layout source.
  void set_layout(Layout layout);

  BackEnd back_end() const override { return BackEnd::uinput; }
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
  std::optional<std::string> key_recording_refusal() const override;
  std::unique_ptr<Listener> mouse_listener(MouseHandlers handlers) override;
  std::unique_ptr<Listener> pointer_motion_listener(std::function<void()> moved) override;

 private:
  Layout current_layout();
  std::optional<SeenPointer> source_position();
  Stroke stroke_for(const Key& key);
  void send_key(std::uint16_t code, std::int32_t value);
  void hold_modifier(std::uint16_t code);
  void drop_modifier(std::uint16_t code);
  void release_stroke(const Stroke& stroke);
  void release_everything();  // with mutex_ held

  std::mutex mutex_;  // guards everything below and the order of frames
  std::unique_ptr<EventSink> pointer_;
  std::unique_ptr<EventSink> keyboard_;
  std::unique_ptr<CharacterKeys> characters_;
  Sources sources_;
  std::optional<Layout> fixed_layout_;
  PointerGuess position_;  // has its own lock
  HeldInput<Stroke, std::uint16_t> held_;  // buttons by their codes
  std::map<std::uint16_t, int> held_modifiers_;  // code → number of strokes holding it
};

class XScreen;

// The sources left empty, filled from XWayland's X server where there is
// one: the screen's size as the layout, and an X11 facility's pointer and
// listeners (which see X windows only). Without X they stay empty.
Sources from_xwayland(Sources sources, const std::shared_ptr<XScreen>& screen);

}  // namespace uinput

// The uinput facility on /dev/uinput. Sources left empty are filled from
// XWayland (uinput::from_xwayland), and its keymap serves as the layout for
// characters (else the keymap that libxkbcommon's defaults
// and XKB_DEFAULT_* name). Fails with input::Error, in German and saying how
// to get access, when /dev/uinput cannot be opened.
std::shared_ptr<Facility> make_uinput_facility(uinput::Sources sources = {});

// The status line's one-time notice when the uinput facility is unusable:
// by the error number of opening /dev/uinput (0 when opening was not what
// failed).
std::string uinput_access_notice(int error);

}  // namespace tivorn::input
