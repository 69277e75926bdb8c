// The platform-neutral input facility: synthesized pointer, button, scroll
// and key input, the pointer position, the table of named special keys, and
// desktop-wide keyboard and mouse listeners. One implementation per back end
// (Linux: x11_*.cpp, wlr_*.cpp for wlroots compositors, uinput_*.cpp for the
// kernel's input device; win32_*.cpp; quartz_*.cpp on macOS) and a scripted
// one for tests (null.h).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tivorn {

// One key as a keyboard listener reports it. `name` is set for special keys
// (the vocabulary of named keys: "f6", "ctrl_l", "space", …), `vk` is the
// platform's key code, `char_` the text the key types at the current
// Shift/level state, without the effect of Ctrl. `plain`, where the
// listener knows it, is the text the key types with no modifier at all
// ("-" for the key whose Shift gives "_"), which names the key itself.
struct KeyEvent {
  std::optional<std::string> name;
  std::optional<long> vk;
  std::optional<std::string> char_;
  std::optional<std::string> plain{};
  bool operator==(const KeyEvent&) const = default;
};

namespace input {

// Raised by every facility operation that fails; what() is for the user.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by pointer_position() where the facility cannot know where the
// pointer is: under Wayland over a window that is not an X11 one, or before
// anything has told it. Callers show the position as unknown; they never
// stand in a point of their own for it.
class PositionUnknown : public Error {
 public:
  using Error::Error;
};

enum class Button { left, right, middle };

// A key to synthesize: either the key that types one character (a Unicode
// code point, case kept) or a named special key (lower-case table name).
struct Key {
  char32_t character = 0;
  std::string name;  // empty for a character key
  static Key of_char(char32_t c) { return Key{c, {}}; }
  static Key named(std::string n) { return Key{0, std::move(n)}; }
  bool operator==(const Key&) const = default;
};

// A desktop-wide listener. Handlers run on the listener's thread; events are
// observed, never consumed.
class Listener {
 public:
  virtual ~Listener() = default;
  // Listens on a thread of its own; returns at once. Fails with input::Error.
  virtual void start() = 0;
  // Listens on the calling thread until stop() is called.
  virtual void run() = 0;
  // Ends listening promptly; callable from any thread, also from a handler.
  // Joins the listener's own thread unless called on it.
  virtual void stop() = 0;
};

struct KeyboardHandlers {
  std::function<void(const KeyEvent&)> press;
  std::function<void(const KeyEvent&)> release;
};

// Mouse events in screen coordinates (possibly fractional). `button` is
// "left", "right", "middle" for the main buttons, another text for extra
// buttons, or nothing. Scroll amounts use the units and signs of scroll():
// dy > 0 up, dx > 0 right.
struct MouseHandlers {
  std::function<void(double x, double y, const std::optional<std::string>& button, bool pressed)> click;
  std::function<void(double x, double y)> move;
  std::function<void(double x, double y, double dx, double dy)> scroll;
};

// How a facility reaches the desktop, for what the window tells the user in
// a Wayland session: the platform's own way (on Linux X11, which there
// reaches only X11 programs), or a Wayland compositor's virtual devices.
enum class BackEnd { platform, wlroots, uinput };

class Facility {
 public:
  virtual ~Facility() = default;

  virtual BackEnd back_end() const { return BackEnd::platform; }

  // Pointer position in screen pixels, possibly fractional. Fails with
  // PositionUnknown where the position cannot be known.
  virtual std::pair<double, double> pointer_position() = 0;
  // A position outside the screen goes to the nearest pixel on it; it never
  // wraps around (X11 carries 16-bit coordinates, Windows a 0…65535 scale).
  virtual void move_pointer(int x, int y) = 0;
  virtual void press_button(Button button) = 0;
  virtual void release_button(Button button) = 0;
  // dx steps to the right (negative: left), dy steps up (negative: down).
  virtual void scroll(int dx, int dy) = 0;
  virtual void press_key(const Key& key) = 0;
  virtual void release_key(const Key& key) = 0;
  // Whether the named-key table has this lower-case name.
  virtual bool has_named_key(std::string_view lower_name) const = 0;
  // Why a key of the table cannot be pressed on this system, in words for
  // the user; nothing for a key that can.
  virtual std::optional<std::string> key_refusal(std::string_view lower_name) const {
    (void)lower_name;
    return std::nullopt;
  }

  // Lets go of every button and key still held through this facility (and
  // undoes what it changed to type them), as its destructor does, for a
  // program that ends without running it: a lost display, the end of the
  // session. Callable from any thread; gives up when another thread keeps
  // the facility busy for longer than `wait`. Never throws: on the way out
  // nobody is left to tell.
  virtual void release_held(std::chrono::milliseconds wait) = 0;

  virtual std::unique_ptr<Listener> keyboard_listener(KeyboardHandlers handlers) = 0;
  // Why a recording cannot take key presses from keyboard_listener() here,
  // in words for the user; nothing where it can.
  virtual std::optional<std::string> key_recording_refusal() const { return std::nullopt; }
  virtual std::unique_ptr<Listener> mouse_listener(MouseHandlers handlers) = 0;
  // A listener (not started) that calls moved on its thread whenever the
  // pointer moves anywhere on the desktop, so that a display of the pointer
  // position need not ask again and again while the pointer rests. Nothing
  // where the platform offers no such report: the caller then has to ask.
  virtual std::unique_ptr<Listener> pointer_motion_listener(std::function<void()> moved) {
    (void)moved;
    return nullptr;
  }
};

// The platform's facility, created on first use and shared; fails with
// input::Error (for example "no X display") when it cannot be used.
std::shared_ptr<Facility> system_facility();
// release_held() on the shared facility if it has been made; nothing
// otherwise (a facility made now would hold nothing, and making one on the
// way out could wait on a display that has gone).
void release_system_input(std::chrono::milliseconds wait);
// Whether system_facility() would succeed.
bool system_facility_available();

// Where the platform's first choice of back end could not be had and a
// weaker one stands in, what the user should be told about it once (for
// example that /dev/uinput is out of reach, so clicks reach only X11
// programs); nothing otherwise.
std::optional<std::string> fallback_notice();

namespace detail {
// Records the notice fallback_notice() gives; nothing clears it.
void set_fallback_notice(std::optional<std::string> notice);
// A new facility of this platform; each platform's facility file defines it,
// and system_facility() keeps the one shared instance.
std::shared_ptr<Facility> make_platform_facility();
}  // namespace detail

}  // namespace input
}  // namespace tivorn
