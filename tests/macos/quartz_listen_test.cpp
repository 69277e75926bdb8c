// The Mac listeners on the simulated Quartz: what they report for keys and
// mouse input from the hardware, in the US and the German layout, and that
// a tap the system disables listens again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_log.h"
#include "key_lines.h"
#include "input/quartz/quartz_facility.h"
#include "input/quartz/quartz_listen.h"
#include "permissions_sim.h"
#include "quartz_sim.h"

namespace tivorn {
namespace {

namespace sim = quartz_sim;
using test::EventLog;

constexpr int A_KEY = 0x00, S_KEY = 0x01, Z_KEY = 0x06, Y_KEY = 0x10, E_KEY = 0x0E, ONE_KEY = 0x12, L_KEY = 0x25,
              EQUAL_KEY = 0x18, F6_KEY = 0x61, F12_KEY = 0x6F, RETURN_KEY = 0x24, SPACE_KEY = 0x31, TAB_KEY = 0x30,
              KEYPAD_ENTER = 0x4C, KEYPAD_7 = 0x59, SHIFT_KEY = 0x38, RIGHT_SHIFT_KEY = 0x3C, CONTROL_KEY = 0x3B,
              OPTION_KEY = 0x3A, RIGHT_OPTION_KEY = 0x3D, COMMAND_KEY = 0x37, CAPS_LOCK_KEY = 0x39;

class KeyboardListener : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::reset();
    listener = input::quartz::make_keyboard_listener({[this](const KeyEvent& k) { log.add(test::key_line("press", k)); },
                                                      [this](const KeyEvent& k) { log.add(test::key_line("release", k)); }});
    listener->start();
  }
  void TearDown() override { listener->stop(); }

  // Presses and releases the key codes in the order given (a negative code
  // releases), then F12 as an end mark, and returns what came before it.
  std::vector<std::string> keys(const std::vector<int>& codes) {
    for (int code : codes) sim::inject_key(code < 0 ? -code - 1 : code, code >= 0);
    sim::inject_key(F12_KEY, true);
    sim::inject_key(F12_KEY, false);
    return test::take_before_end_mark(log, "release name=f12 char=- vk=4207");
  }
  static int up(int code) { return -code - 1; }

  EventLog log;
  std::unique_ptr<input::Listener> listener;
};

TEST_F(KeyboardListener, ReportsKeysWithTheirNameCodeAndTypedCharacter) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Shift changes the character, not the key's code.
      {"shift+1",
       {SHIFT_KEY, ONE_KEY, up(ONE_KEY), up(SHIFT_KEY)},
       {"press name=shift_l char=- vk=4152", "press name=- char=! vk=49", "release name=- char=! vk=49",
        "release name=shift_l char=- vk=4152"}},
      // Control and Command do not change the letter.
      {"ctrl+s",
       {CONTROL_KEY, S_KEY, up(S_KEY), up(CONTROL_KEY)},
       {"press name=ctrl_l char=- vk=4155", "press name=- char=s vk=83", "release name=- char=s vk=83",
        "release name=ctrl_l char=- vk=4155"}},
      {"cmd+a",
       {COMMAND_KEY, A_KEY, up(A_KEY), up(COMMAND_KEY)},
       {"press name=cmd_l char=- vk=4151", "press name=- char=a vk=65", "release name=- char=a vk=65",
        "release name=cmd_l char=- vk=4151"}},
      // Option types the third level.
      {"option+s",
       {OPTION_KEY, S_KEY, up(S_KEY), up(OPTION_KEY)},
       {"press name=alt_l char=- vk=4154", "press name=- char=ß vk=83", "release name=- char=ß vk=83",
        "release name=alt_l char=- vk=4154"}},
      {"right option", {RIGHT_OPTION_KEY, up(RIGHT_OPTION_KEY)},
       {"press name=alt_r char=- vk=4157", "release name=alt_r char=- vk=4157"}},
      {"F6", {F6_KEY, up(F6_KEY)}, {"press name=f6 char=- vk=4193", "release name=f6 char=- vk=4193"}},
      {"space", {SPACE_KEY, up(SPACE_KEY)}, {"press name=space char=  vk=4145", "release name=space char=  vk=4145"}},
      {"return", {RETURN_KEY, up(RETURN_KEY)}, {"press name=enter char=- vk=4132", "release name=enter char=- vk=4132"}},
      {"keypad enter", {KEYPAD_ENTER, up(KEYPAD_ENTER)},
       {"press name=enter char=- vk=4172", "release name=enter char=- vk=4172"}},
      {"tab", {TAB_KEY, up(TAB_KEY)}, {"press name=tab char=- vk=4144", "release name=tab char=- vk=4144"}},
      {"keypad 7", {KEYPAD_7, up(KEYPAD_7)}, {"press name=- char=7 vk=55", "release name=- char=7 vk=55"}},
      // A dead key gives its accent and leaves nothing pending.
      {"option+e",
       {OPTION_KEY, E_KEY, up(E_KEY), up(OPTION_KEY), E_KEY, up(E_KEY)},
       {"press name=alt_l char=- vk=4154", "press name=- char=´ vk=69", "release name=- char=´ vk=69",
        "release name=alt_l char=- vk=4154", "press name=- char=e vk=69", "release name=- char=e vk=69"}},
      // Two Shift keys share one flag: each reports its own press and release.
      {"both shifts",
       {SHIFT_KEY, RIGHT_SHIFT_KEY, up(SHIFT_KEY), up(RIGHT_SHIFT_KEY)},
       {"press name=shift_l char=- vk=4152", "press name=shift_r char=- vk=4156",
        "release name=shift_l char=- vk=4152", "release name=shift_r char=- vk=4156"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keys(c.codes), c.expected);
  }
}

// Quartz reports Caps Lock once per toggle: a press and a release each time,
// and the letters follow the lock.
TEST_F(KeyboardListener, CapsLockIsAWholeKeystrokeAndTurnsTheLetters) {
  EXPECT_EQ(keys({CAPS_LOCK_KEY, up(CAPS_LOCK_KEY), A_KEY, up(A_KEY), CAPS_LOCK_KEY, up(CAPS_LOCK_KEY), A_KEY,
                  up(A_KEY)}),
            (std::vector<std::string>{"press name=caps_lock char=- vk=4153", "release name=caps_lock char=- vk=4153",
                                      "press name=- char=A vk=65", "release name=- char=A vk=65",
                                      "press name=caps_lock char=- vk=4153", "release name=caps_lock char=- vk=4153",
                                      "press name=- char=a vk=65", "release name=- char=a vk=65"}));
}

// The same keys on the German layout: Y and Z change places (and with them
// the codes that hotkeys fall back on), Option+L types @.
TEST_F(KeyboardListener, TheCurrentLayoutNamesTheCharacters) {
  sim::set_layout(sim::Layout::german);
  EXPECT_EQ(keys({Z_KEY, up(Z_KEY), Y_KEY, up(Y_KEY), OPTION_KEY, L_KEY, up(L_KEY), up(OPTION_KEY), EQUAL_KEY,
                  up(EQUAL_KEY)}),
            (std::vector<std::string>{"press name=- char=y vk=89", "release name=- char=y vk=89",
                                      "press name=- char=z vk=90", "release name=- char=z vk=90",
                                      "press name=alt_l char=- vk=4154", "press name=- char=@ vk=76",
                                      "release name=- char=@ vk=76", "release name=alt_l char=- vk=4154",
                                      "press name=- char=´ vk=4120", "release name=- char=´ vk=4120"}));
}

TEST_F(KeyboardListener, AHeldKeyRepeatsAsPressesWithOneReleaseAtTheEnd) {
  EXPECT_EQ(keys({A_KEY, A_KEY, A_KEY, up(A_KEY)}),
            (std::vector<std::string>{"press name=- char=a vk=65", "press name=- char=a vk=65",
                                      "press name=- char=a vk=65", "release name=- char=a vk=65"}));
}

// The system disables a tap whose callback kept it waiting, or at the user's
// request; the listener enables it again and goes on reporting.
TEST_F(KeyboardListener, ATapTheSystemDisablesListensAgain) {
  for (CGEventType reason : {kCGEventTapDisabledByTimeout, kCGEventTapDisabledByUserInput}) {
    SCOPED_TRACE(reason);
    ASSERT_EQ(sim::taps_alive(), 1);
    sim::disable_taps(reason);
    ASSERT_TRUE(sim::wait_for_taps(1));
    EXPECT_EQ(keys({A_KEY, up(A_KEY)}),
              (std::vector<std::string>{"press name=- char=a vk=65", "release name=- char=a vk=65"}));
  }
}

TEST(MouseListener, ReportsClicksMovesAndScrollStepsWithTheFacilitysSigns) {
  sim::reset();
  EventLog log;
  auto listener = input::quartz::make_mouse_listener(
      {[&](double x, double y, const std::optional<std::string>& button, bool pressed) {
         log.add("click " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + button.value_or("-") +
                 (pressed ? " down" : " up"));
       },
       [&](double x, double y) { log.add("move " + std::to_string(int(x)) + " " + std::to_string(int(y))); },
       [&](double x, double y, double dx, double dy) {
         log.add("scroll " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + std::to_string(int(dx)) +
                 " " + std::to_string(int(dy)));
       }});
  listener->start();
  sim::inject_move(-120, -130);  // on the display at the left, higher up
  sim::inject_click(-120, -130, 0, true);
  sim::inject_move(-125, -128);  // a drag
  sim::inject_click(-125, -128, 0, false);
  for (int64_t button : {1, 2, 3, 4}) {
    sim::inject_click(-125, -128, button, true);
    sim::inject_click(-125, -128, button, false);
  }
  sim::inject_scroll(-125, -128, 1, 0);
  sim::inject_scroll(-125, -128, -2, 0);
  sim::inject_scroll(-125, -128, 0, 1);
  sim::inject_scroll(-125, -128, 0, -1);
  sim::inject_move(5, 6);
  ASSERT_TRUE(log.wait_for("move 5 6"));
  listener->stop();
  const std::vector<std::string> expected = {
      "move -120 -130",           "click -120 -130 left down",   "move -125 -128",           "click -125 -128 left up",
      "click -125 -128 right down", "click -125 -128 right up",  "click -125 -128 middle down",
      "click -125 -128 middle up", "click -125 -128 button8 down", "click -125 -128 button8 up",
      "click -125 -128 button9 down", "click -125 -128 button9 up", "move -125 -128", "scroll -125 -128 0 1",
      "move -125 -128",           "scroll -125 -128 0 -2",       "move -125 -128",           "scroll -125 -128 -1 0",
      "move -125 -128",           "scroll -125 -128 1 0",        "move 5 6"};
  EXPECT_EQ(log.lines(), expected);
}

// What the facility posts, its listeners see, with the same signs.
TEST(MouseListener, SeesWhatTheFacilityPosts) {
  sim::reset();
  EventLog log;
  auto listener = input::quartz::make_mouse_listener(
      {[&](double x, double y, const std::optional<std::string>& button, bool pressed) {
         log.add("click " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + button.value_or("-") +
                 (pressed ? " down" : " up"));
       },
       {},
       [&](double, double, double dx, double dy) {
         log.add("scroll " + std::to_string(int(dx)) + " " + std::to_string(int(dy)));
       }});
  listener->start();
  input::quartz::QuartzFacility facility;
  facility.move_pointer(-10, -20);
  facility.press_button(input::Button::middle);
  facility.release_button(input::Button::middle);
  facility.scroll(-1, 2);
  ASSERT_TRUE(log.wait_until([](const auto& lines) { return lines.size() >= 5; }));
  listener->stop();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"click -10 -20 middle down", "click -10 -20 middle up",
                                                   "scroll 0 1", "scroll 0 1", "scroll -1 0"}));
}

void expect_refused(std::unique_ptr<input::Listener> listener) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (attempt == 0)
        listener->start();
      else
        listener->run();
      ADD_FAILURE() << "listened without the permission";
    } catch (const input::Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Die Tastatur lässt sich nicht desktopweit beobachten: macOS erlaubt es Tivorn nicht. Bitte in den "
                "Systemeinstellungen unter Datenschutz & Sicherheit → „Eingabeüberwachung“ erlauben.");
    }
  }
  listener->stop();
  listener.reset();
  EXPECT_EQ(sim::taps_alive(), 0);
}

// Without Input Monitoring the system refuses the tap, or makes one that
// hears no keys: either way start() and run() say so, in German, and the
// listener goes away cleanly.
TEST(ListenerPermission, AMissingPermissionFailsWithAMessage) {
  for (const bool tap_refused : {true, false}) {
    SCOPED_TRACE(tap_refused ? "tap refused" : "tap deaf to keys");
    sim::reset();
    tivorn::sim::reset_permissions();
    if (tap_refused)
      sim::allow_taps(false);
    else
      tivorn::sim::permissions().listen_events = false;
    expect_refused(input::quartz::make_keyboard_listener({}));
    sim::allow_taps(true);
    tivorn::sim::reset_permissions();
  }
}

// Only keys are withheld without Input Monitoring, so only the keyboard
// listener asks for it: the recorder's mouse listener starts without it.
TEST(ListenerPermission, TheMouseListenerNeedsNoInputMonitoring) {
  sim::reset();
  tivorn::sim::permissions().listen_events = false;
  auto listener = input::quartz::make_mouse_listener({});
  EXPECT_NO_THROW(listener->start());
  listener->stop();
  tivorn::sim::reset_permissions();
}

}  // namespace
}  // namespace tivorn
