// The facility contract on the Mac facility, observed at the simulated
// Quartz: the events posted to it, and what it holds down.
#include <gtest/gtest.h>

#include "facility_contract.h"
#include "input/quartz/quartz_facility.h"
#include "input/quartz/quartz_keymap.h"
#include "input/quartz/quartz_keys.h"
#include "unicode.h"
#include "quartz_sim.h"

namespace tivorn {
namespace {

namespace sim = quartz_sim;
using contract::common_key_name;
using contract::FacilityContract;

// What a key types under the flags, in the simulated layout of the moment.
std::string typed_by(int keycode, CGEventFlags flags, bool caps_lock) {
  uint32_t state = 0;
  if (flags & kCGEventFlagMaskShift) state |= input::quartz::SHIFT_STATE;
  if (flags & kCGEventFlagMaskAlternate) state |= input::quartz::OPTION_STATE;
  if (caps_lock) state |= input::quartz::CAPS_LOCK_STATE;
  const input::quartz::KeyboardLayout layout;
  return unicode::to_utf8(layout.typed(static_cast<CGKeyCode>(keycode), state, true));
}

std::string key_text(int keycode, CGEventFlags flags, const std::u16string& text, bool caps_lock) {
  if (!text.empty()) return unicode::to_utf8(text);
  if (auto name = input::quartz::name_for_code(static_cast<CGKeyCode>(keycode))) return common_key_name(*name);
  return typed_by(keycode, flags, caps_lock);
}

std::string at(const sim::Event& e) {
  return " " + std::to_string(static_cast<long>(e.x)) + " " + std::to_string(static_cast<long>(e.y));
}

std::string button_of(const sim::Event& e) {
  switch (e.button_number) {
    case 0: return "left";
    case 1: return "right";
    case 2: return "middle";
    default: return "button" + std::to_string(e.button_number);
  }
}

class QuartzObserver : public contract::FacilityObserver {
 public:
  // One display, so that the screen's edges are the desktop's.
  QuartzObserver() {
    sim::reset();
    sim::set_displays({{1, {{0, 0}, {1280, 1024}}}});
  }

  input::Facility& facility() override { return *facility_; }
  void clear() override { sim::clear_posted(); }

  std::vector<std::string> arrived() override {
    std::vector<std::string> lines;
    const bool caps = sim::caps_lock();
    for (const auto& e : sim::posted()) {
      switch (e.type) {
        case kCGEventLeftMouseDown:
        case kCGEventRightMouseDown:
        case kCGEventOtherMouseDown:
        case kCGEventLeftMouseUp:
        case kCGEventRightMouseUp:
        case kCGEventOtherMouseUp: {
          const bool down = e.type == kCGEventLeftMouseDown || e.type == kCGEventRightMouseDown ||
                            e.type == kCGEventOtherMouseDown;
          std::string line = (down ? "press " : "release ") + button_of(e) + at(e);
          if (down && e.click_state != 1) line += " x" + std::to_string(e.click_state);
          lines.push_back(line);
          break;
        }
        case kCGEventScrollWheel:
          for (int i = 0; i < std::abs(e.wheel1); ++i) lines.push_back((e.wheel1 > 0 ? "wheel up" : "wheel down") + at(e));
          for (int i = 0; i < std::abs(e.wheel2); ++i) lines.push_back(e.wheel2 > 0 ? "wheel left" : "wheel right");
          break;
        case kCGEventKeyDown:
        case kCGEventKeyUp:
          lines.push_back((e.type == kCGEventKeyDown ? "key_down " : "key_up ") +
                          key_text(e.keycode, e.flags, e.text, caps));
          break;
        default: lines.push_back("move" + at(e)); break;
      }
    }
    return lines;
  }

  std::string reported_name(const std::string& table_name) override {
    const auto* key = input::quartz::named_key(table_name);
    if (!key) return table_name;
    return common_key_name(input::quartz::name_for_code(key->code).value_or(table_name));
  }

  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) override {
    return done(arrived());  // posting is synchronous here
  }

  std::set<std::string> held() override {
    std::set<std::string> held;
    for (int64_t button : sim::held_buttons()) {
      sim::Event e;
      e.button_number = button;
      held.insert("button " + button_of(e));
    }
    for (int key : sim::held_keys())
      held.insert("key " + key_text(key, sim::modifier_flags(), {}, sim::caps_lock()));
    return held;
  }

  std::optional<contract::Screen> screen() override { return contract::Screen{0, 0, 1280, 1024}; }

  std::unique_ptr<input::Facility> own_facility() override {
    return std::make_unique<input::quartz::QuartzFacility>();
  }

 private:
  std::shared_ptr<input::Facility> facility_ = input::system_facility();
};

INSTANTIATE_TEST_SUITE_P(Quartz, FacilityContract,
                         ::testing::Values(contract::Platform{
                             "Quartz", [] { return std::make_unique<QuartzObserver>(); }}),
                         contract::platform_name);

}  // namespace
}  // namespace tivorn
