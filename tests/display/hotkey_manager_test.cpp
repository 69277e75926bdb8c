// The hotkey manager against a real X server, driven by xdotool: combos
// typed with their modifiers in any order, a held key, and the life of the
// hotkey listener process (the real program, started with the marker).
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hotkeys.h"
#include "listen_support.h"

namespace tivorn {
namespace {

using test::EventLog;
using test::eventually;
using test::xdotool;

// Children of this process whose command line carries the marker.
std::vector<pid_t> listener_processes() {
  std::vector<pid_t> out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    const std::string base = "/proc/" + std::string(entry->d_name);
    std::ifstream stat(base + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    char state = 0;
    long parent = 0;
    if (close == std::string::npos ||
        std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2 ||
        parent != ::getpid())
      continue;
    std::ifstream cmdline(base + "/cmdline");
    const std::string args((std::istreambuf_iterator<char>(cmdline)), {});
    if (args.find(HOTKEY_LISTENER_MARKER) != std::string::npos) out.push_back(pid);
  }
  closedir(proc);
  return out;
}

bool thread_named(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return false;
  bool found = false;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm("/proc/self/task/" + std::string(entry->d_name) + "/comm");
    std::string text;
    if (std::getline(comm, text) && text == name) found = true;
  }
  closedir(tasks);
  return found;
}

class HotkeyManagerDisplay : public testing::TestWithParam<HotkeyManager::Mode> {
 protected:
  void SetUp() override {
    manager = std::make_unique<HotkeyManager>([this](const std::string& c) { log.add(c); },
                                              nullptr, GetParam(), TIVORN_PROGRAM);
    ASSERT_TRUE(manager->start()) << manager->error.value_or("");
    // The child answers nothing when it is ready; type an end mark until
    // one comes through.
    ASSERT_TRUE(eventually([&] {
      xdotool("key F12");
      return log.wait_for("f12", std::chrono::milliseconds(200));
    }));
    log.clear();
  }
  void TearDown() override {
    if (manager) manager->stop();
  }

  // What was dispatched before the end mark F12, typed after the keys.
  std::vector<std::string> dispatched_before_end_mark() {
    xdotool("key F12");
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
  xdotool("key --clearmodifiers shift+ctrl+s");
  xdotool("key --clearmodifiers ctrl+shift+s");
  xdotool("key --clearmodifiers super+shift+alt+ctrl+F5");
  xdotool("key --clearmodifiers shift+1");
  EXPECT_EQ(dispatched_before_end_mark(),
            (std::vector<std::string>{"ctrl+shift+s", "ctrl+shift+s", "ctrl+alt+shift+cmd+f5",
                                      "shift+!"}));
}

TEST_P(HotkeyManagerDisplay, AHeldKeyDispatchesOnce) {
  xdotool("keydown F8");
  // Held past the server's auto-repeat delay.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  xdotool("keyup F8");
  EXPECT_EQ(dispatched_before_end_mark(), std::vector<std::string>{"f8"});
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
    EXPECT_TRUE(eventually([] { return !thread_named("tivorn-hotkeys"); }));
  }
  xdotool("key F7");
  // Another listener proves F7 went out; the stopped manager saw nothing.
  HotkeyManager witness([this](const std::string& c) { log.add("witness " + c); }, nullptr,
                        HotkeyManager::Mode::in_process);
  ASSERT_TRUE(witness.start());
  xdotool("key F6");
  ASSERT_TRUE(log.wait_for("witness f6"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"witness f6"});
  manager.reset();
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
