// The hotkey listener process as macOS runs it, here on Linux: the program
// starts a fresh instance of itself (a stub with a scripted keyboard), reads
// its combos through the socket, ends it on stop, and the process ends
// itself when the program is gone.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "environment.h"
#include "event_log.h"
#include "hotkey_manager.h"
#include "polling.h"
#include "processes.h"
#include "scripted_keyboard.h"
#include "temp_dir.h"

extern char** environ;

namespace tivorn {
namespace {

using namespace std::chrono_literals;
using test::child_processes;
using test::wait_until;

// Sets an environment variable for the stubs this test starts.
using Env = test::ScopedEnvironment;

bool gone(pid_t pid) {
  errno = 0;
  return ::kill(pid, 0) == -1 && errno == ESRCH;
}

std::optional<pid_t> read_pid(const std::filesystem::path& file) {
  std::ifstream in(file);
  long pid = 0;
  if (in >> pid && pid > 0) return static_cast<pid_t>(pid);
  return std::nullopt;
}

TEST(HotkeyProcess, CombosArriveInTheOrderTheyWereTyped) {
  // Twelve combos, with held and repeated keys and modifiers released in
  // any order in between.
  Env keys("TIVORN_STUB_KEYS",
           "+f6 -f6 +ctrl_l +shift_r +s +s +s -s -shift_r -ctrl_l +f7 -f7 "
           "+alt_l +1 -1 +2 -2 -alt_l +cmd_l +q -cmd_l -q +esc -esc "
           "+f1 -f1 +f2 -f2 +f3 -f3 +a -a +b -b +shift_l +f12 -shift_l -f12 +space -space");
  test::EventLog dispatched;
  HotkeyManager manager(dispatched.adder(), nullptr, HotkeyManager::Mode::child_process,
                        TIVORN_LISTENER_STUB);
  ASSERT_TRUE(manager.start()) << manager.error.value_or("");
  ASSERT_TRUE(dispatched.wait_for_count(14, test::SLOW_PROCESS));
  EXPECT_EQ(dispatched.lines(),
            (std::vector<std::string>{"f6", "ctrl+shift+s", "f7", "alt+1", "alt+2", "cmd+q",
                                      "esc", "f1", "f2", "f3", "a", "b", "shift+f12", "space"}));
  EXPECT_TRUE(test::thread_named("tivorn-hotkeys"));
  manager.stop();
}

// stop() ends the child before it returns: politely, or by force when the
// child does not react within the grace period. The pump thread follows
// within its wait.
TEST(HotkeyProcess, StopEndsTheChildAlsoWhenItIgnoresTheRequest) {
  for (const char* ignore : {"0", "1"}) {
    SCOPED_TRACE(std::string("ignores SIGTERM: ") + ignore);
    test::TempDir dir;
    const auto pidfile = dir.path() / "child.pid";
    Env ignoring("TIVORN_STUB_IGNORE_TERM", ignore);
    Env file("TIVORN_STUB_PIDFILE", pidfile.string());
    test::EventLog dispatched;
    HotkeyManager manager(dispatched.adder(), nullptr, HotkeyManager::Mode::child_process,
                          TIVORN_LISTENER_STUB);
    ASSERT_TRUE(manager.start()) << manager.error.value_or("");
    // The pid file appears once the child is listening (and ignoring).
    ASSERT_TRUE(wait_until([&] { return read_pid(pidfile).has_value(); }));
    const pid_t child = *read_pid(pidfile);
    manager.stop();
    EXPECT_TRUE(gone(child));
    EXPECT_TRUE(child_processes().empty());
    EXPECT_TRUE(wait_until([] { return !test::thread_named("tivorn-hotkeys"); }));
  }
}

// The program killed without a chance to stop its listener: the listener
// process sees the program's end of the socket close and ends itself.
TEST(HotkeyProcess, AListenerWhoseProgramDiesEndsItself) {
  // Orphans are handed to this process, so that it can see them end.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  test::TempDir dir;
  const auto pidfile = dir.path() / "child.pid";
  Env file("TIVORN_STUB_PIDFILE", pidfile.string());
  std::string program = TIVORN_LISTENER_STUB;
  std::string mode = "--parent";
  char* argv[] = {program.data(), mode.data(), nullptr};
  pid_t parent = -1;
  ASSERT_EQ(::posix_spawn(&parent, program.c_str(), nullptr, nullptr, argv, environ), 0);
  ASSERT_TRUE(wait_until([&] { return read_pid(pidfile).has_value(); }));
  const pid_t child = *read_pid(pidfile);

  ASSERT_EQ(::kill(parent, SIGKILL), 0);
  ASSERT_EQ(::waitpid(parent, nullptr, 0), parent);
  int status = 0;
  EXPECT_TRUE(wait_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
  // It ended by itself, not by a signal.
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The child's entry on a thread of this process: combos go out through the
// socket, and closing the program's end makes the entry return.
TEST(HotkeyProcess, TheListenerEntryReturnsWhenTheProgramsEndCloses) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto keyboard = std::make_shared<test::ScriptedKeyboard>(
      test::parse_key_script("+ctrl_r +f5 -f5 -ctrl_r +f5 -f5"));
  auto entry = std::async(std::launch::async, [&] { return _listen_in_process(fds[1], keyboard); });

  std::string received;
  while (received != "ctrl+f5\nf5\n") {
    char chunk[64];
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    ASSERT_GT(n, 0);
    received.append(chunk, static_cast<std::size_t>(n));
    ASSERT_LE(received.size(), 12u) << received;
  }
  ::close(fds[0]);
  ASSERT_EQ(entry.wait_for(test::SLOW_PROCESS), std::future_status::ready);
  EXPECT_EQ(entry.get(), 0);
  EXPECT_EQ(keyboard->running(), 0);
  ::close(fds[1]);
}

// A program that cannot be started: start() fails at once with a German
// message that names it, and leaves no process behind.
TEST(HotkeyProcess, AListenerThatCannotStartFailsWithAClearMessage) {
  test::TempDir dir;
  const auto plain = dir.write("not-a-program", "just text\n");
  ::chmod(plain.c_str(), 0644);
  for (const std::string& program :
       {std::string("/nonexistent/tivorn"), plain.string(), dir.path().string()}) {
    SCOPED_TRACE(program);
    test::EventLog dispatched;
    HotkeyManager manager(dispatched.adder(), nullptr, HotkeyManager::Mode::child_process,
                          program);
    EXPECT_FALSE(manager.start());
    ASSERT_TRUE(manager.error);
    EXPECT_EQ(manager.error->rfind("Hotkey-Prozess startet nicht (" + program + "): ", 0), 0u)
        << *manager.error;
    EXPECT_TRUE(child_processes().empty());
    EXPECT_FALSE(test::thread_named("tivorn-hotkeys"));
  }
}

}  // namespace
}  // namespace tivorn
