#include "input/x11/x11_facility.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <X11/extensions/XTest.h>

#include "input/x11/x11_keymap.h"
#include "input/x11/x11_keys.h"
#include "input/x11/x11_listen.h"

namespace tivorn::input::x11 {

namespace {

unsigned button_number(Button button) {
  switch (button) {
    case Button::left: return 1;
    case Button::middle: return 2;
    case Button::right: return 3;
  }
  return 1;
}

// Where the key for `key` (whose keysym is `keysym`) sits in the layout:
// named keys on their key without modifiers, characters on the key and
// level that type them (also through an older keysym for the same text).
std::optional<Placement> locate(const Keymap& map, const Key& key, KeySym keysym) {
  if (!key.name.empty()) {
    if (auto keycode = map.key_for(keysym)) return Placement{*keycode, {}};
    return std::nullopt;
  }
  return map.place([&](KeySym ks) {
    return ks == keysym || (char_for_keysym(ks) != 0 && char_for_keysym(ks) == key.character);
  });
}

}  // namespace

X11Facility::X11Facility(Server server) : server_(server) {}

// Lent keycodes are restored by the lender's destructor, which runs right
// after this body and restores every loan at once.
X11Facility::~X11Facility() {
  std::lock_guard lock(act_.mutex());
  release_everything();
}

void X11Facility::release_held(std::chrono::milliseconds wait) {
  auto lock = lock_within(act_.mutex(), wait);
  if (!lock.owns_lock()) return;
  try {
    release_everything();
    lender_.restore_all();
  } catch (const std::exception&) {
    // The server has gone: with it went everything held.
  }
}

void X11Facility::release_everything() {
  held_.release_all([&](Held& held) { release_stroke(held); },
                    [&](unsigned button) { fake_button(button, false); });
  XSync(act_.display(), False);
}

SeenPointer X11Facility::seen_pointer() {
  std::lock_guard lock(query_.mutex());
  return read_pointer(query_.display(), server_);
}

std::pair<double, double> X11Facility::pointer_position() {
  const SeenPointer seen = seen_pointer();
  if (!seen.known)
    throw server_ == Server::xwayland
        ? position_unknown(true)
        : PositionUnknown("Die Mausposition ist unbekannt (die Maus ist auf einem anderen Bildschirm).");
  return seen.point;
}

// A move and a scroll end with a round trip, so that once they return the
// server has applied them and a position read on the other connection sees
// the new pointer. Button presses and releases are only flushed: the server
// handles this connection's requests in order, so a release can never
// overtake its press, and skipping the round trip keeps fast click runs fast.
void X11Facility::sync() { XSync(act_.display(), False); }
void X11Facility::flush() { XFlush(act_.display()); }

// XTest carries 16-bit coordinates, so the position is clamped to the root
// window first (read each time: the screen can change size at run time).
void X11Facility::move_pointer(int x, int y) {
  std::lock_guard lock(act_.mutex());
  Display* d = act_.display();
  Window root = 0;
  int root_x = 0, root_y = 0;
  unsigned width = 1, height = 1, border = 0, depth = 0;
  if (!XGetGeometry(d, DefaultRootWindow(d), &root, &root_x, &root_y, &width, &height, &border,
                    &depth))
    throw Error("Die Bildschirmgröße lässt sich nicht lesen.");
  x = std::clamp(x, 0, static_cast<int>(std::max(width, 1u)) - 1);
  y = std::clamp(y, 0, static_cast<int>(std::max(height, 1u)) - 1);
  if (!XTestFakeMotionEvent(d, -1, x, y, CurrentTime))
    throw Error("Der X-Server hat die Mausbewegung abgelehnt.");
  sync();
}

void X11Facility::fake_button(unsigned button, bool down) {
  if (!XTestFakeButtonEvent(act_.display(), button, down ? True : False, CurrentTime))
    throw Error("Der X-Server hat den Mausklick abgelehnt.");
}

void X11Facility::press_button(Button button) {
  std::lock_guard lock(act_.mutex());
  held_.press_button(button_number(button), [&] { fake_button(button_number(button), true); });
  flush();
}

void X11Facility::release_button(Button button) {
  std::lock_guard lock(act_.mutex());
  held_.release_button(button_number(button), [&] { fake_button(button_number(button), false); });
  flush();
}

// X reports wheel steps as clicks of buttons 4 (up), 5 (down), 6 (left) and
// 7 (right); one click per step.
void X11Facility::scroll(int dx, int dy) {
  std::lock_guard lock(act_.mutex());
  auto steps = [&](long long count, unsigned button) {
    for (long long i = 0; i < count; ++i) {
      fake_button(button, true);
      fake_button(button, false);
    }
  };
  steps(dy > 0 ? dy : -static_cast<long long>(dy), dy > 0 ? 4 : 5);
  steps(dx > 0 ? dx : -static_cast<long long>(dx), dx > 0 ? 7 : 6);
  sync();
}

KeySym X11Facility::keysym_of(const Key& key) const {
  if (!key.name.empty()) {
    auto keysym = keysym_for_name(key.name);
    if (!keysym) throw unknown_key(key.name);
    return *keysym;
  }
  const KeySym keysym = keysym_for_char(key.character);
  if (keysym == NoSymbol) throw untypable(key.character);
  return keysym;
}

void X11Facility::fake_key(KeyCode keycode, bool down) {
  if (!XTestFakeKeyEvent(act_.display(), keycode, down ? True : False, CurrentTime))
    throw Error("Der X-Server hat den Tastendruck abgelehnt.");
}

void X11Facility::press_key(const Key& key) {
  std::lock_guard lock(act_.mutex());
  held_.press_key(
      key,
      [&] {
        const KeySym keysym = keysym_of(key);
        Held held;
        const Keymap map = Keymap::fetch(act_.display());
        if (auto keycode = lender_.reuse(map, keysym)) {
          held.keycode = *keycode;
          held.lent_for = keysym;
        } else if (auto placement = locate(map, key, keysym)) {
          held.keycode = placement->keycode;
          held.modifiers = placement->modifiers;
        } else {
          held.keycode = lender_.lend(map, keysym);
          held.lent_for = keysym;
        }
        return held;
      },
      [&](Held& held) {
        try {
          for (KeyCode modifier : held.modifiers) fake_key(modifier, true);
          fake_key(held.keycode, true);
          flush();
        } catch (...) {
          release_stroke(held);
          throw;
        }
      },
      [&](Held& held) {
        fake_key(held.keycode, true);
        flush();
      });
}

void X11Facility::release_stroke(Held& held) {
  const KeySym lent_for = std::exchange(held.lent_for, NoSymbol);
  try {
    fake_key(held.keycode, false);
    for (auto it = held.modifiers.rbegin(); it != held.modifiers.rend(); ++it) fake_key(*it, false);
    sync();
  } catch (...) {
    if (lent_for != NoSymbol) lender_.give_back(lent_for);
    throw;
  }
  if (lent_for != NoSymbol) lender_.give_back(lent_for);
}

void X11Facility::release_key(const Key& key) {
  std::lock_guard lock(act_.mutex());
  held_.release_key(key, [&](Held& held) { release_stroke(held); }, [&] {
    // Not pressed through this facility: release the key that types it, if
    // the layout has one; there is nothing to restore.
    const KeySym keysym = keysym_of(key);
    const auto placement = locate(Keymap::fetch(act_.display()), key, keysym);
    if (!placement) return;
    fake_key(placement->keycode, false);
    sync();
  });
}

bool X11Facility::has_named_key(std::string_view lower_name) const {
  return keysym_for_name(lower_name).has_value();
}

std::unique_ptr<Listener> X11Facility::keyboard_listener(KeyboardHandlers handlers) {
  return make_keyboard_listener(std::move(handlers));
}

std::unique_ptr<Listener> X11Facility::mouse_listener(MouseHandlers handlers) {
  return make_mouse_listener(std::move(handlers));
}

std::unique_ptr<Listener> X11Facility::pointer_motion_listener(std::function<void()> moved) {
  // A recording of the pointer alone: it costs nothing while the pointer rests.
  MouseHandlers handlers;
  handlers.move = [moved = std::move(moved)](double, double) { moved(); };
  return make_mouse_listener(std::move(handlers));
}

}  // namespace tivorn::input::x11
