// A recording with keys on the simulated Quartz, the Mac's way: the keys are
// heard by the event tap of the hotkey listener process's entry (run here on
// a thread of its own, with a socket pair for its channel), come back as key
// lines once asked for, reach a recorder, and replay as posted events with
// the same keys and modifiers.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "event_log.h"
#include "hotkey_manager.h"
#include "input/quartz/quartz_facility.h"
#include "input_backend.h"
#include "listener_key_lines.h"
#include "macro.h"
#include "quartz_sim.h"

namespace tivorn {
namespace {

namespace sim = quartz_sim;

constexpr int A_KEY = 0x00, ONE_KEY = 0x12, RETURN_KEY = 0x24, F12_KEY = 0x6F, SHIFT_KEY = 0x38;

// The program's side of the channel: sends the requests, reads the lines
// and hands the keys to the recorder's handlers as the pump would.
class Channel {
 public:
  Channel() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    program_ = fds[0];
    child_ = fds[1];
  }
  ~Channel() {
    if (program_ >= 0) ::close(program_);
    ::close(child_);
  }
  int child_end() const { return child_; }
  void send(std::string_view text) { ASSERT_EQ(::write(program_, text.data(), text.size()), ssize_t(text.size())); }
  // Closing the program's end ends the listener process's listening.
  void close_program_end() {
    ::close(program_);
    program_ = -1;
  }
  // Reads what has come within the timeout and passes on its key lines.
  void pump(const input::KeyboardHandlers& to, int timeout_ms) {
    pollfd fd{program_, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return;
    char chunk[512];
    const ssize_t n = ::read(program_, chunk, sizeof chunk);
    if (n <= 0) return;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = buffer_.find('\n')) != std::string::npos) {
      const auto key = parse_key_line(std::string_view(buffer_).substr(0, newline));
      buffer_.erase(0, newline + 1);
      if (key && to.press && key->first) to.press(key->second);
      if (key && to.release && !key->first) to.release(key->second);
    }
  }

 private:
  int program_ = -1;
  int child_ = -1;
  std::string buffer_;
};

// The recorder's key listener: the handlers, which the test's pump calls.
class HandedOver final : public input::Listener {
 public:
  HandedOver(input::KeyboardHandlers handlers, input::KeyboardHandlers*& slot)
      : handlers_(std::move(handlers)), slot_(slot) {}
  void start() override { slot_ = &handlers_; }
  void run() override {}
  void stop() override { slot_ = nullptr; }

 private:
  input::KeyboardHandlers handlers_;
  input::KeyboardHandlers*& slot_;
};

TEST(QuartzMacroKeys, KeysHeardInTheListenerProcessReplayAsPostedEvents) {
  sim::reset();
  auto facility = std::make_shared<input::quartz::QuartzFacility>();
  Channel channel;
  std::atomic<bool> listening_ended{false};
  std::thread child([&] {
    _listen_in_process(channel.child_end(), facility);
    listening_ended = true;
  });
  ASSERT_TRUE(sim::wait_for_taps(1));
  channel.send(KEYS_ON_REQUEST);

  input::KeyboardHandlers* handlers = nullptr;
  KeyRecording keys;
  keys.hotkeys = {"f12"};
  keys.listen = [&](input::KeyboardHandlers h) { return std::make_unique<HandedOver>(std::move(h), handlers); };
  MacroRecorder recorder([](int, int) { return false; }, facility, keys);
  recorder.start();
  ASSERT_NE(handlers, nullptr);

  // The child sends keys once it has read the request: a key line of the
  // hotkey F12 (which the recording leaves out) shows that it has.
  test::EventLog marks;
  input::KeyboardHandlers watching{
      [&](const KeyEvent& key) {
        handlers->press(key);
        if (key.name == "f12") marks.add("f12");
      },
      [&](const KeyEvent& key) { handlers->release(key); }};
  bool ready = false;
  for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
    sim::inject_key(F12_KEY, true);
    sim::inject_key(F12_KEY, false);
    channel.pump(watching, 200);
    ready = !marks.lines().empty();
  }
  ASSERT_TRUE(ready);
  marks.clear();

  // Shift+A, Shift+1 ("!"), Enter, then the end mark.
  for (const auto& [code, down] : std::vector<std::pair<int, bool>>{
           {SHIFT_KEY, true}, {A_KEY, true}, {A_KEY, false}, {ONE_KEY, true}, {ONE_KEY, false},
           {SHIFT_KEY, false}, {RETURN_KEY, true}, {RETURN_KEY, false}, {F12_KEY, true}, {F12_KEY, false}})
    sim::inject_key(code, down);
  for (int i = 0; i < 100 && marks.lines().empty(); ++i) channel.pump(watching, 200);
  ASSERT_FALSE(marks.lines().empty());
  channel.pump(watching, 200);  // the end mark's release, if it came apart
  const Macro macro = recorder.stop();

  channel.close_program_end();
  child.join();
  EXPECT_TRUE(listening_ended);

  std::vector<std::string> recorded;
  for (const auto& e : macro.events())
    if (is_key_event(e)) recorded.push_back(e.kind + " " + e.key);
  EXPECT_EQ(recorded, (std::vector<std::string>{"key_down shift_l", "key_down a", "key_up a", "key_down 1",
                                                "key_up 1", "key_up shift_l", "key_down enter",
                                                "key_up enter"}));

  sim::clear_posted();
  SystemInputBackend backend(facility);
  MacroPlayer player(backend);
  ASSERT_TRUE(player.play(macro));
  ASSERT_TRUE(player.join(60.0));
  std::vector<std::string> posted;
  for (const sim::Event& e : sim::posted()) {
    if (e.type != kCGEventKeyDown && e.type != kCGEventKeyUp && e.type != kCGEventFlagsChanged) continue;
    std::string line = (e.type == kCGEventKeyUp ? "up " : e.type == kCGEventKeyDown ? "down " : "flags ") +
                       std::to_string(e.keycode);
    if (e.flags & kCGEventFlagMaskShift) line += " shift";
    posted.push_back(line);
  }
  // The 1 goes out as itself with the Shift held, which types "!" again.
  EXPECT_EQ(posted, (std::vector<std::string>{"down 56 shift", "down 0 shift", "up 0 shift", "down 18 shift",
                                              "up 18 shift", "up 56", "down 36", "up 36"}));
  EXPECT_TRUE(sim::held_keys().empty());
}

}  // namespace
}  // namespace tivorn
