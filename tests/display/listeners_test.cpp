// The RECORD listeners against a real X server, driven by xdotool.

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "environment.h"
#include "event_log.h"
#include "input/x11/x11_listen.h"
#include "key_lines.h"
#include "polling.h"
#include "xdotool.h"

namespace tivorn {
namespace {

using test::EventLog;
using test::xdotool;

class KeyboardListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener = input::x11::make_keyboard_listener(
        {[this](const KeyEvent& k) { log.add(test::key_line("press", k)); },
         [this](const KeyEvent& k) { log.add(test::key_line("release", k)); }});
    listener->start();
  }
  void TearDown() override { listener->stop(); }

  // Types `keys` (if any), then F12 as an end mark, and returns what came
  // before it.
  std::vector<std::string> type(const std::string& keys) {
    if (!keys.empty()) {
      EXPECT_TRUE(xdotool("key --clearmodifiers " + keys));
    }
    EXPECT_TRUE(xdotool("key F12"));
    return test::take_before_end_mark(log, "release name=f12 char=- vk=65481");
  }

  EventLog log;
  std::unique_ptr<input::Listener> listener;
};

TEST_F(KeyboardListenerTest, ReportsKeysInOrderWithTheirNameAndTypedCharacter) {
  struct Case {
    const char* keys;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Shift changes the character, not the key's code.
      // (xdotool lets go of the keys in the order it pressed them.)
      {"shift+1",
       {"press name=shift_l char=- vk=65505", "press name=- char=! vk=49",
        "release name=shift_l char=- vk=65505", "release name=- char=1 vk=49"}},
      // Ctrl does not turn the letter into a control character.
      {"ctrl+s",
       {"press name=ctrl_l char=- vk=65507", "press name=- char=s vk=83",
        "release name=ctrl_l char=- vk=65507", "release name=- char=s vk=83"}},
      {"F6", {"press name=f6 char=- vk=65475", "release name=f6 char=- vk=65475"}},
      {"space", {"press name=space char=  vk=32", "release name=space char=  vk=32"}},
      {"Return", {"press name=enter char=- vk=65293", "release name=enter char=- vk=65293"}},
      // Shift+Tab types ISO_Left_Tab, still the tab key.
      {"shift+Tab",
       {"press name=shift_l char=- vk=65505", "press name=tab char=- vk=65289",
        "release name=shift_l char=- vk=65505", "release name=tab char=- vk=65289"}},
      {"Escape", {"press name=esc char=- vk=65307", "release name=esc char=- vk=65307"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(type(c.keys), c.expected);
  }
}

TEST_F(KeyboardListenerTest, AHeldKeyRepeatsAsPressesWithOneReleaseAtTheEnd) {
  EXPECT_TRUE(xdotool("keydown a"));
  // Held past the server's auto-repeat delay.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_TRUE(xdotool("keyup a"));
  const auto lines = type("");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "release name=- char=a vk=65");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_EQ(lines[i], "press name=- char=a vk=65") << "line " << i;
}

TEST(MouseListener, ReportsClicksMovesAndScrollStepsWithTheBackendsSigns) {
  EventLog log;
  auto listener = input::x11::make_mouse_listener(
      {[&](double x, double y, const std::optional<std::string>& button, bool pressed) {
         log.add("click " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                 button.value_or("-") + (pressed ? " down" : " up"));
       },
       [&](double x, double y) {
         log.add("move " + std::to_string(int(x)) + " " + std::to_string(int(y)));
       },
       [&](double x, double y, double dx, double dy) {
         log.add("scroll " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                 std::to_string(int(dx)) + " " + std::to_string(int(dy)));
       }});
  listener->start();

  EXPECT_TRUE(xdotool("mousemove 120 130"));
  ASSERT_TRUE(log.wait_for("move 120 130"));
  log.clear();
  EXPECT_TRUE(
      xdotool("click 1 click 3 click 2 click 8 click 4 click 5 click 6 click 7 mousemove 5 6"));
  ASSERT_TRUE(log.wait_for("move 5 6"));
  listener->stop();

  const std::vector<std::string> expected = {
      "click 120 130 left down",    "click 120 130 left up",   "click 120 130 right down",
      "click 120 130 right up",     "click 120 130 middle down", "click 120 130 middle up",
      "click 120 130 button8 down", "click 120 130 button8 up", "scroll 120 130 0 1",
      "scroll 120 130 0 -1",        "scroll 120 130 -1 0",     "scroll 120 130 1 0",
      "move 5 6"};
  EXPECT_EQ(log.lines(), expected);
}

TEST(ListenerLifecycle, WithoutADisplayStartFailsWithAMessage) {
  test::ScopedEnvironment no_display("DISPLAY", std::nullopt);
  auto listener = input::x11::make_mouse_listener({});
  try {
    listener->start();
    ADD_FAILURE() << "start succeeded without a display";
  } catch (const input::Error& e) {
    EXPECT_NE(std::string(e.what()).find("DISPLAY"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace tivorn
