// test_guard COMMAND [ARG...]: runs one test so that nothing it starts
// outlives it, however it ends.
//
// The rigs start X servers, compositors, buses and the program itself, and
// some of those start further processes that leave their parent (sway's
// XWayland, Wine's server). Three things keep them from surviving the test:
//  - the guard is a child subreaper, so every orphan below it becomes its
//    child and stays in its process tree: when CTest's timeout kills that
//    tree, it reaches them all;
//  - every process below carries TIVORN_TEST_GUARD=<this run's tag> in its
//    environment; when the test has ended, whatever still carries the tag or
//    still hangs below the guard is ended (SIGTERM, then SIGKILL);
//  - a watchdog process holds the read end of a pipe that only the guard
//    writes to. Should the guard itself die (SIGKILL), the pipe closes and
//    the watchdog ends every process with the tag.
// TIVORN_TEST_RUN names the folder the test ran in (kept from outside when
// set), for tests/tools/leftover-processes to find what a run left behind.
//
// The exit status is the test's (128 + N when signal N ended it). The
// signals that end a run from outside are passed on to the test.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "processes.h"

namespace tivorn::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* TAG_VARIABLE = "TIVORN_TEST_GUARD";
volatile sig_atomic_t test_pid = 0;

void pass_on(int signal_number) {
  if (test_pid > 0) ::kill(test_pid, signal_number);
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The processes that are still alive (zombies are only waiting to be reaped).
std::vector<ProcessEntry> live_processes() {
  std::vector<ProcessEntry> out;
  for (const ProcessEntry& p : all_processes())
    if (p.state != 'Z') out.push_back(p);
  return out;
}

bool carries_tag(pid_t pid, const std::string& entry) {
  const std::string environment = read_all("/proc/" + std::to_string(pid) + "/environ");
  std::size_t start = 0;
  while (start < environment.size()) {
    std::size_t end = environment.find('\0', start);
    if (end == std::string::npos) end = environment.size();
    if (environment.compare(start, end - start, entry) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The processes of this run: those with the tag and, with below_guard, every
// descendant of this process, apart from the ones in spare.
std::vector<ProcessEntry> run_processes(const std::string& entry, bool below_guard,
                                   const std::set<pid_t>& spare) {
  const std::vector<ProcessEntry> processes = live_processes();
  std::set<pid_t> below;
  if (below_guard) {
    below.insert(getpid());
    for (bool grew = true; grew;) {
      grew = false;
      for (const ProcessEntry& p : processes)
        if (below.count(p.parent) && below.insert(p.pid).second) grew = true;
    }
    below.erase(getpid());
  }
  std::vector<ProcessEntry> out;
  for (const ProcessEntry& p : processes) {
    if (p.pid == getpid() || spare.count(p.pid)) continue;
    if (below.count(p.pid) || carries_tag(p.pid, entry)) out.push_back(p);
  }
  return out;
}

void reap_children() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// Ends the run's processes: SIGTERM first, SIGKILL to those still there
// after a grace period. Returns the names of what it found, "sway (812)".
std::vector<std::string> end_run_processes(const std::string& entry, bool below_guard,
                                           const std::set<pid_t>& spare) {
  std::vector<std::string> found;
  std::vector<ProcessEntry> left = run_processes(entry, below_guard, spare);
  for (const ProcessEntry& p : left) {
    found.push_back(p.name + " (" + std::to_string(p.pid) + ")");
    ::kill(p.pid, SIGTERM);
  }
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    reap_children();
    left = run_processes(entry, below_guard, spare);
  }
  // Until none is left: a process may still start another while it ends.
  for (int round = 0; round < 50 && !left.empty(); ++round) {
    for (const ProcessEntry& p : left) ::kill(p.pid, SIGKILL);
    std::this_thread::sleep_for(20ms);
    reap_children();
    left = run_processes(entry, below_guard, spare);
  }
  return found;
}

// Waits for a byte from the guard: none (the guard died) means the test's
// processes are left to end.
[[noreturn]] void watch(int from_guard, const std::string& entry, pid_t guard) {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(s, SIG_IGN);
  char done = 0;
  ssize_t n;
  do n = read(from_guard, &done, 1);
  while (n < 0 && errno == EINTR);
  if (n != 1) {
    const auto found = end_run_processes(entry, false, {guard});
    for (const auto& name : found)
      std::fprintf(stderr, "test_guard: the test was killed; ended %s\n", name.c_str());
  }
  _exit(0);
}

int run(char** command) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const std::string tag =
      std::to_string(getpid()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::string entry = std::string(TAG_VARIABLE) + "=" + tag;
  if (!std::getenv("TIVORN_TEST_RUN")) {
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder)) ::setenv("TIVORN_TEST_RUN", folder, 1);
  }

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    std::perror("test_guard: pipe");
    return 125;
  }
  const pid_t guard = getpid();
  const pid_t watchdog = fork();
  if (watchdog < 0) {
    std::perror("test_guard: fork");
    return 125;
  }
  if (watchdog == 0) {
    close(pipe_fds[1]);
    watch(pipe_fds[0], entry, guard);
  }
  close(pipe_fds[0]);
  ::setenv(TAG_VARIABLE, tag.c_str(), 1);

  struct sigaction forward {};
  forward.sa_handler = pass_on;
  sigemptyset(&forward.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &forward, nullptr);

  const pid_t test = fork();
  if (test < 0) {
    std::perror("test_guard: fork");
    return 125;
  }
  if (test == 0) {
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(s, SIG_DFL);
    execvp(command[0], command);
    std::fprintf(stderr, "test_guard: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  test_pid = test;

  // Orphans of the test become children of the guard: reaped as they end.
  int status = 0;
  while (true) {
    int child_status = 0;
    const pid_t ended = waitpid(-1, &child_status, 0);
    if (ended == test) {
      status = child_status;
      break;
    }
    if (ended < 0 && errno != EINTR) break;
  }
  test_pid = 0;

  const auto found = end_run_processes(entry, true, {watchdog});
  for (const auto& name : found)
    std::fprintf(stderr, "test_guard: the test left %s running; ended it\n", name.c_str());
  const char done = 1;
  if (write(pipe_fds[1], &done, 1) != 1) std::perror("test_guard: watchdog");
  close(pipe_fds[1]);
  waitpid(watchdog, nullptr, 0);

  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}

}  // namespace
}  // namespace tivorn::test

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: test_guard COMMAND [ARG...]\n");
    return 125;
  }
  return tivorn::test::run(argv + 1);
}
