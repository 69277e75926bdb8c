// The hotkey manager: in process, a keyboard listener thread feeds a combo
// tracker; through the child, a fresh instance of this program runs the
// listener on its main thread and writes one combo per line into a local
// socket that the pump thread reads.

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "hotkey_manager.h"
#include "listener_key_lines.h"
#include "stop_event.h"

namespace tivorn {

namespace {

// The pump re-checks whether it should go on at least this often.
constexpr int PUMP_WAIT_MS = 500;
// How long the listener process gives its keyboard listener to return from
// run() once the program is gone, before it ends itself at once.
constexpr double PARENT_GONE_GRACE_S = 1.0;

// One channel line: a key for a recording, or a combo.
struct Lines {
  std::function<void(const std::string&)> combo;
  std::function<void(bool, const KeyEvent&)> key;
  void take(std::string& buffer) {
    std::size_t newline;
    while ((newline = buffer.find('\n')) != std::string::npos) {
      const std::string line = buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      if (auto parsed = parse_key_line(line)) {
        key(parsed->first, parsed->second);
      } else if (!line.empty()) {
        combo(line);
      }
    }
  }
};

bool parse_int(std::string_view text, long& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

// The handlers of a started key listener, and the child to ask for keys.
struct HotkeyManager::KeyTap {
  std::mutex mutex;
  std::optional<input::KeyboardHandlers> handlers;
  std::weak_ptr<platform::ListenerProcess> process;

  void deliver(bool pressed, const KeyEvent& key) {
    std::lock_guard lock(mutex);
    if (!handlers) return;
    const auto& handler = pressed ? handlers->press : handlers->release;
    if (handler) handler(key);
  }
  // Asks the child for keys while handlers are set.
  void tell(const std::shared_ptr<platform::ListenerProcess>& child) {
    if (child) child->send(handlers ? KEYS_ON_REQUEST : KEYS_OFF_REQUEST);
  }
};

namespace {

// Keys that the child sends, for as long as it is started.
class ChildKeyListener final : public input::Listener {
 public:
  ChildKeyListener(std::shared_ptr<HotkeyManager::KeyTap> tap, input::KeyboardHandlers handlers)
      : tap_(std::move(tap)), handlers_(std::move(handlers)) {}
  ~ChildKeyListener() override { stop(); }

  void start() override {
    std::lock_guard lock(tap_->mutex);
    tap_->handlers = handlers_;
    started_ = true;
    tap_->tell(tap_->process.lock());
  }
  void run() override {
    throw input::Error("Die Tasten des Hotkey-Prozesses kommen nur über start().");
  }
  // Under the tap's lock, so that no handler runs once it returns; not
  // from a handler.
  void stop() override {
    std::lock_guard lock(tap_->mutex);
    if (!started_) return;
    started_ = false;
    tap_->handlers.reset();
    tap_->tell(tap_->process.lock());
  }

 private:
  std::shared_ptr<HotkeyManager::KeyTap> tap_;
  input::KeyboardHandlers handlers_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<input::Listener> HotkeyManager::key_listener(input::KeyboardHandlers handlers) {
  if (mode_ == Mode::in_process) {
    if (!facility_) facility_ = input::system_facility();
    return facility_->keyboard_listener(std::move(handlers));
  }
  return std::make_unique<ChildKeyListener>(key_tap_, std::move(handlers));
}

HotkeyManager::Mode HotkeyManager::default_mode() {
  return platform::hotkeys_need_child_process() ? Mode::child_process : Mode::in_process;
}

HotkeyManager::HotkeyManager(std::function<void(const std::string&)> dispatch,
                             std::shared_ptr<input::Facility> facility, Mode mode,
                             std::string program)
    : dispatch_(std::move(dispatch)),
      facility_(std::move(facility)),
      mode_(mode),
      program_(std::move(program)),
      key_tap_(std::make_shared<KeyTap>()) {}

HotkeyManager::~HotkeyManager() {
  stop();
  if (pump_.joinable()) pump_.join();
}

bool HotkeyManager::start() {
  if (listener_ || (process_ && !lost_.load())) return true;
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
  tracker_ = std::make_unique<detail::ComboTracker>(dispatch_);
  auto* tracker = tracker_.get();
  auto listener = facility_->keyboard_listener(
      {[tracker](const KeyEvent& key) { tracker->press(key); },
       [tracker](const KeyEvent& key) { tracker->release(key); }});
  listener->start();
  listener_ = std::move(listener);
}

void HotkeyManager::start_child() {
  // A pump of an earlier start has been told to end, or ended with its
  // lost child; it does so within one wait.
  alive_.store(false);
  if (pump_.joinable()) pump_.join();
  process_.reset();
  lost_.store(false);

  auto process = std::make_shared<platform::ListenerProcess>(
      program_.empty() ? platform::own_executable() : program_, HOTKEY_LISTENER_MARKER);
  process_ = process;
  {
    // A recording that listens on gets its keys from the new child too.
    std::lock_guard lock(key_tap_->mutex);
    key_tap_->process = process;
    if (key_tap_->handlers) key_tap_->tell(process);
  }
  alive_.store(true);
  pump_ = std::thread([this, process] { pump(*process); });
}

void HotkeyManager::stop() {
  alive_.store(false);
  if (listener_) {
    listener_->stop();
    listener_.reset();
  }
  if (process_) {
    process_->terminate();
    process_.reset();
  }
}

void HotkeyManager::pump(platform::ListenerProcess& process) {
  platform::name_this_thread("tivorn-hotkeys");
  std::string buffer;
  Lines lines{[this](const std::string& combo) {
                if (dispatch_) dispatch_(combo);
              },
              [tap = key_tap_](bool pressed, const KeyEvent& key) { tap->deliver(pressed, key); }};
  while (alive_.load()) {
    const auto output = process.read(buffer, PUMP_WAIT_MS);
    if (output == platform::ListenerProcess::Output::quiet) continue;
    if (output == platform::ListenerProcess::Output::ended) {
      // Unless stop() asked for it, the child is gone by itself: reap it
      // and say so, since no hotkey will arrive any more.
      if (alive_.load()) {
        process.terminate();
        lost_.store(true);
        if (on_lost) on_lost();
      }
      return;
    }
    lines.take(buffer);
  }
}

int _listen_in_process(int out, std::shared_ptr<input::Facility> facility) {
  std::unique_ptr<input::Listener> listener;
  bool broken = false;
  const auto send = [&](const std::string& line) {
    if (!broken && !platform::write_to_parent(out, line + "\n")) {
      broken = true;
      listener->stop();
    }
  };
  detail::ComboTracker tracker(send);
  // Set by the program's requests, read for every key.
  std::atomic<bool> keys_wanted{false};
  std::string requests;
  const auto on_requests = [&](std::string_view piece) {
    requests += piece;
    std::size_t newline;
    while ((newline = requests.find('\n')) != std::string::npos) {
      const std::string_view request(requests.data(), newline + 1);
      if (request == KEYS_ON_REQUEST) keys_wanted.store(true);
      if (request == KEYS_OFF_REQUEST) keys_wanted.store(false);
      requests.erase(0, newline + 1);
    }
  };
  try {
    if (!facility) facility = input::system_facility();
    listener = facility->keyboard_listener(
        {[&](const KeyEvent& key) {
           if (keys_wanted.load()) send(key_line(key, true));
           tracker.press(key);
         },
         [&](const KeyEvent& key) {
           if (keys_wanted.load()) send(key_line(key, false));
           tracker.release(key);
         }});
  } catch (...) {
    return 1;
  }
  // The program closing its end of the channel (it stopped or died) ends
  // the listening. A stop that comes before run() has begun may be lost on
  // some systems (a run loop that was not yet running), so the process is
  // ended outright if run() has not returned soon after.
  StopEvent returned;
  try {
    platform::ParentWatch watch(
        out,
        [&] {
          listener->stop();
          if (!returned.wait(PARENT_GONE_GRACE_S)) std::_Exit(0);
        },
        on_requests);
    try {
      listener->run();
    } catch (...) {
      returned.set();
      throw;
    }
    returned.set();
  } catch (...) {
    return 1;
  }
  return broken ? 1 : 0;
}

std::optional<int> run_hotkey_listener_if_requested(int argc, char** argv,
                                                    std::shared_ptr<input::Facility> facility) {
  if (argc < 2 || argv[1] != HOTKEY_LISTENER_MARKER) return std::nullopt;
  long fd = -1;
  if (argc < 3 || !parse_int(argv[2], fd) || fd < 0) return 2;
  // The listener lives no longer than the program that started it. When
  // that program is already gone, its pid no longer is our parent.
  std::optional<long> parent;
  if (long id = 0; argc >= 4 && parse_int(argv[3], id)) parent = id;
  if (!platform::follow_parent(parent)) return 0;
  return _listen_in_process(static_cast<int>(fd), std::move(facility));
}

}  // namespace tivorn
