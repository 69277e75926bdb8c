#include "uinput_observer.h"

#include <linux/input-event-codes.h>

#include <cstdlib>
#include <map>

#include "input/uinput/uinput_keys.h"
#include "utf.h"

namespace tivorn::uinput_test {

using input::uinput::Event;
using input::uinput::Stroke;

namespace {

struct Placed {
  char32_t character;
  Stroke stroke;
};

const std::vector<Placed>& placed_characters() {
  static const std::vector<Placed> layout = [] {
    std::vector<Placed> out;
    const std::uint16_t letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                     KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                     KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    for (char32_t i = 0; i < 26; ++i) {
      out.push_back({U'a' + i, {letters[i], {}}});
      out.push_back({U'A' + i, {letters[i], {KEY_LEFTSHIFT}}});
    }
    out.push_back({U'1', {KEY_1, {}}});
    out.push_back({U'!', {KEY_1, {KEY_LEFTSHIFT}}});
    out.push_back({U'/', {KEY_SLASH, {}}});
    out.push_back({U'?', {KEY_SLASH, {KEY_LEFTSHIFT}}});
    out.push_back({U'ä', {KEY_APOSTROPHE, {KEY_RIGHTALT}}});
    out.push_back({U'Ä', {KEY_APOSTROPHE, {KEY_RIGHTALT, KEY_LEFTSHIFT}}});
    out.push_back({U'ü', {KEY_LEFTBRACE, {KEY_RIGHTALT}}});
    out.push_back({U'ß', {KEY_S, {KEY_RIGHTALT}}});
    out.push_back({U'€', {KEY_E, {KEY_RIGHTALT}}});
    out.push_back({U'Ω', {KEY_O, {KEY_RIGHTALT, KEY_LEFTSHIFT}}});
    out.push_back({U'\U0001F600', {KEY_102ND, {KEY_RIGHTALT}}});
    return out;
  }();
  return layout;
}

// The named key of each code, by its table name; the first name of a code
// wins, so the sided names of the modifiers go first.
const std::map<std::uint16_t, std::string>& names_of_codes() {
  static const std::map<std::uint16_t, std::string> names = [] {
    std::vector<std::string> candidates = {
        "shift_l", "shift_r", "ctrl_l", "ctrl_r", "alt_l", "alt_r", "cmd_l", "cmd_r", "space", "enter", "tab",
        "esc", "backspace", "delete", "insert", "home", "end", "page_up", "page_down", "up", "down", "left",
        "right", "caps_lock", "num_lock", "scroll_lock", "print_screen", "pause", "menu", "media_volume_up",
        "media_volume_down", "media_volume_mute", "media_play_pause", "media_stop", "media_next",
        "media_previous"};
    for (int i = 1; i <= 24; ++i) candidates.push_back("f" + std::to_string(i));
    std::map<std::uint16_t, std::string> out;
    for (const auto& name : candidates)
      if (auto code = input::uinput::key_code_for_name(name)) out.emplace(*code, name);
    return out;
  }();
  return names;
}

const char* button_name(std::uint16_t code) {
  switch (code) {
    case BTN_LEFT: return "left";
    case BTN_MIDDLE: return "middle";
    case BTN_RIGHT: return "right";
    default: return nullptr;
  }
}

// A key by its name, else by what it types in the test's layout under the
// modifiers held (Shift and Alt Gr).
std::string key_text(std::uint16_t code, const std::set<std::uint16_t>& down) {
  const auto& names = names_of_codes();
  if (auto it = names.find(code); it != names.end()) return contract::common_key_name(it->second);
  std::set<std::uint16_t> modifiers;
  for (std::uint16_t m : {KEY_LEFTSHIFT, KEY_RIGHTALT})
    if (down.count(m)) modifiers.insert(m);
  for (const auto& placed : placed_characters()) {
    const std::set<std::uint16_t> needs(placed.stroke.modifiers.begin(), placed.stroke.modifiers.end());
    if (placed.stroke.code == code && needs == modifiers) return unicode::encode(placed.character);
  }
  return "code " + std::to_string(code);
}

}  // namespace

std::optional<Stroke> TestLayout::find(char32_t c) {
  for (const auto& placed : placed_characters())
    if (placed.character == c) return placed.stroke;
  return std::nullopt;
}

Replay replay(const std::vector<Event>& events, std::size_t from) {
  Replay r;
  std::size_t count = 0;
  auto add = [&](std::string line) {
    if (count++ >= from) r.lines.push_back(std::move(line));
  };
  auto at = [&] { return " " + std::to_string(r.x) + " " + std::to_string(r.y); };
  bool moved = false;
  for (const Event& e : events) {
    if (e.type == EV_ABS) {
      // As the compositor scales the axes (0..65535) to the layout.
      const long long v = e.value;
      if (e.code == ABS_X) r.x = static_cast<int>(v * WIDTH / 65536);
      if (e.code == ABS_Y) r.y = static_cast<int>(v * HEIGHT / 65536);
      moved = true;
    } else if (e.type == EV_SYN && e.code == SYN_REPORT && moved) {
      add("move" + at());
      moved = false;
    } else if (e.type == EV_SYN && e.code == SYN_DROPPED) {
      add("events dropped: the reader fell behind");
    } else if (e.type == EV_REL && (e.code == REL_WHEEL || e.code == REL_HWHEEL)) {
      for (int n = 0; n < std::abs(e.value); ++n) {
        if (e.code == REL_WHEEL)
          add((e.value > 0 ? "wheel up" : "wheel down") + at());
        else
          add(e.value > 0 ? "wheel right" : "wheel left");
      }
    } else if (e.type == EV_KEY) {
      const bool press = e.value != 0;  // 2: a repeat
      if (const char* button = button_name(e.code))
        add((press ? "press " : "release ") + std::string(button) + at());
      else
        add((press ? "key_down " : "key_up ") + key_text(e.code, r.down));
      if (press)
        r.down.insert(e.code);
      else
        r.down.erase(e.code);
    }
  }
  return r;
}

UinputObserver::~UinputObserver() = default;

void UinputObserver::start() { facility_ = make_facility(); }
void UinputObserver::stop() { facility_.reset(); }

std::unique_ptr<input::uinput::UinputFacility> UinputObserver::make_facility() {
  auto f = std::make_unique<input::uinput::UinputFacility>(pointer_sink(), keyboard_sink(),
                                                           std::make_unique<TestLayout>(), input::uinput::Sources{});
  f->set_layout(input::uinput::Layout{0, 0, WIDTH, HEIGHT});
  return f;
}

const std::vector<Event>& UinputObserver::events() {
  for (const Event& e : take_new()) events_.push_back(e);
  return events_;
}

void UinputObserver::clear() { from_ = replay(events(), 0).lines.size(); }

std::vector<std::string> UinputObserver::arrived() { return replay(events(), from_).lines; }

bool UinputObserver::wait_until(const std::function<bool(const std::vector<std::string>&)>& done) {
  return done(arrived());
}

std::set<std::string> UinputObserver::held() {
  const Replay r = replay(events(), 0);
  const std::set<std::uint16_t> down = held_codes().value_or(r.down);
  std::set<std::string> held;
  for (std::uint16_t code : down) {
    if (const char* button = button_name(code))
      held.insert(std::string("button ") + button);
    else
      held.insert("key " + key_text(code, down));
  }
  return held;
}

std::string UinputObserver::reported_name(const std::string& table_name) {
  const auto code = input::uinput::key_code_for_name(table_name);
  if (!code) return table_name;
  const auto& names = names_of_codes();
  const auto it = names.find(*code);
  return it == names.end() ? table_name : it->second;
}

}  // namespace tivorn::uinput_test
