// The low-level hook listeners under Wine, driven by xdotool (input from
// the X server, as a real keyboard and mouse would send it) and by the
// facility's own SendInput.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "event_log.h"
#include "key_lines.h"
#include "input/facility.h"
#include "input/win32/win32_hook.h"
#include "input/win32/win32_listen.h"
#include "win_probe.h"
#include "win_tools.h"

namespace tivorn {
namespace {

using input::Key;
using wintest::WinProbe;
using wintest::xdotool;

// Lines reported by listener threads, in arrival order.
using Log = test::EventLog;

std::string number(double v) { return std::to_string(static_cast<int>(v)); }

// A window of Wine's under the pointer, so that the X server hands Wine the
// input xdotool sends (without a window manager the focus follows the
// pointer), and so that SendInput's keys have a window to go to.
class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto screen = wintest::main_screen();
    probe.emplace(WinProbe::Area{0, 0, screen.width, screen.height});
    if (wintest::xdotool_available()) {
      ASSERT_TRUE(xdotool("mousemove 640 500"));
    }
    probe->take_focus();
    ASSERT_TRUE(probe->settle());
  }
  void TearDown() override {
    if (listener) listener->stop();
    ASSERT_TRUE(probe->settle());
    EXPECT_EQ(WinProbe::held_keys(), std::vector<unsigned>{});
    EXPECT_EQ(WinProbe::held_buttons(), std::vector<unsigned>{});
  }

  void listen_to_keys() {
    listener = input::win32::make_keyboard_listener(
        {[this](const KeyEvent& k) { log.add(test::key_line("press", k)); },
         [this](const KeyEvent& k) { log.add(test::key_line("release", k)); }});
    listener->start();
  }
  void listen_to_mouse() {
    listener = input::win32::make_mouse_listener(
        {[this](double x, double y, const std::optional<std::string>& button, bool pressed) {
           log.add("click " + number(x) + " " + number(y) + " " + button.value_or("-") +
                   (pressed ? " down" : " up"));
         },
         [this](double x, double y) { log.add("move " + number(x) + " " + number(y)); },
         [this](double x, double y, double dx, double dy) {
           log.add("scroll " + number(x) + " " + number(y) + " " + number(dx) + " " + number(dy));
         }});
    listener->start();
  }

  // What came before the end mark (F12, pressed through `press_end`), and
  // clears the log.
  std::vector<std::string> until_end_mark(const std::function<void()>& press_end) {
    press_end();
    return test::take_before_end_mark(log, "release name=f12 char=- vk=123");
  }
  std::vector<std::string> typed_by_xdotool(const std::string& keys) {
    EXPECT_TRUE(xdotool("key --clearmodifiers " + keys));
    return until_end_mark([] { EXPECT_TRUE(xdotool("key F12")); });
  }
  std::vector<std::string> typed_by_us(const std::vector<Key>& keys) {
    for (const auto& k : keys) facility->press_key(k);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) facility->release_key(*it);
    return until_end_mark([this] {
      facility->press_key(Key::named("f12"));
      facility->release_key(Key::named("f12"));
    });
  }

  std::optional<WinProbe> probe;
  std::shared_ptr<input::Facility> facility = input::system_facility();
  Log log;
  std::unique_ptr<input::Listener> listener;
};

TEST_F(ListenerTest, KeysFromTheXServerArriveInOrderWithNameCodeAndCharacter) {
  if (!wintest::xdotool_available()) GTEST_SKIP() << "no xdotool (not under Wine)";
  listen_to_keys();
  // Under Wine the first keys of the X server after the hook is set lose
  // part of their events (seen: the first case's releases missing, every
  // run, in a fresh prefix); one key before the cases takes that.
  typed_by_xdotool("F6");
  struct Case {
    const char* keys;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Shift changes the character, not the key's code.
      // (xdotool lets go of the keys in the order it pressed them.)
      {"shift+1",
       {"press name=shift_l char=- vk=160", "press name=- char=! vk=49",
        "release name=shift_l char=- vk=160", "release name=- char=1 vk=49"}},
      // Ctrl does not turn the letter into a control character.
      {"ctrl+s",
       {"press name=ctrl_l char=- vk=162", "press name=- char=s vk=83",
        "release name=ctrl_l char=- vk=162", "release name=- char=s vk=83"}},
      {"F6", {"press name=f6 char=- vk=117", "release name=f6 char=- vk=117"}},
      {"space", {"press name=space char=  vk=32", "release name=space char=  vk=32"}},
      {"Return", {"press name=enter char=U+000D vk=13", "release name=enter char=U+000D vk=13"}},
      {"Escape", {"press name=esc char=U+001B vk=27", "release name=esc char=U+001B vk=27"}},
      {"Right", {"press name=right char=- vk=39", "release name=right char=- vk=39"}},
      {"Delete", {"press name=delete char=- vk=46", "release name=delete char=- vk=46"}},
      {"z", {"press name=- char=z vk=90", "release name=- char=z vk=90"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(typed_by_xdotool(c.keys), c.expected);
  }
}

// Unicode input arrives as VK_PACKET, a surrogate pair as one character.
// (How the other keys the facility sends are heard is the facility
// contract's, tests/contract.)
TEST_F(ListenerTest, UnicodeInputWeSendArrivesAsOneCharacter) {
  listen_to_keys();
  struct Case {
    std::vector<Key> keys;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{Key::of_char(U'€')}, {"press name=- char=€ vk=231", "release name=- char=€ vk=231"}},
      {{Key::of_char(U'\U0001F600')},
       {"press name=- char=\xF0\x9F\x98\x80 vk=231", "release name=- char=\xF0\x9F\x98\x80 vk=231"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.front());
    EXPECT_EQ(typed_by_us(c.keys), c.expected);
  }
}

// AltGr arrives as a left Ctrl that Windows makes up and the right Alt; only
// the key the user pressed is reported. Windows and Wine 8 mark that Ctrl
// with the scan code 0x21D, Wine 10 passes only its low byte 0x1D. A left
// Ctrl of the user's own is still reported, in its place, when no right Alt
// follows it.
TEST_F(ListenerTest, TheCtrlThatWindowsAddsToAltGrIsNotReported) {
  listen_to_keys();
  auto key = [](WORD vk, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    return in;
  };
  for (const WORD ctrl_scan : {WORD{0x21D}, WORD{0x1D}}) {
    SCOPED_TRACE(testing::Message() << "scan code " << std::hex << ctrl_scan);
    INPUT alt_gr[] = {key(VK_LCONTROL, ctrl_scan, 0), key(VK_RMENU, 0x38, KEYEVENTF_EXTENDEDKEY),
                      key(VK_RMENU, 0x38, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP),
                      key(VK_LCONTROL, ctrl_scan, KEYEVENTF_KEYUP)};
    const auto lines = until_end_mark([&] {
      ASSERT_EQ(SendInput(4, alt_gr, sizeof(INPUT)), 4u);
      facility->press_key(Key::named("f12"));
      facility->release_key(Key::named("f12"));
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"press name=alt_r char=- vk=165",
                                               "release name=alt_r char=- vk=165"}));
  }
  INPUT own_ctrl[] = {key(VK_LCONTROL, 0x1D, 0), key(VK_LCONTROL, 0x1D, KEYEVENTF_KEYUP)};
  const auto lines = until_end_mark([&] {
    ASSERT_EQ(SendInput(2, own_ctrl, sizeof(INPUT)), 2u);
    facility->press_key(Key::named("f12"));
    facility->release_key(Key::named("f12"));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"press name=ctrl_l char=- vk=162",
                                             "release name=ctrl_l char=- vk=162"}));
}

// The listener follows Caps Lock itself: its thread reads no keys, so
// Windows never tells it the lock's new state.
TEST_F(ListenerTest, CapsLockChangesTheReportedCase) {
  listen_to_keys();
  auto tap = [this](const Key& key) {
    facility->press_key(key);
    facility->release_key(key);
  };
  // The Q key as it is, without the Shift the facility would add to type
  // a lower-case q under Caps Lock.
  auto tap_q_key = [] {
    INPUT q[2] = {};
    for (int i = 0; i < 2; ++i) {
      q[i].type = INPUT_KEYBOARD;
      q[i].ki.wVk = 'Q';
      q[i].ki.wScan = 0x10;
      q[i].ki.dwFlags = i == 1 ? KEYEVENTF_KEYUP : 0;
    }
    ASSERT_EQ(SendInput(2, q, sizeof(INPUT)), 2u);
  };
  const auto lines = until_end_mark([&] {
    tap(Key::named("caps_lock"));
    tap_q_key();
    tap(Key::named("caps_lock"));
    tap_q_key();
    tap(Key::named("f12"));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "press name=caps_lock char=- vk=20", "release name=caps_lock char=- vk=20",
                       "press name=- char=Q vk=81", "release name=- char=Q vk=81",
                       "press name=caps_lock char=- vk=20", "release name=caps_lock char=- vk=20",
                       "press name=- char=q vk=81", "release name=- char=q vk=81"}));
}

TEST_F(ListenerTest, MouseFromTheXServerWithTheBackendsSigns) {
  if (!wintest::xdotool_available()) GTEST_SKIP() << "no xdotool (not under Wine)";
  listen_to_mouse();
  ASSERT_TRUE(xdotool("mousemove 120 130"));
  ASSERT_TRUE(log.wait_for("move 120 130"));
  log.clear();
  ASSERT_TRUE(
      xdotool("click 1 click 3 click 2 click 8 click 4 click 5 click 6 click 7 mousemove 5 6"));
  ASSERT_TRUE(log.wait_for("move 5 6"));
  const std::vector<std::string> expected = {
      "click 120 130 left down",    "click 120 130 left up",    "click 120 130 right down",
      "click 120 130 right up",     "click 120 130 middle down", "click 120 130 middle up",
      "click 120 130 button8 down", "click 120 130 button8 up", "scroll 120 130 0 1",
      "scroll 120 130 0 -1",        "scroll 120 130 -1 0",      "scroll 120 130 1 0",
      "move 5 6"};
  EXPECT_EQ(log.lines(), expected);
}

// A hook that Windows refuses: start() and run() fail with a message for the
// user, and the listener stops and goes away cleanly afterwards.
TEST(ListenerLifecycle, ARefusedHookFailsWithAMessage) {
  constexpr int NO_SUCH_HOOK = 4711;
  input::win32::HookListener listener(NO_SUCH_HOOK, "Tastatur", [] { return nullptr; });
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (attempt == 0)
        listener.start();
      else
        listener.run();
      ADD_FAILURE() << "a refused hook listened";
    } catch (const input::Error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Die Tastatur lässt sich nicht desktopweit beobachten: Windows nimmt den "
                              "Hook nicht an (Fehler ",
                              0),
                0u)
          << message;
    }
  }
  listener.stop();
}

}  // namespace
}  // namespace tivorn
