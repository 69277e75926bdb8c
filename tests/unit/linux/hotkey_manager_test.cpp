// HotkeyManager without a display: in process over the scripted null
// facility, and through a child process played by a small shell script that
// writes combos into the pipe the way the hotkey listener process does.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "event_log.h"
#include "hotkey_manager.h"
#include "input/null/null.h"
#include "polling.h"
#include "processes.h"
#include "temp_dir.h"

namespace tivorn {
namespace {

using namespace std::chrono_literals;

KeyEvent named(const char* name) { return KeyEvent{name, std::nullopt, std::nullopt}; }
KeyEvent typed(const char* text, long vk) { return KeyEvent{std::nullopt, vk, text}; }

using test::child_processes;
using test::thread_named;

TEST(HotkeyManager, StopWithoutStartAndASecondStopDoNothing) {
  test::EventLog dispatched;
  auto facility = std::make_shared<input::NullFacility>();
  for (const auto mode : {HotkeyManager::Mode::in_process, HotkeyManager::Mode::child_process}) {
    HotkeyManager manager(dispatched.adder(), facility, mode);
    manager.stop();
    manager.stop();
    EXPECT_FALSE(manager.error);
  }
  EXPECT_EQ(facility->keyboard_listeners(), 0);
  EXPECT_TRUE(child_processes().empty());
}

TEST(HotkeyManager, InProcessFeedsListenerEventsThroughTheTracker) {
  test::EventLog dispatched;
  auto facility = std::make_shared<input::NullFacility>();
  HotkeyManager manager(dispatched.adder(), facility, HotkeyManager::Mode::in_process);
  ASSERT_TRUE(manager.start());
  EXPECT_FALSE(manager.error);
  EXPECT_EQ(facility->keyboard_listeners(), 1);
  EXPECT_TRUE(manager.start());  // already listening: no second listener
  EXPECT_EQ(facility->keyboard_listeners(), 1);

  facility->send_key_press(named("shift_r"));
  facility->send_key_press(named("ctrl_l"));
  facility->send_key_press(typed("s", 83));
  facility->send_key_press(typed("s", 83));  // auto-repeat
  facility->send_key_release(typed("s", 83));
  facility->send_key_release(named("ctrl_l"));
  facility->send_key_release(named("shift_r"));
  facility->send_key_press(named("f6"));
  EXPECT_EQ(dispatched.lines(), (std::vector<std::string>{"ctrl+shift+s", "f6"}));

  manager.stop();
  EXPECT_EQ(facility->keyboard_listeners(), 0);
  facility->send_key_press(named("f7"));
  EXPECT_EQ(dispatched.lines().size(), 2u);
}

TEST(HotkeyManager, AFailedStartLeavesTheMessageInError) {
  test::EventLog dispatched;
  auto facility = std::make_shared<input::NullFacility>();
  facility->set_listeners_fail("Keine Tastatur");
  HotkeyManager in_process(dispatched.adder(), facility, HotkeyManager::Mode::in_process);
  EXPECT_FALSE(in_process.start());
  EXPECT_EQ(in_process.error, "Keine Tastatur");
  in_process.stop();

  HotkeyManager missing(dispatched.adder(), facility, HotkeyManager::Mode::child_process,
                        "/nonexistent/tivorn");
  EXPECT_FALSE(missing.start());
  ASSERT_TRUE(missing.error);
  EXPECT_NE(missing.error->find("/nonexistent/tivorn"), std::string::npos) << *missing.error;
  EXPECT_TRUE(child_processes().empty());
}

// A stand-in for the hotkey listener process: checks the marker, writes
// combos into the pipe whose number it was given (in two writes, the second
// finishing a line the first began), then waits to be terminated.
constexpr const char* FAKE_LISTENER =
    "#!/bin/sh\n"
    "[ \"$1\" = --tivorn-hotkey-listener ] || exit 3\n"
    "printf 'ctrl+s\\nf6\\nctrl+al' >&$2\n"
    "printf 't+x\\n' >&$2\n"
    "exec sleep 1000\n";

TEST(HotkeyManager, ThroughTheChildEachLineIsACombo) {
  test::TempDir dir;
  const auto script = dir.write("listener.sh", FAKE_LISTENER);
  ::chmod(script.c_str(), 0755);

  test::EventLog dispatched;
  auto facility = std::make_shared<input::NullFacility>();
  HotkeyManager manager(dispatched.adder(), facility, HotkeyManager::Mode::child_process,
                        script.string());
  ASSERT_TRUE(manager.start()) << manager.error.value_or("");
  ASSERT_TRUE(dispatched.wait_for_count(3));
  EXPECT_EQ(dispatched.lines(), (std::vector<std::string>{"ctrl+s", "f6", "ctrl+alt+x"}));
  EXPECT_EQ(facility->keyboard_listeners(), 0);  // nothing listens in this process
  EXPECT_TRUE(thread_named("tivorn-hotkeys"));
  const auto child = child_processes();
  ASSERT_EQ(child.size(), 1u);

  // stop terminates and reaps the child; the pump notices within its wait.
  manager.stop();
  errno = 0;
  EXPECT_EQ(::kill(child[0], 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(test::wait_until([] { return !thread_named("tivorn-hotkeys"); }));
}

TEST(HotkeyManager, AChildThatEndsOnItsOwnIsReapedAndReported) {
  test::TempDir dir;
  const auto script = dir.write("listener.sh", "#!/bin/sh\nprintf 'f9\\n' >&$2\nexit 0\n");
  ::chmod(script.c_str(), 0755);
  test::EventLog dispatched;
  std::atomic<int> lost{0};
  HotkeyManager manager(dispatched.adder(), std::make_shared<input::NullFacility>(),
                        HotkeyManager::Mode::child_process, script.string());
  manager.on_lost = [&] { ++lost; };
  ASSERT_TRUE(manager.start());
  ASSERT_TRUE(dispatched.wait_for_count(1));
  // Without any stop: the pump reports once, reaps the child and ends.
  EXPECT_TRUE(test::wait_until([&] { return lost.load() == 1; }));
  EXPECT_TRUE(test::wait_until([] { return !thread_named("tivorn-hotkeys"); }));
  EXPECT_TRUE(child_processes().empty());
  EXPECT_EQ(dispatched.lines(), std::vector<std::string>{"f9"});

  // start no longer pretends: it starts a new listener process.
  ASSERT_TRUE(manager.start());
  ASSERT_TRUE(dispatched.wait_for_count(2));
  EXPECT_TRUE(test::wait_until([&] { return lost.load() == 2; }));
  manager.stop();
  EXPECT_TRUE(child_processes().empty());
}

TEST(HotkeyManager, AChildThatIsStoppedIsNotReportedAsLost) {
  test::TempDir dir;
  const auto script = dir.write("listener.sh", FAKE_LISTENER);
  ::chmod(script.c_str(), 0755);
  test::EventLog dispatched;
  std::atomic<int> lost{0};
  {
    HotkeyManager manager(dispatched.adder(), std::make_shared<input::NullFacility>(),
                          HotkeyManager::Mode::child_process, script.string());
    manager.on_lost = [&] { ++lost; };
    ASSERT_TRUE(manager.start());
    ASSERT_TRUE(dispatched.wait_for_count(3));
    manager.stop();
  }  // joins the pump
  EXPECT_EQ(lost.load(), 0);
}

TEST(HotkeyListenerEntry, OnlyTheMarkerAsFirstArgumentSelectsTheListener) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> status;
  };
  const Case cases[] = {
      {{"tivorn"}, std::nullopt},
      {{"tivorn", "--other"}, std::nullopt},
      {{"tivorn", "x", "--tivorn-hotkey-listener", "3"}, std::nullopt},
      {{"tivorn", "--tivorn-hotkey-listener"}, 2},           // no pipe
      {{"tivorn", "--tivorn-hotkey-listener", "drei"}, 2},   // not a number
      {{"tivorn", "--tivorn-hotkey-listener", "-3"}, 2},
      // Started by a program that is no longer its parent: ends at once.
      {{"tivorn", "--tivorn-hotkey-listener", "1", "-1"}, 0},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    std::vector<std::string> copy = c.args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(run_hotkey_listener_if_requested(static_cast<int>(c.args.size()), argv.data()),
              c.status)
        << c.args.size();
  }
}

}  // namespace
}  // namespace tivorn
