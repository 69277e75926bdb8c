#include "input/win32/win32_facility.h"

#include <algorithm>
#include <string>

#include "input/win32/win32_keys.h"
#include "input/win32/win32_listen.h"
#include "input/win32/win32_screen.h"
#include "input/win32/win32_typing.h"

namespace tivorn::input::win32 {

namespace {

DWORD button_flag(Button button, bool down) {
  switch (button) {
    case Button::left: return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    case Button::middle: return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
    case Button::right: return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
  }
  return 0;
}

// Wheel steps go in pieces so that a huge count never needs one huge array;
// each step is its own notch of WHEEL_DELTA, as a real wheel sends it.
void send_wheel_steps(long long count, DWORD flag, bool positive) {
  constexpr long long CHUNK = 256;
  const DWORD delta = positive ? WHEEL_DELTA : static_cast<DWORD>(-WHEEL_DELTA);
  while (count > 0) {
    const long long now = std::min(count, CHUNK);
    send(Inputs(static_cast<std::size_t>(now), mouse_input(flag, 0, 0, delta)), "das Scrollen");
    count -= now;
  }
}

}  // namespace

Win32Facility::Win32Facility() = default;

Win32Facility::~Win32Facility() {
  std::lock_guard lock(act_);
  release_everything();
}

void Win32Facility::release_held(std::chrono::milliseconds wait) {
  auto lock = lock_within(act_, wait);
  if (lock.owns_lock()) release_everything();
}

void Win32Facility::release_everything() {
  held_.release_all([](const Strokes& held) { send(held.release, "das Loslassen der Taste"); },
                    [](Button button) {
                      send({mouse_input(button_flag(button, false))}, "das Loslassen der Maustaste");
                    });
}

std::pair<double, double> Win32Facility::pointer_position() {
  PhysicalPixels physical;
  POINT p{};
  if (!GetCursorPos(&p))
    throw Error("Windows gibt die Mausposition gerade nicht heraus (Fehler " +
                std::to_string(GetLastError()) + ").");
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

void Win32Facility::move_pointer(int x, int y) {
  std::lock_guard lock(act_);
  PhysicalPixels physical;
  const POINT target = clamp_to_desktop(x, y);
  const VirtualScreen screen = virtual_screen();
  send({mouse_input(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK,
                    normalized(target.x, screen.left, screen.width),
                    normalized(target.y, screen.top, screen.height))},
       "die Mausbewegung");
  // Pointer ballistics do not apply to absolute moves, but a Windows that
  // rounds the scale differently would put the pointer one pixel off: put
  // it right where it must be.
  POINT now{};
  if (GetCursorPos(&now) && (now.x != target.x || now.y != target.y))
    SetCursorPos(target.x, target.y);
}

void Win32Facility::press_button(Button button) {
  std::lock_guard lock(act_);
  held_.press_button(button, [&] { send({mouse_input(button_flag(button, true))}, "den Mausklick"); });
}

void Win32Facility::release_button(Button button) {
  std::lock_guard lock(act_);
  held_.release_button(button, [&] {
    send({mouse_input(button_flag(button, false))}, "das Loslassen der Maustaste");
  });
}

void Win32Facility::scroll(int dx, int dy) {
  std::lock_guard lock(act_);
  send_wheel_steps(dy > 0 ? dy : -static_cast<long long>(dy), MOUSEEVENTF_WHEEL, dy > 0);
  send_wheel_steps(dx > 0 ? dx : -static_cast<long long>(dx), MOUSEEVENTF_HWHEEL, dx > 0);
}

void Win32Facility::press_key(const Key& key) {
  std::lock_guard lock(act_);
  held_.press_key(
      key, [&] { return strokes_for(key); },
      [](const Strokes& strokes) {
        try {
          send(strokes.press, "den Tastendruck");
        } catch (const Error&) {
          // Part of the sequence may have gone through: let go of all of it.
          try {
            send(strokes.release, "das Loslassen der Taste");
          } catch (const Error&) {
          }
          throw;
        }
      },
      [](const Strokes& strokes) { send(strokes.repeat, "den Tastendruck"); });
}

void Win32Facility::release_key(const Key& key) {
  std::lock_guard lock(act_);
  held_.release_key(
      key, [](const Strokes& held) { send(held.release, "das Loslassen der Taste"); },
      // Not pressed through this facility: release the key that types it;
      // there are no modifiers of ours to let go of.
      [&] { send(strokes_for(key).key_up, "das Loslassen der Taste"); });
}

bool Win32Facility::has_named_key(std::string_view lower_name) const {
  return named_key(lower_name) != nullptr;
}

std::unique_ptr<Listener> Win32Facility::keyboard_listener(KeyboardHandlers handlers) {
  return make_keyboard_listener(std::move(handlers));
}

std::unique_ptr<Listener> Win32Facility::mouse_listener(MouseHandlers handlers) {
  return make_mouse_listener(std::move(handlers));
}

}  // namespace tivorn::input::win32

namespace tivorn::input {

std::shared_ptr<Facility> detail::make_platform_facility() {
  return std::make_shared<win32::Win32Facility>();
}

// Input can always be synthesized on a desktop session; what Windows
// refuses (a secure desktop in front) is reported by each operation.
bool system_facility_available() { return true; }

}  // namespace tivorn::input
