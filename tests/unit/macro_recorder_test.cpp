// MacroRecorder over the scripted null facility: what is recorded and what
// is filtered, the held-button bookkeeping and the releases added at stop,
// move sampling and the recorder's lock. Times are only checked from below.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "input/null/null.h"
#include "macro.h"

namespace tivorn {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// "press 10 20 left", "move 5 6", "scroll 1 2 -1 3": the parts of an event
// that the recorder decides (delays are checked separately).
std::vector<std::string> summary(const Macro& macro) {
  std::vector<std::string> out;
  for (const auto& e : macro.events()) {
    std::string line = e.kind + " " + std::to_string(e.x) + " " + std::to_string(e.y);
    if (e.kind == "press" || e.kind == "release") line += " " + e.button;
    if (e.kind == "scroll") line += " " + std::to_string(e.dx) + " " + std::to_string(e.dy);
    out.push_back(line);
  }
  return out;
}

struct RecorderTest : testing::Test {
  std::shared_ptr<input::NullFacility> facility = std::make_shared<input::NullFacility>();
  // Points left of x = 100 belong to "the window" and are filtered.
  MacroRecorder recorder{[](int x, int) { return x < 100; }, facility};

  void click(double x, double y, const std::optional<std::string>& button, bool pressed) {
    facility->send_click(x, y, button, pressed);
  }
};

TEST_F(RecorderTest, RecordingFollowsTheListenerFromStartToStop) {
  EXPECT_FALSE(recorder.recording());
  EXPECT_TRUE(recorder.stop().events().empty());  // never started

  recorder.start();
  EXPECT_TRUE(recorder.recording());
  EXPECT_EQ(facility->mouse_listeners(), 1);
  EXPECT_TRUE(recorder.stop().events().empty());  // no mouse activity
  EXPECT_FALSE(recorder.recording());
  EXPECT_EQ(facility->mouse_listeners(), 0);

  // Events after stop reach nothing; a new start begins with an empty list.
  click(300, 300, "left", true);
  recorder.start();
  click(400, 400, "left", true);
  click(400, 401, "left", false);
  EXPECT_EQ(summary(recorder.stop()),
            (std::vector<std::string>{"press 400 400 left", "release 400 401 left"}));
}

TEST_F(RecorderTest, FiltersIgnoredPointsOtherButtonsAndEarlierPresses) {
  click(500, 500, "right", true);  // pressed before the recording
  recorder.start();

  click(50.7, 10, "left", true);      // inside the window: left out …
  facility->send_move(60, 10);        // … no drag is recorded for it …
  click(300, 300, "left", false);     // … and its release is dropped outside too
  click(500, 500, "right", false);    // its press was not recorded
  click(300, 300, "button8", true);   // extra buttons are never recorded
  click(300, 300, "button8", false);
  click(300, 300, std::nullopt, true);
  click(300, 300, std::nullopt, false);
  facility->send_scroll(20, 20, 0, 5);          // scroll over the window: dropped
  click(200.9, -0.5, "middle", true);           // coordinates truncate toward zero
  click(-150.2, 7.8, "middle", false);          // a release is never filtered by place
  facility->send_scroll(300.2, 400.9, -1.7, 2.9);  // amounts truncate toward zero
  facility->send_scroll(300, 400, 0.4, -0.6);      // … to zero, and still recorded

  EXPECT_EQ(summary(recorder.stop()),
            (std::vector<std::string>{"press 200 0 middle", "release -150 7 middle",
                                      "scroll 300 400 -1 2", "scroll 300 400 0 0"}));
}

TEST_F(RecorderTest, MovesAreRecordedOnlyWhileARecordedPressIsHeld) {
  recorder.start();
  facility->send_move(10, 10);  // nothing held
  click(50, 50, "left", true);  // ignored press
  facility->send_move(200, 200);
  click(50, 50, "left", false);
  click(200, 200, "right", true);
  facility->send_move(210, 220);  // the first move of a recorder is always taken
  click(230, 240, "right", false);
  facility->send_move(240, 250);  // released again
  EXPECT_EQ(summary(recorder.stop()),
            (std::vector<std::string>{"press 200 200 right", "move 210 220",
                                      "release 230 240 right"}));
}

TEST_F(RecorderTest, MovesAreSampledAtMostOncePerSampleTime) {
  recorder.start();
  click(200, 200, "left", true);
  facility->send_move(201, 201);  // the first move of a recorder is always taken

  // Each round waits longer than the sample time, so its first move is
  // taken; its second follows at once and is dropped. Which is known only
  // when both sends fit in the sample time, so rounds go on until one does.
  int rounds = 0;
  bool close_pair = false;
  while (!close_pair && rounds < 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = Clock::now();
    facility->send_move(300, rounds);
    facility->send_move(400, rounds);
    close_pair = seconds_since(before) < MOVE_SAMPLE_S;
    ++rounds;
  }
  ASSERT_TRUE(close_pair) << "the machine never sent two moves within the sample time";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  facility->send_move(500, 500);
  const auto lines = summary(recorder.stop());

  ASSERT_GE(lines.size(), static_cast<std::size_t>(rounds) + 4);
  EXPECT_EQ(lines[0], "press 200 200 left");
  EXPECT_EQ(lines[1], "move 201 201");
  std::size_t at = 2;
  for (int r = 0; r < rounds; ++r) {
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++], "move 300 " + std::to_string(r));
    if (lines[at] == "move 400 " + std::to_string(r)) ++at;  // a slow pair keeps both
  }
  EXPECT_EQ(lines[at - 1], "move 300 " + std::to_string(rounds - 1));  // the close pair lost its second
  EXPECT_EQ(lines[at], "move 500 500");
  EXPECT_EQ(lines[at + 1], "release 500 500 left");  // added by stop
  EXPECT_EQ(lines.size(), at + 2);
}

TEST_F(RecorderTest, StopReleasesHeldButtonsAtTheLastPosition) {
  recorder.start();
  click(200, 200, "left", true);
  facility->send_move(250, 260);
  click(300, 300, "right", true);
  click(310, 320, "middle", true);
  click(320, 330, "middle", false);
  const Macro macro = recorder.stop();
  const auto lines = summary(macro);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"press 200 200 left", "move 250 260", "press 300 300 right",
                                      "press 310 320 middle", "release 320 330 middle"}));
  EXPECT_EQ(std::set<std::string>(lines.begin() + 5, lines.end()),
            (std::set<std::string>{"release 320 330 left", "release 320 330 right"}));
  EXPECT_EQ(macro.events()[5].delay, 0.0);
  EXPECT_EQ(macro.events()[6].delay, 0.0);

  // The held set was emptied: a second stop adds no releases.
  EXPECT_EQ(summary(recorder.stop()).size(), 5u);
}

TEST_F(RecorderTest, DelaysCountFromStartAndFromTheEventBefore) {
  const auto before_start = Clock::now();
  recorder.start();
  const auto after_start = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double first_gap = std::chrono::duration<double>(Clock::now() - after_start).count();
  click(200, 200, "left", true);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  click(200, 200, "left", false);
  const double total = seconds_since(before_start);
  const Macro macro = recorder.stop();

  ASSERT_EQ(macro.events().size(), 2u);
  EXPECT_GE(macro.events()[0].delay, first_gap);
  EXPECT_GE(macro.events()[1].delay, 0.03);
  EXPECT_LE(macro.duration(), total);
}

TEST_F(RecorderTest, AFailingListenerFailsStartWithItsMessage) {
  recorder.start();
  click(200, 200, "left", true);
  recorder.stop();

  facility->set_listeners_fail("Kein Zugriff auf die Maus");
  try {
    recorder.start();
    FAIL() << "start did not fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Kein Zugriff auf die Maus");
  }
  EXPECT_FALSE(recorder.recording());
  EXPECT_TRUE(recorder.stop().events().empty());  // the earlier recording is gone too
}

// Handlers run on the listener's thread while the UI thread stops: the
// returned macro never holds a press without its release or the reverse.
TEST(RecorderConcurrency, StopDuringAStreamOfClicksKeepsPressesAndReleasesPaired) {
  for (int round = 0; round < 20; ++round) {
    auto facility = std::make_shared<input::NullFacility>();
    MacroRecorder recorder({}, facility);
    recorder.start();
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread listener([&] {
      for (int i = 0; !done.load(); ++i) {
        const char* button = i % 2 ? "left" : "right";
        facility->send_click(i, i, button, true);
        facility->send_move(i + 1, i + 1);
        facility->send_click(i + 2, i + 2, button, false);
        facility->send_scroll(i, i, 0, 1);
        ++sent;
      }
    });
    while (sent.load() < 3 + round) std::this_thread::yield();
    const Macro macro = recorder.stop();
    done = true;
    listener.join();

    std::multiset<std::string> open;
    for (const auto& e : macro.events()) {
      if (e.kind == "press") {
        EXPECT_TRUE(open.insert(e.button) != open.end());
      } else if (e.kind == "release") {
        auto it = open.find(e.button);
        ASSERT_NE(it, open.end()) << "release without press";
        open.erase(it);
      }
      EXPECT_GE(e.delay, 0.0);
    }
    EXPECT_TRUE(open.empty());
  }
}


// ---- keys ----------------------------------------------------------------

KeyEvent named(const char* name, long vk) { return KeyEvent{name, vk, std::nullopt}; }
KeyEvent typed(const char* text, long vk) { return KeyEvent{std::nullopt, vk, text}; }

// "key_down shift 7 8": kind, key and the pointer's place.
std::vector<std::string> key_summary(const Macro& macro) {
  std::vector<std::string> out;
  for (const auto& e : macro.events()) {
    if (!is_key_event(e)) {
      out.push_back(e.kind + " " + std::to_string(e.x) + " " + std::to_string(e.y));
      continue;
    }
    out.push_back(e.kind + " " + e.key + " " + std::to_string(e.x) + " " + std::to_string(e.y));
  }
  return out;
}

struct KeyRecorderTest : testing::Test {
  std::shared_ptr<input::NullFacility> facility = std::make_shared<input::NullFacility>();
  std::atomic<bool> focused{false};
  std::unique_ptr<MacroRecorder> recorder;

  void start(std::set<std::string> hotkeys = {"f6", "f8", "ctrl+f9", "alt+shift+p"}) {
    KeyRecording keys;
    keys.hotkeys = std::move(hotkeys);
    keys.own_window_focused = [this] { return focused.load(); };
    recorder = std::make_unique<MacroRecorder>([](int, int) { return false; }, facility, keys);
    facility->script_positions({{7.9, 8.2}});
    recorder->start();
  }
  void press(const KeyEvent& key) { facility->send_key_press(key); }
  void release(const KeyEvent& key) { facility->send_key_release(key); }
  void tap(const KeyEvent& key) {
    press(key);
    release(key);
  }
};

TEST(RecordedKeyName, TheKeyRatherThanWhatShiftMadeOfIt) {
  struct Case {
    const char* what;
    KeyEvent key;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"named key", named("Shift_L", 65505), "shift_l"},
      {"capital letter", typed("A", 'A'), "a"},
      {"control character of a letter", typed("\x01", 'A'), "a"},
      {"shifted digit", typed("!", '1'), "1"},
      {"capital umlaut", typed("\u00c4", 0xc4), "\u00e4"},
      {"euro sign", typed("\u20ac", 0x20ac), "\u20ac"},
      {"shifted punctuation by its plain character", KeyEvent{std::nullopt, 45, "_", "-"}, "-"},
      {"plain capital umlaut", KeyEvent{std::nullopt, 0xc4, "\u00c4", "\u00c4"}, "\u00e4"},
      {"plain that is no character", KeyEvent{std::nullopt, 0, "x", "\x7f"}, "x"},
      {"space bar without a name", KeyEvent{std::nullopt, 32, "\u00a0", " "}, "space"},
      {"lower case of two characters keeps the typed one", typed("\u0130", 0x130), "\u0130"},
      {"only a code", KeyEvent{std::nullopt, 186, std::nullopt}, std::nullopt},
      {"two characters", typed("ab", 0), std::nullopt},
      {"unprintable", typed("\x7f", 0), std::nullopt},
      {"nothing", KeyEvent{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(recorded_key_name(c.key), c.name);
  }
}

TEST_F(KeyRecorderTest, KeysJoinTheMouseEventsInOrderAtThePointersPlace) {
  start();
  EXPECT_EQ(facility->keyboard_listeners(), 1);
  press(named("shift_l", 65505));
  press(named("shift_l", 65505));  // a modifier's repeat changes nothing
  tap(typed("A", 'A'));
  release(named("shift_l", 65505));
  facility->send_click(30, 40, "left", true);
  facility->send_click(30, 40, "left", false);
  // The release of a key is found by its code, whatever it typed by then.
  press(typed("_", 45));
  release(typed("-", 45));
  tap(named("enter", 65293));
  const Macro macro = recorder->stop();
  EXPECT_EQ(facility->keyboard_listeners(), 0);
  EXPECT_EQ(key_summary(macro),
            (std::vector<std::string>{"key_down shift_l 7 8", "key_down a 7 8", "key_up a 7 8",
                                      "key_up shift_l 7 8", "press 30 40", "release 30 40",
                                      "key_down _ 7 8", "key_up _ 7 8", "key_down enter 7 8",
                                      "key_up enter 7 8"}));
  EXPECT_EQ(macro.key_count(), 4);
  EXPECT_EQ(macro.click_count(), 1);
  for (const auto& e : macro.events()) EXPECT_GE(e.delay, 0.0);
}

TEST_F(KeyRecorderTest, HotkeysAndTheirModifiersNeverAppear) {
  start();
  // A hotkey alone, held so that it repeats.
  press(named("f6", 65475));
  press(named("f6", 65475));
  release(named("f6", 65475));
  // The combination that ends a recording: its Ctrl went in first and is
  // taken back, its release too.
  press(named("ctrl_l", 65507));
  press(named("f9", 65478));
  release(named("f9", 65478));
  release(named("ctrl_l", 65507));
  // Modifiers in another order, both taken back.
  press(named("shift_r", 65506));
  press(named("alt_l", 65513));
  tap(typed("P", 'P'));
  release(named("alt_l", 65513));
  release(named("shift_r", 65506));
  // Ctrl held over a click stays: the click needs it. Ctrl+F8 is not the
  // hotkey F8.
  press(named("ctrl_r", 65508));
  facility->send_click(300, 300, "left", true);
  facility->send_click(300, 300, "left", false);
  tap(named("f8", 65477));
  release(named("ctrl_r", 65508));
  // Ctrl with another key is the user's.
  press(named("ctrl_l", 65507));
  tap(typed("a", 'A'));
  release(named("ctrl_l", 65507));
  EXPECT_EQ(key_summary(recorder->stop()),
            (std::vector<std::string>{"key_down ctrl_r 7 8", "press 300 300", "release 300 300",
                                      "key_down f8 7 8", "key_up f8 7 8", "key_up ctrl_r 7 8",
                                      "key_down ctrl_l 7 8", "key_down a 7 8", "key_up a 7 8",
                                      "key_up ctrl_l 7 8"}));
}

// The stop combination's own Ctrl is pressed, then the recording ends
// before its release: nothing of it is left in the macro.
TEST_F(KeyRecorderTest, TheStopCombinationLeavesNoModifierHeld) {
  start();
  tap(typed("x", 'X'));
  press(named("ctrl_l", 65507));
  press(named("f9", 65478));
  const Macro macro = recorder->stop();
  EXPECT_EQ(key_summary(macro), (std::vector<std::string>{"key_down x 7 8", "key_up x 7 8"}));
}

// Ctrl held on after a hotkey with it: the next key or click gets it back.
TEST_F(KeyRecorderTest, AModifierTakenBackForAHotkeyReturnsForWhatFollows) {
  start();
  press(named("ctrl_l", 65507));
  tap(named("f9", 65478));
  tap(typed("a", 'A'));
  release(named("ctrl_l", 65507));
  press(named("ctrl_r", 65508));
  tap(named("f9", 65478));
  facility->send_click(300, 301, "left", true);
  facility->send_click(300, 301, "left", false);
  release(named("ctrl_r", 65508));
  EXPECT_EQ(key_summary(recorder->stop()),
            (std::vector<std::string>{"key_down ctrl_l 7 8", "key_down a 7 8", "key_up a 7 8",
                                      "key_up ctrl_l 7 8", "key_down ctrl_r 300 301",
                                      "press 300 301", "release 300 301", "key_up ctrl_r 7 8"}));
}

TEST_F(KeyRecorderTest, KeysTypedIntoTheOwnWindowAreLeftOut) {
  start();
  focused = true;
  press(typed("q", 'Q'));
  focused = false;
  release(typed("q", 'Q'));  // its press was left out, so is its release
  press(typed("w", 'W'));
  focused = true;
  release(typed("w", 'W'));  // a recorded press keeps its release
  EXPECT_EQ(key_summary(recorder->stop()),
            (std::vector<std::string>{"key_down w 7 8", "key_up w 7 8"}));
}

TEST_F(KeyRecorderTest, KeysWithoutANameAreCountedOnceAndHeldKeysAreLetGoAtTheEnd) {
  start();
  const KeyEvent nameless{std::nullopt, 186, std::nullopt};
  press(nameless);
  press(nameless);  // a repeat is the same key
  release(nameless);
  tap(nameless);
  press(KeyEvent{"hyper_l", 65517, std::nullopt});  // a name the facility cannot press
  press(named("shift_l", 65505));
  press(typed("B", 'B'));
  press(typed("B", 'B'));
  const Macro macro = recorder->stop();
  EXPECT_EQ(recorder->skipped_keys(), 3);
  const auto lines = key_summary(macro);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{"key_down shift_l 7 8", "key_down b 7 8", "key_down b 7 8"}));
  // Both let go with no delay, in either order.
  EXPECT_EQ(std::set<std::string>(lines.begin() + 3, lines.end()),
            (std::set<std::string>{"key_up shift_l 7 8", "key_up b 7 8"}));
  EXPECT_EQ(macro.events().back().delay, 0.0);
  EXPECT_EQ(macro.key_count(), 2);
}

TEST_F(KeyRecorderTest, WithoutKeyRecordingNoKeyboardIsHeard) {
  MacroRecorder plain([](int, int) { return false; }, facility);
  plain.start();
  EXPECT_EQ(facility->keyboard_listeners(), 0);
  EXPECT_FALSE(plain.records_keys());
  tap(typed("a", 'A'));
  EXPECT_TRUE(plain.stop().events().empty());

  // A keyboard listener that cannot start fails the start as a whole.
  facility->set_listeners_fail("kein Zugriff");
  KeyRecording keys;
  MacroRecorder failing([](int, int) { return false; }, facility, keys);
  EXPECT_THROW(failing.start(), std::runtime_error);
  EXPECT_FALSE(failing.recording());
  EXPECT_EQ(facility->mouse_listeners(), 0);
}

}  // namespace
}  // namespace tivorn
