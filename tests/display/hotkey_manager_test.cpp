// The hotkey manager against a real X server, driven by xdotool: combos
// typed with their modifiers in any order, a held key, and the life of the
// hotkey listener process (the real program, started with the marker).
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "event_log.h"
#include "hotkey_manager.h"
#include "key_lines.h"
#include "polling.h"
#include "processes.h"
#include "xdotool.h"

namespace tivorn {
namespace {

using test::EventLog;
using test::thread_named;
using test::wait_until;
using test::xdotool;

// Children of this process whose command line carries the marker.
std::vector<pid_t> listener_processes() {
  std::vector<pid_t> out;
  for (const pid_t pid : test::child_processes())
    if (test::command_line(pid).find(HOTKEY_LISTENER_MARKER) != std::string::npos)
      out.push_back(pid);
  return out;
}

class HotkeyManagerDisplay : public testing::TestWithParam<HotkeyManager::Mode> {
 protected:
  void SetUp() override {
    manager = std::make_unique<HotkeyManager>([this](const std::string& c) { log.add(c); },
                                              nullptr, GetParam(), TIVORN_PROGRAM);
    ASSERT_TRUE(manager->start()) << manager->error.value_or("");
    // The child answers nothing when it is ready; type an end mark until
    // one comes through.
    ASSERT_TRUE(wait_until([&] {
      EXPECT_TRUE(xdotool("key F12"));
      return log.wait_for("f12", std::chrono::milliseconds(200));
    }));
    log.clear();
  }
  void TearDown() override {
    if (manager) manager->stop();
  }

  // What was dispatched before the end mark F12, typed after the keys.
  std::vector<std::string> dispatched_before_end_mark() {
    EXPECT_TRUE(xdotool("key F12"));
    EXPECT_TRUE(log.wait_for("f12"));
    auto lines = log.lines();
    log.clear();
    lines.erase(std::find(lines.begin(), lines.end(), "f12"), lines.end());
    return lines;
  }

  EventLog log;
  std::unique_ptr<HotkeyManager> manager;
};

TEST_P(HotkeyManagerDisplay, ACombosModifiersArriveInCanonicalOrderOnce) {
  EXPECT_TRUE(xdotool("key --clearmodifiers shift+ctrl+s"));
  EXPECT_TRUE(xdotool("key --clearmodifiers ctrl+shift+s"));
  EXPECT_TRUE(xdotool("key --clearmodifiers super+shift+alt+ctrl+F5"));
  EXPECT_TRUE(xdotool("key --clearmodifiers shift+1"));
  EXPECT_EQ(dispatched_before_end_mark(),
            (std::vector<std::string>{"ctrl+shift+s", "ctrl+shift+s", "ctrl+alt+shift+cmd+f5",
                                      "shift+!"}));
}

TEST_P(HotkeyManagerDisplay, AHeldKeyDispatchesOnce) {
  EXPECT_TRUE(xdotool("keydown F8"));
  // Held past the server's auto-repeat delay.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_TRUE(xdotool("keyup F8"));
  EXPECT_EQ(dispatched_before_end_mark(), std::vector<std::string>{"f8"});
}

// Shift let go before the key it changed: the key's release then types
// another character ("1", not "!") than its press did. The same combo must
// still come through every later time.
TEST_P(HotkeyManagerDisplay, ShiftReleasedBeforeItsKeyLeavesNothingHeld) {
  EXPECT_TRUE(xdotool("keydown shift keydown 1 keyup shift keyup 1"));
  EXPECT_TRUE(xdotool("keydown shift keydown 1 keyup 1 keyup shift"));
  EXPECT_TRUE(xdotool("key --clearmodifiers shift+1"));
  EXPECT_EQ(dispatched_before_end_mark(),
            (std::vector<std::string>{"shift+!", "shift+!", "shift+!"}));
}

TEST_P(HotkeyManagerDisplay, AfterStopNothingIsDispatched) {
  const auto children = listener_processes();
  if (GetParam() == HotkeyManager::Mode::child_process) {
    ASSERT_EQ(children.size(), 1u);
  } else {
    EXPECT_TRUE(children.empty());
  }
  manager->stop();
  if (GetParam() == HotkeyManager::Mode::child_process) {
    // The child was terminated and reaped; the pump ends within its wait.
    errno = 0;
    EXPECT_EQ(::kill(children[0], 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(wait_until([] { return !thread_named("tivorn-hotkeys"); }));
  }
  EXPECT_TRUE(xdotool("key F7"));
  // Another listener proves F7 went out; the stopped manager saw nothing.
  HotkeyManager witness([this](const std::string& c) { log.add("witness " + c); }, nullptr,
                        HotkeyManager::Mode::in_process);
  ASSERT_TRUE(witness.start());
  EXPECT_TRUE(xdotool("key F6"));
  ASSERT_TRUE(log.wait_for("witness f6"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"witness f6"});
  manager.reset();
}

// A recording's keys, from the listener in process or through the child:
// the same keys with the same members, in order, between start and stop,
// while the combos still reach the dispatch.
TEST_P(HotkeyManagerDisplay, AKeyListenerHearsTheKeysThemselvesUntilStopped) {
  const std::string end_mark = "release name=f12 char=- vk=65481";
  EventLog keys;
  auto listener = manager->key_listener(
      {[&](const KeyEvent& k) { keys.add(test::key_line("press", k)); },
       [&](const KeyEvent& k) { keys.add(test::key_line("release", k)); }});
  listener->start();
  // The child sends keys once it has read the request; the first end mark
  // that comes through shows that it has.
  ASSERT_TRUE(wait_until([&] {
    EXPECT_TRUE(xdotool("key F12"));
    return keys.wait_for(end_mark, std::chrono::milliseconds(200));
  }));
  // Marks typed while the request was on its way may come late; F11 comes
  // after all of them.
  EXPECT_TRUE(xdotool("key F11"));
  ASSERT_TRUE(keys.wait_for("release name=f11 char=- vk=65480"));
  keys.clear();
  EXPECT_TRUE(xdotool("key --clearmodifiers shift+a Return"));
  EXPECT_TRUE(xdotool("key F12"));
  EXPECT_EQ(test::take_before_end_mark(keys, end_mark),
            (std::vector<std::string>{"press name=shift_l char=- vk=65505", "press name=- char=A vk=65",
                                      "release name=shift_l char=- vk=65505",
                                      "release name=- char=a vk=65", "press name=enter char=- vk=65293",
                                      "release name=enter char=- vk=65293"}));
  ASSERT_TRUE(log.wait_for("enter"));
  std::vector<std::string> combos;
  for (const auto& combo : log.lines())
    if (combo != "f12" && combo != "f11") combos.push_back(combo);
  EXPECT_EQ(combos, (std::vector<std::string>{"shift+a", "enter"}));

  listener->stop();
  log.clear();
  keys.clear();
  EXPECT_TRUE(xdotool("key b"));
  ASSERT_TRUE(log.wait_for("b"));
  EXPECT_EQ(dispatched_before_end_mark(), std::vector<std::string>{"b"});
  EXPECT_TRUE(keys.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, HotkeyManagerDisplay,
                         testing::Values(HotkeyManager::Mode::in_process,
                                         HotkeyManager::Mode::child_process),
                         [](const auto& info) {
                           return info.param == HotkeyManager::Mode::in_process
                                      ? std::string("InProcess")
                                      : std::string("ChildProcess");
                         });

}  // namespace
}  // namespace tivorn
