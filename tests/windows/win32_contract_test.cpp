// The facility contract on the Windows facility, observed by a window of
// ours under Wine (or Windows) that covers the screen from (LEFT, TOP) on,
// so that client coordinates differ from screen coordinates.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "facility_contract.h"
#include "input/win32/win32_facility.h"
#include "input/win32/win32_keys.h"
#include "win_probe.h"
#include "win_tools.h"

namespace tivorn {
namespace {

using contract::FacilityContract;
using wintest::ProbeEvent;
using wintest::WinProbe;
using Kind = ProbeEvent::Kind;

constexpr int LEFT = 100;
constexpr int TOP = 80;

WinProbe::Area probe_area() {
  const auto screen = wintest::main_screen();
  return {LEFT, TOP, screen.width - LEFT, screen.height - TOP};
}

// A window gets the modifiers in their generic form; the side is in the
// extended flag (Ctrl, Alt) or the scan code (Shift).
std::optional<std::string> key_name(const ProbeEvent& e) {
  switch (e.vk) {
    case VK_SHIFT: return e.scan == 0x36 ? "shift_r" : "shift";
    case VK_CONTROL: return e.extended ? "ctrl_r" : "ctrl";
    case VK_MENU: return e.extended ? "alt_r" : "alt";
    default: break;
  }
  if (auto name = input::win32::name_for_vk(e.vk)) return contract::common_key_name(*name);
  return std::nullopt;
}

const char* button_name(int button) {
  switch (button) {
    case 1: return "left";
    case 2: return "middle";
    case 3: return "right";
    default: return "other";
  }
}

std::string at(const ProbeEvent& e) {
  return " " + std::to_string(e.x + LEFT) + " " + std::to_string(e.y + TOP);
}

// Keys of characters by the character that follows their key press; their
// release by the character of that press. A character beyond the BMP goes
// as two VK_PACKET strokes, one per UTF-16 unit, and the window gets it as
// one character after the second: the first stroke, half of it, gets no
// line of its own.
std::vector<std::string> lines_of(const std::vector<ProbeEvent>& events) {
  std::vector<std::string> lines;
  std::map<unsigned, std::string> typed_by;  // vk → text of its last press
  bool half_packet = false;  // the first stroke of a surrogate pair is down
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ProbeEvent& e = events[i];
    switch (e.kind) {
      case Kind::button_down: {
        std::string line = std::string("press ") + button_name(e.button) + at(e);
        if (e.clicks != 1) line += " x" + std::to_string(e.clicks);
        lines.push_back(line);
        break;
      }
      case Kind::button_up: lines.push_back(std::string("release ") + button_name(e.button) + at(e)); break;
      case Kind::wheel:
        for (int n = 0; n < std::abs(e.delta) / WHEEL_DELTA; ++n)
          lines.push_back((e.delta > 0 ? "wheel up" : "wheel down") + at(e));
        break;
      // (Wine puts client coordinates into WM_MOUSEHWHEEL, where Windows puts
      // screen coordinates: the horizontal wheel's lines carry no position.)
      case Kind::hwheel:
        for (int n = 0; n < std::abs(e.delta) / WHEEL_DELTA; ++n)
          lines.push_back(e.delta > 0 ? "wheel right" : "wheel left");
        break;
      case Kind::key_down:
      case Kind::key_up: {
        const bool down = e.kind == Kind::key_down;
        std::string key;
        if (auto name = key_name(e)) {
          key = *name;
        } else if (down) {
          for (std::size_t j = i + 1; j < events.size(); ++j) {
            if (events[j].kind == Kind::character) {
              key = events[j].text;
              break;
            }
            if (events[j].kind == Kind::key_down || events[j].kind == Kind::key_up) break;
          }
          if (key.empty() && e.vk == VK_PACKET) {
            half_packet = true;
            break;
          }
          if (key.empty()) key = "vk" + std::to_string(e.vk);
          typed_by[e.vk] = key;
        } else if (half_packet && e.vk == VK_PACKET) {
          half_packet = false;
          break;
        } else {
          key = typed_by.count(e.vk) ? typed_by[e.vk] : "vk" + std::to_string(e.vk);
        }
        lines.push_back((down ? "key_down " : "key_up ") + key);
        break;
      }
      case Kind::character: break;
    }
  }
  return lines;
}

class Win32Observer : public contract::FacilityObserver {
 public:
  Win32Observer() {
    probe_.take_focus();
    EXPECT_TRUE(probe_.settle());
    probe_.clear();
  }

  input::Facility& facility() override { return *facility_; }
  void clear() override { probe_.clear(); }

  std::vector<std::string> arrived() override {
    EXPECT_TRUE(probe_.settle());
    return lines_of(probe_.events());
  }

  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) override {
    return probe_.wait_until([&](const std::vector<ProbeEvent>& events) { return done(lines_of(events)); });
  }

  std::set<std::string> held() override {
    std::set<std::string> held;
    for (unsigned vk : WinProbe::held_buttons()) {
      switch (vk) {
        case VK_LBUTTON: held.insert("button left"); break;
        case VK_RBUTTON: held.insert("button right"); break;
        case VK_MBUTTON: held.insert("button middle"); break;
        default: held.insert("button vk" + std::to_string(vk)); break;
      }
    }
    for (unsigned vk : WinProbe::held_keys()) held.insert("key vk" + std::to_string(vk));
    return held;
  }
  // Wine sets the system's key state back to the X server's keyboard
  // whenever X reports the keymap: only the window's own events witness a
  // held key.
  bool sees_held_keys_at_once() const override { return false; }

  std::optional<contract::Screen> screen() override {
    const auto screen = wintest::main_screen();
    return contract::Screen{0, 0, screen.width, screen.height};
  }

  // A key arrives by the name of its virtual key ("alt_gr" is the right Alt).
  std::string reported_name(const std::string& table_name) override {
    const auto* key = input::win32::named_key(table_name);
    if (!key) return table_name;
    return input::win32::name_for_vk(key->vk).value_or(table_name);
  }

  std::unique_ptr<input::Facility> own_facility() override {
    return std::make_unique<input::win32::Win32Facility>();
  }

 private:
  WinProbe probe_{probe_area()};
  std::shared_ptr<input::Facility> facility_ = input::system_facility();
};

INSTANTIATE_TEST_SUITE_P(Win32, FacilityContract,
                         ::testing::Values(contract::Platform{"Win32",
                                                              [] { return std::make_unique<Win32Observer>(); }}),
                         contract::platform_name);

}  // namespace
}  // namespace tivorn
