// The X11 input facility against a live (throwaway) X server: an X client of
// ours receives what SystemInputBackend synthesizes and reports it.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "click_engine.h"
#include "environment.h"
#include "input/x11/x11_facility.h"
#include "input_backend.h"
#include "polling.h"
#include "xprobe.h"

namespace tivorn {
namespace {

using support::ProbeEvent;
using Kind = ProbeEvent::Kind;

class X11Input : public ::testing::Test {
 protected:
  void SetUp() override { before_map_ = support::XProbe::keyboard_map(); }
  // Whatever a test did, nothing may stay held, and keycodes lent to keys
  // outside the layout get their old mapping back once the grace is over.
  void TearDown() override {
    ASSERT_TRUE(probe.settle());
    EXPECT_EQ(support::XProbe::held_keycodes(), std::vector<unsigned>{});
    EXPECT_EQ(support::XProbe::held_buttons_mask(), 0u);
    EXPECT_TRUE(map_restored());
  }
  bool map_restored() {
    return test::wait_until([this] { return support::XProbe::keyboard_map() == before_map_; });
  }

  std::vector<ProbeEvent> settled() {
    EXPECT_TRUE(probe.settle());
    return probe.events();
  }
  std::vector<ProbeEvent> of_kinds(std::initializer_list<Kind> kinds) {
    std::vector<ProbeEvent> out;
    for (const auto& e : settled())
      for (Kind k : kinds)
        if (e.kind == k) out.push_back(e);
    return out;
  }
  // Types the key or character `name` and returns the keysyms of the key
  // presses that arrived, in order.
  std::vector<unsigned long> pressed_keysyms(const std::string& name) {
    probe.clear();
    backend.key_down(name);
    backend.key_up(name);
    std::vector<unsigned long> pressed;
    for (const auto& e : of_kinds({Kind::key_press})) pressed.push_back(e.keysym);
    return pressed;
  }

  support::XProbe probe;
  SystemInputBackend backend;  // the system facility, shared by every test
  std::vector<unsigned long> before_map_;
};

TEST(X11Facility, NoDisplayIsReportedClearly) {
  test::ScopedEnvironment environment;
  struct Case {
    const char* value;  // nullptr: unset
    std::string message;
  };
  const Case cases[] = {
      {nullptr, "Kein X-Display gefunden (DISPLAY ist nicht gesetzt)."},
      {"", "Kein X-Display gefunden (DISPLAY ist nicht gesetzt)."},
      {":4711", "Das X-Display „:4711“ lässt sich nicht öffnen."},
  };
  for (const auto& c : cases) {
    environment.set("DISPLAY", c.value ? std::optional<std::string>(c.value) : std::nullopt);
    try {
      input::x11::X11Facility facility;
      ADD_FAILURE() << "opened without a display";
    } catch (const input::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  environment.restore();
  EXPECT_TRUE(input::system_facility_available());
}

TEST_F(X11Input, MovesLandWhereAsked) {
  const Point points[] = {{640, 512}, {0, 0}, {1279, 1023}, {17, 900}, {3, 4}};
  for (const auto& p : points) {
    backend.move(p.x, p.y);
    EXPECT_EQ(backend.position(), p);
    const auto moves = of_kinds({Kind::motion});
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(std::make_pair(moves.back().x, moves.back().y), std::make_pair(p.x, p.y));
  }
}

// A facility that goes away while it holds a character outside the layout
// gives the keycode lent to it its old mapping back at once, not after the
// grace period. (That it lets go of everything it held is the facility
// contract's, tests/contract.)
TEST_F(X11Input, DestroyedFacilityGivesBackLentKeycodesAtOnce) {
  {
    input::x11::X11Facility facility;
    facility.press_key(input::Key::of_char(U'Ω'));  // lent keycode
    ASSERT_TRUE(probe.wait_until([](const auto& events) {
      for (const auto& e : events)
        if (e.kind == Kind::key_press) return true;
      return false;
    }));
    EXPECT_NE(support::XProbe::keyboard_map(), before_map_);
  }
  EXPECT_EQ(support::XProbe::held_keycodes(), std::vector<unsigned>{});
  EXPECT_TRUE(support::XProbe::keyboard_map() == before_map_) << "a lent keycode is still lent";
}

// On a layout with a level-3 shift (German: AltGr), characters on the third
// level are typed with it held instead of on a lent keycode.
TEST_F(X11Input, LevelThreeCharactersOnAGermanLayout) {
  if (std::system("setxkbmap -layout de >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setxkbmap";
  struct Case {
    std::string name;
    std::vector<unsigned long> pressed;  // keysyms of the key presses, in order
  };
  const Case cases[] = {
      {"@", {XK_ISO_Level3_Shift, XK_at}},
      {"€", {XK_ISO_Level3_Shift, XK_EuroSign}},
      {"Ä", {XK_Shift_L, XK_Adiaeresis}},
      {"z", {XK_z}},
      {"{", {XK_ISO_Level3_Shift, XK_braceleft}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pressed_keysyms(c.name), c.pressed);
  }
  EXPECT_EQ(std::system("setxkbmap -layout us >/dev/null 2>&1"), 0);
}

// A character outside the layout is typed on a spare keycode lent to it for
// as long as it is held. (That held keys stay held is the facility
// contract's, tests/contract.)
TEST_F(X11Input, AHeldCharacterOutsideTheLayoutKeepsItsLentKeycode) {
  backend.key_down("ä");
  // Presses are only flushed: wait until it has arrived.
  EXPECT_TRUE(probe.wait_until([](const auto& events) {
    for (const auto& e : events)
      if (e.kind == Kind::key_press) return true;
    return false;
  }));
  EXPECT_EQ(support::XProbe::held_keycodes().size(), 1u);
  EXPECT_NE(support::XProbe::keyboard_map(), before_map_);
  backend.key_up("ä");
}

TEST_F(X11Input, EngineClicksArriveAtTheFixedPoint) {
  std::atomic<bool> finished{false};
  std::string reason;
  ClickEngine engine(backend, {}, [&](long long, const std::string& r) {
    reason = r;
    finished = true;
  });
  ClickSettings s;
  s.repeat_mode = "count";
  s.repeat_count = 25;
  s.interval_ms = 1;
  s.click_type = "double";
  s.position_mode = "fixed";
  s.fixed_x = 222;
  s.fixed_y = 333;
  ASSERT_TRUE(engine.start(s));
  ASSERT_TRUE(engine.join(20.0));
  EXPECT_TRUE(finished);
  EXPECT_EQ(reason, "Fertig");
  const auto presses = of_kinds({Kind::button_press});
  ASSERT_EQ(presses.size(), 50u);
  for (const auto& p : presses) {
    EXPECT_EQ(p.button, 1u);
    EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(222, 333));
  }
  EXPECT_EQ(probe.count(Kind::button_release, 1), 50u);
}

}  // namespace
}  // namespace tivorn
