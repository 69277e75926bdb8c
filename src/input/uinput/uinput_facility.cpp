#include "input/uinput/uinput_facility.h"

#include <algorithm>
#include <vector>

#include <linux/input-event-codes.h>

#include "input/uinput/uinput_keys.h"

namespace tivorn::input::uinput {

namespace {

constexpr std::int32_t WHEEL_HI_RES_STEP = 120;  // the kernel's hi-res units per detent

std::uint16_t button_code(Button button) {
  switch (button) {
    case Button::left: return BTN_LEFT;
    case Button::right: return BTN_RIGHT;
    case Button::middle: return BTN_MIDDLE;
  }
  return BTN_LEFT;
}

constexpr Event syn() { return Event{EV_SYN, SYN_REPORT, 0}; }

// Control characters that name a key rather than a glyph of the layout.
std::optional<std::uint16_t> control_key(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\r': return KEY_ENTER;
    case U'\t': return KEY_TAB;
    case U'\b': return KEY_BACKSPACE;
    case 0x1B: return KEY_ESC;
    case 0x7F: return KEY_DELETE;
    default: return std::nullopt;
  }
}

// Listeners where the facility has no source for them: uinput cannot read.
class Unavailable : public Listener {
 public:
  void start() override { fail(); }
  void run() override { fail(); }
  void stop() override {}

 private:
  [[noreturn]] static void fail() {
    throw Error("Ohne X11 kann Tivorn Tastatur und Maus nicht desktopweit mithören.");
  }
};

}  // namespace

UinputFacility::UinputFacility(std::unique_ptr<EventSink> pointer, std::unique_ptr<EventSink> keyboard,
                               std::unique_ptr<CharacterKeys> characters, Sources sources)
    : pointer_(std::move(pointer)),
      keyboard_(std::move(keyboard)),
      characters_(std::move(characters)),
      sources_(std::move(sources)) {}

UinputFacility::~UinputFacility() {
  std::lock_guard lock(mutex_);
  release_everything();
}

void UinputFacility::release_held(std::chrono::milliseconds wait) {
  auto lock = lock_within(mutex_, wait);
  if (lock.owns_lock()) release_everything();
}

// Each key with its modifiers, the buttons, then any modifier that a refused
// release left down; a failed write does not keep the others from being tried.
void UinputFacility::release_everything() {
  held_.release_all([&](const Stroke& stroke) { release_stroke(stroke); },
                    [&](std::uint16_t code) {
                      const Event frame[] = {{EV_KEY, code, 0}, syn()};
                      pointer_->write(frame);
                    });
  for (const auto& [code, count] : held_modifiers_) {
    try {
      send_key(code, 0);
    } catch (const Error&) {
    }
  }
  held_modifiers_.clear();
}

void UinputFacility::set_layout(Layout layout) {
  std::lock_guard lock(mutex_);
  fixed_layout_ = layout;
}

Layout UinputFacility::current_layout() {
  if (fixed_layout_) return *fixed_layout_;
  if (sources_.layout) return sources_.layout();
  throw Error("Die Größe der Bildschirme ist unbekannt.");
}

std::optional<SeenPointer> UinputFacility::source_position() {
  if (!sources_.position) return std::nullopt;
  return sources_.position();
}

// The middle of the outputs would be a made-up point: where nothing knows,
// the position is unknown, and so never the corner that stops a run.
std::pair<double, double> UinputFacility::pointer_position() {
  const std::optional<SeenPointer> seen = source_position();
  if (auto guess = position_.position(seen)) return *guess;
  throw position_unknown(seen.has_value());
}

void UinputFacility::move_pointer(int x, int y) {
  PointerGuess::Point target;
  {
    std::lock_guard lock(mutex_);
    const Layout layout = current_layout();
    const Event frame[] = {{EV_ABS, ABS_X, axis_value(x, layout.x, layout.width)},
                           {EV_ABS, ABS_Y, axis_value(y, layout.y, layout.height)},
                           syn()};
    pointer_->write(frame);
    target = {std::clamp(x, layout.x, layout.x + std::max(layout.width, 1) - 1),
              std::clamp(y, layout.y, layout.y + std::max(layout.height, 1) - 1)};
  }
  position_.moved(target, source_position());
}

void UinputFacility::press_button(Button button) {
  std::lock_guard lock(mutex_);
  held_.press_button(button_code(button), [&] {
    const Event frame[] = {{EV_KEY, button_code(button), 1}, syn()};
    pointer_->write(frame);
  });
}

void UinputFacility::release_button(Button button) {
  std::lock_guard lock(mutex_);
  held_.release_button(button_code(button), [&] {
    const Event frame[] = {{EV_KEY, button_code(button), 0}, syn()};
    pointer_->write(frame);
  });
}

// One frame per wheel step, as a wheel reports each detent, with the hi-res
// axis beside the classic one (libinput reads the former, X the latter).
void UinputFacility::scroll(int dx, int dy) {
  std::lock_guard lock(mutex_);
  auto steps = [&](int amount, std::uint16_t axis, std::uint16_t hi_res_axis) {
    const std::int32_t direction = amount > 0 ? 1 : -1;
    const long long count = amount > 0 ? amount : -static_cast<long long>(amount);
    for (long long i = 0; i < count; ++i) {
      const Event frame[] = {{EV_REL, axis, direction},
                             {EV_REL, hi_res_axis, direction * WHEEL_HI_RES_STEP},
                             syn()};
      pointer_->write(frame);
    }
  };
  steps(dy, REL_WHEEL, REL_WHEEL_HI_RES);
  steps(dx, REL_HWHEEL, REL_HWHEEL_HI_RES);
}

Stroke UinputFacility::stroke_for(const Key& key) {
  if (!key.name.empty()) {
    auto code = key_code_for_name(key.name);
    if (!code) throw unknown_key(key.name);
    return Stroke{*code, {}};
  }
  if (auto code = control_key(key.character)) return Stroke{*code, {}};
  // No layout has a key for it: not the layout's fault.
  if (!is_typable(key.character)) throw untypable(key.character);
  std::optional<Stroke> stroke;
  if (characters_) stroke = characters_->find(key.character);
  if (!stroke) throw untypable_in_layout(key.character);
  return *stroke;
}

void UinputFacility::send_key(std::uint16_t code, std::int32_t value) {
  const Event frame[] = {{EV_KEY, code, value}, syn()};
  keyboard_->write(frame);
}

void UinputFacility::hold_modifier(std::uint16_t code) {
  if (held_modifiers_[code]++ == 0) send_key(code, 1);
}

void UinputFacility::drop_modifier(std::uint16_t code) {
  auto it = held_modifiers_.find(code);
  if (it == held_modifiers_.end()) return;
  if (--it->second > 0) return;
  held_modifiers_.erase(it);
  send_key(code, 0);
}

void UinputFacility::release_stroke(const Stroke& stroke) {
  send_key(stroke.code, 0);
  for (auto it = stroke.modifiers.rbegin(); it != stroke.modifiers.rend(); ++it) drop_modifier(*it);
}

// The modifiers go down in frames of their own before the key, so that the
// compositor has updated its modifier state when the key arrives.
void UinputFacility::press_key(const Key& key) {
  std::lock_guard lock(mutex_);
  held_.press_key(
      key, [&] { return stroke_for(key); },
      [&](const Stroke& stroke) {
        std::vector<std::uint16_t> pressed;
        try {
          for (std::uint16_t modifier : stroke.modifiers) {
            hold_modifier(modifier);
            pressed.push_back(modifier);
          }
          send_key(stroke.code, 1);
        } catch (...) {
          for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) {
            try {
              drop_modifier(*it);
            } catch (const Error&) {
            }
          }
          throw;
        }
      },
      // A repeat, as auto-repeat reports it.
      [&](const Stroke& stroke) { send_key(stroke.code, 2); });
}

void UinputFacility::release_key(const Key& key) {
  std::lock_guard lock(mutex_);
  held_.release_key(key, [&](const Stroke& stroke) { release_stroke(stroke); },
                    // Not pressed through this facility: let go of its key alone.
                    [&] { send_key(stroke_for(key).code, 0); });
}

bool UinputFacility::has_named_key(std::string_view lower_name) const {
  return key_code_for_name(lower_name).has_value();
}

std::unique_ptr<Listener> UinputFacility::keyboard_listener(KeyboardHandlers handlers) {
  if (sources_.listeners) return sources_.listeners->keyboard_listener(std::move(handlers));
  return std::make_unique<Unavailable>();
}

// Keys are heard through X11 (XWayland) where it is there; without it the
// desktop's keys reach no listener of ours.
std::optional<std::string> UinputFacility::key_recording_refusal() const {
  if (sources_.listeners) return std::nullopt;
  return "Ohne X11 hört Tivorn hier keine Tasten.";
}

std::unique_ptr<Listener> UinputFacility::mouse_listener(MouseHandlers handlers) {
  if (sources_.listeners) return sources_.listeners->mouse_listener(std::move(handlers));
  return std::make_unique<Unavailable>();
}

std::unique_ptr<Listener> UinputFacility::pointer_motion_listener(std::function<void()> moved) {
  if (sources_.listeners) return sources_.listeners->pointer_motion_listener(std::move(moved));
  return nullptr;
}

}  // namespace tivorn::input::uinput
