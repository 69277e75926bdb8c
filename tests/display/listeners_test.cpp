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

// What the contract (tests/contract) does not type: the character of a key
// follows the modifiers of the moment, also on its release, and Shift+Tab
// is still the tab key.
TEST_F(KeyboardListenerTest, KeysAreReportedUnderTheModifiersOfTheMoment) {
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
      // Shift+Tab types ISO_Left_Tab, still the tab key.
      {"shift+Tab",
       {"press name=shift_l char=- vk=65505", "press name=tab char=- vk=65289",
        "release name=shift_l char=- vk=65505", "release name=tab char=- vk=65289"}},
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

// A button beyond the three (the contract, tests/contract, has the rest of
// the mouse) is reported by its number.
TEST(MouseListener, ReportsOtherButtonsByTheirNumber) {
  EventLog log;
  auto listener = input::x11::make_mouse_listener(
      {[&](double x, double y, const std::optional<std::string>& button, bool pressed) {
         log.add("click " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                 button.value_or("-") + (pressed ? " down" : " up"));
       },
       [&](double x, double y) {
         log.add("move " + std::to_string(int(x)) + " " + std::to_string(int(y)));
       },
       {}});
  listener->start();

  EXPECT_TRUE(xdotool("mousemove 120 130"));
  ASSERT_TRUE(log.wait_for("move 120 130"));
  log.clear();
  EXPECT_TRUE(xdotool("click 8 mousemove 5 6"));
  ASSERT_TRUE(log.wait_for("move 5 6"));
  listener->stop();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"click 120 130 button8 down", "click 120 130 button8 up",
                                                   "move 5 6"}));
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
