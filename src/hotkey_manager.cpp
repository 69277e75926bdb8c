// The hotkey manager: in process, a keyboard listener thread feeds a combo
// tracker; through the child, a fresh instance of this program runs the
// listener on its main thread and writes one combo per line into a pipe
// that the pump thread reads.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "hotkeys.h"

extern char** environ;

namespace tivorn {

namespace {

// The pump re-checks whether it should go on at least this often.
constexpr int PUMP_WAIT_MS = 500;
// How long stop() gives the child to end after SIGTERM before it is killed.
constexpr auto CHILD_GRACE = std::chrono::seconds(2);

std::string system_message(int error) { return std::strerror(error); }

bool parse_int(std::string_view text, long& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Writes all of `text`; false when the reader is gone or the pipe broke.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void end_child(pid_t pid) {
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + CHILD_GRACE;
  while (true) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

HotkeyManager::Mode HotkeyManager::default_mode() {
#ifdef __APPLE__
  return Mode::child_process;
#else
  return Mode::in_process;
#endif
}

HotkeyManager::HotkeyManager(std::function<void(const std::string&)> dispatch,
                             std::shared_ptr<input::Facility> facility, Mode mode,
                             std::string program)
    : dispatch(std::move(dispatch)),
      facility_(std::move(facility)),
      mode_(mode),
      program_(std::move(program)) {}

HotkeyManager::~HotkeyManager() {
  stop();
  if (pump_.joinable()) pump_.join();
  if (_queue >= 0) ::close(_queue);
}

bool HotkeyManager::start() {
  if (_listener || _process > 0) return true;
  error.reset();
  try {
    if (mode_ == Mode::in_process) {
      start_in_process();
    } else {
      start_child();
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Unbekannter Fehler";
  }
  return false;
}

void HotkeyManager::start_in_process() {
  if (!facility_) facility_ = input::system_facility();
  tracker_ = std::make_unique<detail::ComboTracker>(dispatch);
  auto* tracker = tracker_.get();
  auto listener = facility_->keyboard_listener(
      {[tracker](const KeyEvent& key) { tracker->press(key); },
       [tracker](const KeyEvent& key) { tracker->release(key); }});
  listener->start();
  _listener = std::move(listener);
}

void HotkeyManager::start_child() {
  // A pump of an earlier start has been told to end; it does so within one
  // wait, and its pipe goes with it.
  if (pump_.joinable()) pump_.join();
  if (_queue >= 0) {
    ::close(_queue);
    _queue = -1;
  }

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error("Pipe zum Hotkey-Prozess: " + system_message(errno));
  const int read_end = fds[0];
  const int write_end = fds[1];

  // The write end reaches the child under a fixed number; dup2 onto a
  // different number also clears close-on-exec for the copy.
  const int child_fd = write_end == 3 ? 4 : 3;
  const std::string program = program_.empty() ? "/proc/self/exe" : program_;
  const std::string fd_text = std::to_string(child_fd);
  const std::string parent_text = std::to_string(::getpid());
  std::vector<std::string> args = {program, std::string(HOTKEY_LISTENER_MARKER), fd_text,
                                   parent_text};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end, child_fd);
  // The child starts with default signal handling whatever this process
  // blocks or ignores, so that SIGTERM from stop() ends it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int failed =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(write_end);
  if (failed != 0) {
    ::close(read_end);
    throw std::runtime_error("Hotkey-Prozess startet nicht (" + program + "): " +
                             system_message(failed));
  }

  _process = pid;
  _queue = read_end;
  _alive.store(true);
  pump_ = std::thread([this] { _pump(); });
}

void HotkeyManager::stop() {
  _alive.store(false);
  if (_listener) {
    _listener->stop();
    _listener.reset();
  }
  if (_process > 0) {
    end_child(static_cast<pid_t>(_process));
    _process = -1;
  }
}

void HotkeyManager::_pump() {
  pthread_setname_np(pthread_self(), "tivorn-hotkeys");
  std::string buffer;
  char chunk[256];
  while (_alive.load()) {
    pollfd fd{_queue, POLLIN, 0};
    const int ready = ::poll(&fd, 1, PUMP_WAIT_MS);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) continue;
    const ssize_t n = ::read(_queue, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // end of file: the child is gone
    buffer.append(chunk, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = buffer.find('\n')) != std::string::npos) {
      const std::string combo = buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      if (!combo.empty() && dispatch) dispatch(combo);
    }
  }
}

int _listen_in_process(int out) {
  // A reader that went away shows as a failed write, not as a signal.
  ::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<input::Listener> listener;
  bool broken = false;
  detail::ComboTracker tracker([&](const std::string& combo) {
    if (!broken && !write_all(out, combo + "\n")) {
      broken = true;
      listener->stop();
    }
  });
  try {
    listener = input::system_facility()->keyboard_listener(
        {[&](const KeyEvent& key) { tracker.press(key); },
         [&](const KeyEvent& key) { tracker.release(key); }});
    listener->run();
  } catch (...) {
    return 1;
  }
  return broken ? 1 : 0;
}

std::optional<int> run_hotkey_listener_if_requested(int argc, char** argv) {
  if (argc < 2 || argv[1] != HOTKEY_LISTENER_MARKER) return std::nullopt;
  long fd = -1;
  if (argc < 3 || !parse_int(argv[2], fd) || fd < 0) return 2;
  // The listener lives no longer than the program that started it. When
  // that program is already gone, its pid no longer is our parent.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  long parent = 0;
  if (argc >= 4 && parse_int(argv[3], parent) && parent != ::getppid()) return 0;
  return _listen_in_process(static_cast<int>(fd));
}

}  // namespace tivorn
