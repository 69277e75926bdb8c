// The facility contract on the X11 facility, observed by an X client of
// ours that covers the screen of a throwaway X server (support/xprobe.h).
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

#include "facility_contract.h"
#include "input/x11/x11_facility.h"
#include "input/x11/x11_keys.h"
#include "unicode.h"
#include "xprobe.h"

namespace tivorn {
namespace {

using contract::FacilityContract;
using support::ProbeEvent;
using Kind = ProbeEvent::Kind;

std::string key_text(unsigned long keysym) {
  if (auto name = input::x11::name_for_keysym(keysym)) return contract::common_key_name(*name);
  if (char32_t c = input::x11::char_for_keysym(keysym)) return unicode::encode(c);
  char text[32];
  std::snprintf(text, sizeof text, "keysym 0x%lx", keysym);
  return text;
}

std::string at(const ProbeEvent& e) { return " " + std::to_string(e.x) + " " + std::to_string(e.y); }

const char* button_name(unsigned button) {
  switch (button) {
    case 1: return "left";
    case 2: return "middle";
    case 3: return "right";
    default: return nullptr;
  }
}

// X reports wheel steps as clicks of buttons 4 (up), 5 (down), 6 (left) and
// 7 (right): each step is a press with its release right after it.
std::vector<std::string> lines_of(const std::vector<ProbeEvent>& events) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ProbeEvent& e = events[i];
    switch (e.kind) {
      case Kind::motion: lines.push_back("move" + at(e)); break;
      case Kind::button_press:
        if (const char* name = button_name(e.button)) {
          lines.push_back(std::string("press ") + name + at(e));
        } else if (e.button == 4 || e.button == 5) {
          lines.push_back((e.button == 4 ? "wheel up" : "wheel down") + at(e));
        } else if (e.button == 6 || e.button == 7) {
          lines.push_back(e.button == 7 ? "wheel right" : "wheel left");
        } else {
          lines.push_back("press button" + std::to_string(e.button));
        }
        break;
      case Kind::button_release:
        if (const char* name = button_name(e.button)) {
          lines.push_back(std::string("release ") + name + at(e));
        } else if (i == 0 || events[i - 1].kind != Kind::button_press || events[i - 1].button != e.button) {
          lines.push_back("release of a wheel step without its press: button " + std::to_string(e.button));
        }
        break;
      case Kind::key_press: lines.push_back("key_down " + key_text(e.keysym)); break;
      case Kind::key_release: lines.push_back("key_up " + key_text(e.keysym)); break;
    }
  }
  return lines;
}

class X11Observer : public contract::FacilityObserver {
 public:
  X11Observer() : display_(XOpenDisplay(nullptr)) {}
  ~X11Observer() override {
    if (display_) XCloseDisplay(display_);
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

  // Keys as they type under the modifiers of the moment.
  std::set<std::string> held() override {
    std::set<std::string> held;
    const unsigned mask = support::XProbe::held_buttons_mask();
    if (mask & Button1Mask) held.insert("button left");
    if (mask & Button2Mask) held.insert("button middle");
    if (mask & Button3Mask) held.insert("button right");
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    for (unsigned keycode : support::XProbe::held_keycodes()) {
      KeySym keysym = NoSymbol;
      unsigned consumed = 0;
      XkbLookupKeySym(display_, static_cast<KeyCode>(keycode), state.mods, &consumed, &keysym);
      // Modifier keys by their own first level (Shift+Ctrl is still Ctrl).
      const KeySym base = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0);
      held.insert("key " + key_text(IsModifierKey(base) ? base : keysym));
    }
    return held;
  }

  // The server takes the facility's second press of a held key as no event.
  bool sees_repeated_presses() const override { return false; }

  std::optional<contract::Screen> screen() override {
    return contract::Screen{0, 0, static_cast<int>(probe_.area().width), static_cast<int>(probe_.area().height)};
  }

  std::unique_ptr<input::Facility> own_facility() override { return std::make_unique<input::x11::X11Facility>(); }

 private:
  support::XProbe probe_;  // covers the screen
  Display* display_;
  std::shared_ptr<input::Facility> facility_ = input::system_facility();
};

INSTANTIATE_TEST_SUITE_P(X11, FacilityContract,
                         ::testing::Values(contract::Platform{"X11",
                                                              [] { return std::make_unique<X11Observer>(); }}),
                         contract::platform_name);

}  // namespace
}  // namespace tivorn
