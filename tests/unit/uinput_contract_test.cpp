// The facility contract on the uinput facility, through its seam for tests:
// both devices write their frames into one pipe (so that the order between
// pointer and keyboard stays), and the observer reads them back as the
// kernel would pass them on. A layout of the test's own stands in for the
// keymap. (That the kernel takes these frames from real devices is the
// kernel rig's to show, tests/uinput.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

#include "facility_contract.h"
#include "input/uinput_facility.h"
#include "input/uinput_keys.h"
#include "utf.h"

namespace tivorn {
namespace {

using contract::FacilityContract;
using input::uinput::Event;
using input::uinput::Stroke;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 1024;

// Where each character lies in the test's layout: a US keyboard, with the
// characters beyond it on keys of their own under Alt Gr.
struct Placed {
  char32_t character;
  Stroke stroke;
};

std::vector<Placed> test_layout() {
  std::vector<Placed> layout;
  const std::uint16_t letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                   KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                   KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
  for (char32_t i = 0; i < 26; ++i) {
    layout.push_back({U'a' + i, {letters[i], {}}});
    layout.push_back({U'A' + i, {letters[i], {KEY_LEFTSHIFT}}});
  }
  layout.push_back({U'1', {KEY_1, {}}});
  layout.push_back({U'!', {KEY_1, {KEY_LEFTSHIFT}}});
  layout.push_back({U'/', {KEY_SLASH, {}}});
  layout.push_back({U'?', {KEY_SLASH, {KEY_LEFTSHIFT}}});
  layout.push_back({U'ä', {KEY_APOSTROPHE, {KEY_RIGHTALT}}});
  layout.push_back({U'Ä', {KEY_APOSTROPHE, {KEY_RIGHTALT, KEY_LEFTSHIFT}}});
  layout.push_back({U'ü', {KEY_LEFTBRACE, {KEY_RIGHTALT}}});
  layout.push_back({U'ß', {KEY_S, {KEY_RIGHTALT}}});
  layout.push_back({U'€', {KEY_E, {KEY_RIGHTALT}}});
  layout.push_back({U'Ω', {KEY_O, {KEY_RIGHTALT, KEY_LEFTSHIFT}}});
  layout.push_back({U'\U0001F600', {KEY_102ND, {KEY_RIGHTALT}}});
  return layout;
}

class TestLayout : public input::uinput::CharacterKeys {
 public:
  std::optional<Stroke> find(char32_t c) override {
    for (const auto& placed : test_layout())
      if (placed.character == c) return placed.stroke;
    return std::nullopt;
  }
};

// The named key of each code, by its table name; the first name of a code
// wins, so the sided names of the modifiers go first.
const std::map<std::uint16_t, std::string>& names_of_codes() {
  static const std::map<std::uint16_t, std::string> names = [] {
    std::vector<std::string> candidates = {
        "shift_l", "shift_r", "ctrl_l", "ctrl_r", "alt_l", "alt_r", "cmd_l", "cmd_r", "space", "enter", "tab",
        "esc", "backspace", "delete", "insert", "home", "end", "page_up", "page_down", "up", "down", "left",
        "right", "caps_lock", "num_lock", "scroll_lock", "print_screen", "pause", "menu", "media_volume_up",
        "media_volume_down", "media_volume_mute", "media_play_pause", "media_next", "media_previous"};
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
  for (const auto& placed : test_layout()) {
    const std::set<std::uint16_t> needs(placed.stroke.modifiers.begin(), placed.stroke.modifiers.end());
    if (placed.stroke.code == code && needs == modifiers) return unicode::encode(placed.character);
  }
  return "code " + std::to_string(code);
}

// What the frames do, replayed from the first: the lines from index `from`
// on, what is held at the end and where the pointer is.
struct Replay {
  std::vector<std::string> lines;
  std::set<std::uint16_t> down;  // keys and buttons
  int x = WIDTH / 2, y = HEIGHT / 2;
};

Replay replay(const std::vector<Event>& events, std::size_t from) {
  Replay r;
  std::size_t count = 0;
  auto add = [&](std::string line) {
    if (count++ >= from) r.lines.push_back(std::move(line));
  };
  auto at = [&] { return " " + std::to_string(r.x) + " " + std::to_string(r.y); };
  for (const Event& e : events) {
    if (e.type == EV_ABS) {
      // As the compositor scales the axis (0..65535) to the layout.
      const long long v = e.value;
      if (e.code == ABS_X) r.x = static_cast<int>(v * WIDTH / 65536);
      if (e.code == ABS_Y) {
        r.y = static_cast<int>(v * HEIGHT / 65536);
        add("move" + at());
      }
    } else if (e.type == EV_REL && (e.code == REL_WHEEL || e.code == REL_HWHEEL)) {
      for (int n = 0; n < std::abs(e.value); ++n) {
        if (e.code == REL_WHEEL) add((e.value > 0 ? "wheel up" : "wheel down") + at());
        else add(e.value > 0 ? "wheel right" : "wheel left");
      }
    } else if (e.type == EV_KEY) {
      const bool press = e.value != 0;
      if (const char* button = button_name(e.code)) {
        add((press ? "press " : "release ") + std::string(button) + at());
      } else {
        add((press ? "key_down " : "key_up ") + key_text(e.code, r.down));
      }
      if (press) r.down.insert(e.code);
      else r.down.erase(e.code);
    }
  }
  return r;
}

class UinputObserver : public contract::FacilityObserver {
 public:
  UinputObserver() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read_ = fds[0];
    write_ = fds[1];
    // Room for every frame of a test: the writer never waits for a reader.
    fcntl(write_, F_SETPIPE_SZ, 1 << 20);
    fcntl(read_, F_SETFL, O_NONBLOCK);
    facility_ = make_facility();
  }
  ~UinputObserver() override {
    facility_.reset();
    ::close(read_);
    ::close(write_);
  }

  input::Facility& facility() override { return *facility_; }

  void clear() override { from_ = replay(take(), 0).lines.size(); }

  // The frames are in the pipe once the facility's call returns.
  std::vector<std::string> arrived() override { return replay(take(), from_).lines; }

  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) override {
    return done(arrived());
  }

  std::set<std::string> held() override {
    const Replay r = replay(take(), 0);
    std::set<std::string> held;
    for (std::uint16_t code : r.down) {
      if (const char* button = button_name(code)) held.insert(std::string("button ") + button);
      else held.insert("key " + key_text(code, r.down));
    }
    return held;
  }

  std::string reported_name(const std::string& table_name) override {
    const auto code = input::uinput::key_code_for_name(table_name);
    if (!code) return table_name;
    const auto& names = names_of_codes();
    const auto it = names.find(*code);
    return it == names.end() ? table_name : it->second;
  }

  std::optional<contract::Screen> screen() override { return contract::Screen{0, 0, WIDTH, HEIGHT}; }

  std::unique_ptr<input::Facility> own_facility() override { return make_facility(); }

  std::optional<std::string> without_listeners() const override {
    return "uinput only writes; its listeners come from XWayland's X server, and there is none here";
  }

 private:
  std::unique_ptr<input::uinput::UinputFacility> make_facility() {
    auto f = std::make_unique<input::uinput::UinputFacility>(
        std::make_unique<input::uinput::FdSink>(write_), std::make_unique<input::uinput::FdSink>(write_),
        std::make_unique<TestLayout>(), input::uinput::Sources{});
    f->set_layout(input::uinput::Layout{0, 0, WIDTH, HEIGHT});
    return f;
  }

  // Every event written so far.
  const std::vector<Event>& take() {
    unsigned char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(read_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes_.insert(bytes_.end(), buffer, buffer + n);
    }
    events_ = input::uinput::decode_events(bytes_);
    return events_;
  }

  int read_ = -1, write_ = -1;
  std::vector<unsigned char> bytes_;
  std::vector<Event> events_;
  std::size_t from_ = 0;
  std::unique_ptr<input::uinput::UinputFacility> facility_;
};

INSTANTIATE_TEST_SUITE_P(Uinput, FacilityContract,
                         ::testing::Values(contract::Platform{"Uinput",
                                                              [] { return std::make_unique<UinputObserver>(); }}),
                         contract::platform_name);

}  // namespace
}  // namespace tivorn
