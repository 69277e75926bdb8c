// The behaviours every input facility shares (see facility_contract.h).
#include "facility_contract.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "event_log.h"
#include "utf.h"

namespace tivorn::contract {

using input::Button;
using input::Key;

namespace {

constexpr auto GENEROUS = std::chrono::seconds(20);

const char* name_of(Button b) {
  switch (b) {
    case Button::left: return "left";
    case Button::middle: return "middle";
    case Button::right: return "right";
  }
  return "?";
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::string platform_name(const ::testing::TestParamInfo<Platform>& info) { return info.param.name; }
void PrintTo(const Platform& platform, std::ostream* out) { *out << platform.name; }

std::string common_key_name(const std::string& name) {
  for (const char* side : {"shift_l", "ctrl_l", "alt_l", "cmd_l"})
    if (name == side) return name.substr(0, name.size() - 2);
  return name;
}

void FacilityContract::SetUp() {
  observer = GetParam().make();
  if (IsSkipped()) return;
  ASSERT_TRUE(observer);
  observer->arrived();
  observer->clear();
}

void FacilityContract::TearDown() {
  if (!observer) return;
  observer->arrived();
  EXPECT_EQ(observer->held(), std::set<std::string>{});
}

void FacilityContract::click(Button button) {
  facility().press_button(button);
  facility().release_button(button);
}

void FacilityContract::type(const Key& key) {
  facility().press_key(key);
  facility().release_key(key);
}

std::pair<int, int> FacilityContract::position() {
  const auto [x, y] = facility().pointer_position();
  return {static_cast<int>(x), static_cast<int>(y)};
}

namespace {

std::vector<std::string> with_prefix(const std::vector<std::string>& lines,
                                     std::initializer_list<const char*> prefixes) {
  std::vector<std::string> out;
  for (const auto& line : lines)
    for (const char* p : prefixes)
      if (starts_with(line, p)) {
        out.push_back(line);
        break;
      }
  return out;
}

}  // namespace

std::vector<std::string> FacilityContract::arrived(std::initializer_list<const char*> prefixes) {
  return with_prefix(observer->arrived(), prefixes);
}

std::vector<std::string> FacilityContract::arrived_as(std::initializer_list<const char*> prefixes,
                                                      const std::vector<std::string>& expected) {
  observer->wait_until([&](const auto& lines) { return with_prefix(lines, prefixes) == expected; });
  return arrived(prefixes);
}

namespace {

std::multiset<std::string> releases_in(const std::vector<std::string>& lines) {
  const auto ups = with_prefix(lines, {"release ", "key_up "});
  return std::multiset<std::string>(ups.begin(), ups.end());
}

}  // namespace

std::multiset<std::string> FacilityContract::releases_as(const std::multiset<std::string>& expected) {
  observer->wait_until([&](const auto& lines) { return releases_in(lines) == expected; });
  return releases_in(observer->arrived());
}

TEST_P(FacilityContract, NamedKeyTableHasEveryName) {
  std::vector<std::string> names = {"space", "enter", "tab", "esc", "ctrl", "ctrl_l", "ctrl_r", "alt", "alt_l",
                                    "alt_r", "alt_gr", "shift", "shift_l", "shift_r", "cmd", "cmd_l", "cmd_r",
                                    "backspace", "delete", "insert", "home", "end", "page_up", "page_down", "up",
                                    "down", "left", "right", "caps_lock", "num_lock", "scroll_lock",
                                    "print_screen", "pause", "menu", "media_volume_up", "media_volume_down",
                                    "media_volume_mute"};
  for (int i = 1; i <= 20; ++i) names.push_back("f" + std::to_string(i));
  for (const auto& name : names) EXPECT_TRUE(facility().has_named_key(name)) << name;
  for (const char* name : {"F6", "", "f21", "nope", "a", "ctrl+a"})
    EXPECT_FALSE(facility().has_named_key(name)) << name;
}

TEST_P(FacilityContract, EachButtonPressesHoldsAndReleases) {
  for (Button b : {Button::left, Button::middle, Button::right}) {
    const std::string name = name_of(b);
    SCOPED_TRACE(name);
    facility().move_pointer(300, 200);
    observer->arrived();
    observer->clear();
    facility().press_button(b);
    // A press may only be flushed: wait until it has arrived.
    EXPECT_TRUE(observer->wait_until([&](const auto& lines) {
      for (const auto& l : lines)
        if (starts_with(l, "press ")) return true;
      return false;
    }));
    EXPECT_EQ(observer->held(), std::set<std::string>{"button " + name});
    facility().release_button(b);
    const std::vector<std::string> expected = {"press " + name + " 300 200", "release " + name + " 300 200"};
    EXPECT_EQ(arrived_as({"press ", "release "}, expected), expected);
    EXPECT_EQ(observer->held(), std::set<std::string>{});
  }
}

TEST_P(FacilityContract, ScrollStepsHaveTheRightSign) {
  struct Case {
    int dx, dy;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, 2, {"wheel up 600 500", "wheel up 600 500"}},
      {0, -3, {"wheel down 600 500", "wheel down 600 500", "wheel down 600 500"}},
      {1, 0, {"wheel right"}},
      {-2, 0, {"wheel left", "wheel left"}},
      {2, -1, {"wheel down 600 500", "wheel right", "wheel right"}},  // both axes in one call
      {0, 0, {}},
  };
  facility().move_pointer(600, 500);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scroll " << c.dx << " " << c.dy);
    observer->arrived();
    observer->clear();
    facility().scroll(c.dx, c.dy);
    EXPECT_EQ(arrived_as({"wheel "}, c.expected), c.expected);
  }
}

// Lock keys toggle a state that would change the letters of later tests:
// each is pressed twice, which leaves the state as it was. A lock key that
// the system cannot toggle this way is refused with a reason, and pressing
// it fails instead of doing nothing.
TEST_P(FacilityContract, LockKeysPressTwiceAndLeaveTheirState) {
  for (const char* name : {"caps_lock", "num_lock", "scroll_lock"}) {
    SCOPED_TRACE(name);
    observer->clear();
    if (const auto refusal = facility().key_refusal(name)) {
      EXPECT_FALSE(refusal->empty());
      EXPECT_THROW(facility().press_key(Key::named(name)), input::Error);
      continue;
    }
    type(Key::named(name));
    type(Key::named(name));
    const std::string down = "key_down " + observer->reported_name(name);
    const std::vector<std::string> twice = {down, down};
    EXPECT_EQ(arrived_as({"key_down "}, twice), twice);
  }
  observer->clear();
  type(Key::of_char(U'q'));
  const std::vector<std::string> q = {"key_down q"};
  EXPECT_EQ(arrived_as({"key_down "}, q), q);
}

TEST_P(FacilityContract, HeldKeysStayHeldUntilReleasedAndRepeatWhenPressedAgain) {
  facility().press_key(Key::of_char(U'A'));  // with Shift
  facility().press_key(Key::named("f6"));
  facility().press_key(Key::named("ctrl_r"));
  facility().press_key(Key::named("f6"));  // again while held: a repeat
  // Nothing is let go before its release.
  EXPECT_EQ(arrived({"key_up "}), std::vector<std::string>{});
  const bool shift = observer->adds_modifiers_for_characters();
  if (observer->sees_held_keys_at_once()) {
    std::set<std::string> held = {"key A", "key f6", "key ctrl_r"};
    if (shift) held.insert("key shift");
    EXPECT_EQ(observer->held(), held);
  }
  facility().release_key(Key::named("ctrl_r"));
  facility().release_key(Key::named("f6"));
  facility().release_key(Key::of_char(U'A'));
  std::vector<std::string> expected = {"key_down A", "key_down f6", "key_down ctrl_r", "key_down f6",
                                       "key_up ctrl_r", "key_up f6", "key_up A"};
  if (!observer->sees_repeated_presses()) expected.erase(expected.begin() + 3);
  if (shift) {
    expected.insert(expected.begin(), "key_down shift");
    expected.push_back("key_up shift");
  }
  EXPECT_EQ(arrived_as({"key_"}, expected), expected);
}

// What a program on its way out asks for (a lost display, the end of the
// session): everything held through the facility is let go of, once, and
// the facility goes on working.
TEST_P(FacilityContract, ReleaseHeldLetsGoOfEverythingOnce) {
  facility().move_pointer(300, 200);
  observer->arrived();
  observer->clear();
  facility().press_button(Button::left);
  facility().press_key(Key::of_char(U'A'));
  facility().press_key(Key::named("f6"));
  facility().press_key(Key::named("f6"));
  facility().release_held(std::chrono::seconds(5));
  const bool shift = observer->adds_modifiers_for_characters();
  // The order among the releases is the facility's own.
  std::multiset<std::string> expected = {"release left 300 200", "key_up A", "key_up f6"};
  if (shift) expected.insert("key_up shift");
  EXPECT_EQ(releases_as(expected), expected);
  EXPECT_EQ(observer->held(), std::set<std::string>{});

  observer->clear();
  facility().release_held(std::chrono::seconds(5));
  type(Key::named("f6"));
  const std::vector<std::string> again = {"key_down f6", "key_up f6"};
  EXPECT_EQ(arrived_as({"key_", "press ", "release "}, again), again);
}

// A program that ends in the middle of a hold must not leave the desktop
// with buttons and keys down: a facility lets go of what it holds when it
// goes away.
TEST_P(FacilityContract, AFacilityThatEndsLetsGoOfWhatItHeld) {
  auto own = observer->own_facility();
  if (!own) GTEST_SKIP() << "no second facility to end here";
  own->move_pointer(400, 300);
  observer->arrived();
  observer->clear();
  own->press_button(Button::left);
  own->press_button(Button::middle);
  own->press_key(Key::of_char(U'A'));  // with Shift
  own->press_key(Key::of_char(U'Ω'));  // on no key of a usual layout
  own->press_key(Key::named("f6"));
  // Presses may only be flushed: wait until they have arrived.
  EXPECT_TRUE(observer->wait_until([](const auto& lines) {
    return with_prefix(lines, {"press "}).size() >= 2 && with_prefix(lines, {"key_down "}).size() >= 3;
  }));
  own.reset();
  // Which modifiers a layout needs for Ω is its own affair; that they are
  // let go of too, TearDown sees.
  const std::set<std::string> modifiers = {"key_up shift", "key_up shift_r", "key_up alt", "key_up alt_r",
                                           "key_up alt_gr"};
  auto without_modifiers = [&](std::multiset<std::string> releases) {
    for (const auto& m : modifiers) releases.erase(m);
    return releases;
  };
  const std::multiset<std::string> expected = {"release left 400 300", "release middle 400 300", "key_up A",
                                               "key_up Ω", "key_up f6"};
  observer->wait_until([&](const auto& lines) { return without_modifiers(releases_in(lines)) == expected; });
  const auto releases = releases_in(observer->arrived());
  EXPECT_EQ(without_modifiers(releases), expected);
  if (observer->adds_modifiers_for_characters()) {
    EXPECT_EQ(releases.count("key_up shift"), 1u);
  }
}

// Every name of the named-key table presses the key of that name. (The lock
// keys have a test of their own.)
TEST_P(FacilityContract, NamedKeysArriveAsTheKeysOfTheirNames) {
  std::vector<std::string> names = {"space", "enter", "tab", "esc", "ctrl", "ctrl_l", "ctrl_r", "alt",
                                    "alt_l", "alt_r", "alt_gr", "shift", "shift_l", "shift_r", "cmd",
                                    "cmd_l", "cmd_r", "backspace", "delete", "insert", "home", "end",
                                    "page_up", "page_down", "up", "down", "left", "right", "print_screen",
                                    "pause", "menu", "media_volume_up", "media_volume_down",
                                    "media_volume_mute"};
  for (int i = 1; i <= 20; ++i) names.push_back("f" + std::to_string(i));
  // And the media keys that some tables have beyond these.
  for (const char* name : {"media_play_pause", "media_stop", "media_next", "media_previous"})
    if (facility().has_named_key(name)) names.push_back(name);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    observer->clear();
    type(Key::named(name));
    const std::string reported = common_key_name(observer->reported_name(name));
    const std::vector<std::string> expected = {"key_down " + reported, "key_up " + reported};
    EXPECT_EQ(arrived_as({"key_"}, expected), expected);
  }
}

// A character arrives as a key that types it, with the modifiers it needs
// held around it (and, on some systems, a key lent to it for the moment).
TEST_P(FacilityContract, CharactersArriveAsKeysThatTypeThem) {
  const std::set<std::string> modifiers = {"shift", "shift_r", "ctrl", "ctrl_r", "alt", "alt_r", "alt_gr"};
  const char32_t characters[] = {U'a', U'A', U'z', U'1', U'!', U'?', U'/', U'ä', U'Ä',
                                 U'ß', U'€', U'Ω', U'\U0001F600'};
  for (char32_t c : characters) {
    const std::string text = unicode::encode(c);
    SCOPED_TRACE(text);
    observer->clear();
    type(Key::of_char(c));
    const std::vector<std::string> typed = {"key_down " + text, "key_up " + text};
    std::vector<std::string> lines;
    observer->wait_until([&](const auto& all) {
      lines = with_prefix(all, {"key_"});
      return std::search(lines.begin(), lines.end(), typed.begin(), typed.end()) != lines.end();
    });
    lines = arrived({"key_"});
    // Only modifiers around the character's key: pressed before it, let go
    // of after it.
    const auto at = std::search(lines.begin(), lines.end(), typed.begin(), typed.end());
    ASSERT_NE(at, lines.end()) << testing::PrintToString(lines);
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      if (it == at || it == at + 1) continue;
      const bool before = it < at;
      const std::string verb = before ? "key_down " : "key_up ";
      EXPECT_TRUE(starts_with(*it, verb.c_str()) && modifiers.count(it->substr(verb.size())))
          << *it << " " << (before ? "before" : "after") << " the character";
    }
    if (c == U'A' && observer->adds_modifiers_for_characters()) {
      EXPECT_EQ(lines.front(), "key_down shift");
    }
  }
}

// Positions outside the screen never wrap around: they go to the nearest
// pixel of it.
TEST_P(FacilityContract, PositionsOutsideTheScreenStopAtItsEdge) {
  const auto screen = observer->screen();
  if (!screen) GTEST_SKIP() << "a facility without a screen";
  const int left = screen->left, top = screen->top;
  const int right = left + screen->width - 1;
  const int bottom = top + screen->height - 1;
  struct Case {
    int x, y;
    int to_x, to_y;
  };
  const Case cases[] = {
      {70000, 70000, right, bottom}, {70000, 100, right, 100},     {65636, 500, right, 500},
      {100, 65536 + 20, 100, bottom}, {right + 1, 300, right, 300}, {right + 1, bottom + 1, right, bottom},
      {INT_MAX, INT_MAX, right, bottom}, {INT_MAX, INT_MIN, right, top}, {INT_MIN, INT_MAX, left, bottom},
      {400, 1 << 20, 400, bottom},    {-5000, -5000, left, top},    {-20, -70000, left, top},
      {-65536 + 30, 40, left, 40},    {-1, 600, left, 600},         {INT_MIN, 200, left, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "move " << c.x << " " << c.y);
    facility().move_pointer(300, 300);  // from elsewhere, so that every case moves
    facility().move_pointer(c.x, c.y);
    // Where the pointer's echo of an earlier move may still be on its way
    // (Wine), the last move wins: wait for it.
    const auto deadline = std::chrono::steady_clock::now() + GENEROUS;
    while (position() != std::make_pair(c.to_x, c.to_y) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(position(), std::make_pair(c.to_x, c.to_y));
  }
  observer->arrived();
  observer->clear();
  facility().move_pointer(70000, 70000);
  click(Button::left);
  const std::vector<std::string> corner = {"press left " + std::to_string(right) + " " + std::to_string(bottom)};
  EXPECT_EQ(arrived_as({"press "}, corner), corner);
}

// The window thread reads the pointer every 40 ms while a worker clicks and
// types; here both run flat out.
TEST_P(FacilityContract, PositionReadsWhileAnotherThreadClicks) {
  const auto screen = observer->screen();
  // Where only its own moves tell a facility where the pointer is (uinput,
  // wlroots over a native window), one comes first.
  facility().move_pointer(200, 200);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    do {
      const auto [x, y] = facility().pointer_position();
      if (screen) {
        EXPECT_TRUE(x >= screen->left && x < screen->left + screen->width && y >= screen->top &&
                    y < screen->top + screen->height)
            << x << "," << y;
      }
      ++reads;
    } while (!done);
  });
  // The clicks begin once the reader reads, so that the two overlap also
  // where clicking takes no time at all.
  while (reads.load() == 0) std::this_thread::yield();
  for (int i = 0; i < 100; ++i) {
    facility().move_pointer(200 + i, 200 + i);
    click(Button::left);
    if (i % 20 == 0) type(Key::of_char(U'ü'));
  }
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  // Where the pointer's echo of an earlier move may still be on its way
  // (Wine), it may set the pointer back for a moment; the last move wins.
  const auto deadline = std::chrono::steady_clock::now() + GENEROUS;
  while (position() != std::make_pair(299, 299) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(position(), std::make_pair(299, 299));
  observer->wait_until([](const auto& lines) { return with_prefix(lines, {"press left"}).size() >= 100; });
  EXPECT_EQ(arrived({"press left"}).size(), 100u);
}

TEST_P(FacilityContract, ListenerStopIsPromptWithoutEventsAndWorksFromAnyThread) {
  if (const auto reason = observer->without_listeners()) GTEST_SKIP() << *reason;
  // No input arrives: stop must not wait for an event.
  auto keyboard = facility().keyboard_listener({});
  keyboard->start();
  std::thread other([&] { keyboard->stop(); });
  other.join();
  keyboard->stop();  // a second stop does nothing

  // run() on one thread, stopped from another.
  auto mouse = facility().mouse_listener({});
  std::atomic<bool> returned{false};
  std::thread runner([&] {
    mouse->run();
    returned = true;
  });
  // A stop that comes before run() has set up is not remembered, so stop
  // until run() has returned; once it runs, one stop ends it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!returned && std::chrono::steady_clock::now() < deadline) {
    mouse->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(returned);
  runner.join();

  // Never started: stop and destruction do nothing.
  auto idle = facility().keyboard_listener({});
  idle->stop();
}

TEST_P(FacilityContract, AHandlerCanStopItsListenerWhichCanStartAgain) {
  if (const auto reason = observer->without_listeners()) GTEST_SKIP() << *reason;
  if (const auto reason = observer->listeners_miss_own_input()) GTEST_SKIP() << *reason;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> log;
  auto wait_for = [&](std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, GENEROUS, [&] { return log.size() >= n; });
  };
  auto tap = [&](const char* name) { type(Key::named(name)); };
  std::unique_ptr<input::Listener> self_stopping;
  // The handler stops its listener before it reports the key: once the test
  // sees the key, the listener is stopping and a new start() really starts
  // again (a start() while it still runs would do nothing).
  self_stopping = facility().keyboard_listener({[&](const KeyEvent& k) {
                                                  self_stopping->stop();
                                                  {
                                                    std::lock_guard lock(mutex);
                                                    log.push_back("press " + k.name.value_or("-"));
                                                  }
                                                  changed.notify_all();
                                                },
                                                {}});
  self_stopping->start();
  self_stopping->stop();
  self_stopping->start();
  tap("f9");
  ASSERT_TRUE(wait_for(1));
  // Its handler stopped it: the next key goes unseen, and a new start
  // listens again.
  tap("f10");
  observer->arrived();
  self_stopping->start();
  tap("f11");
  ASSERT_TRUE(wait_for(2));
  self_stopping->stop();
  observer->arrived();
  std::lock_guard lock(mutex);
  EXPECT_EQ(log, (std::vector<std::string>{"press f9", "press f11"}));
}

namespace {

// A key as the keyboard listener reports it: by its name where it has one,
// else by the character it types.
std::string heard(const char* what, const KeyEvent& key) {
  if (key.name) return std::string(what) + " " + common_key_name(*key.name);
  return std::string(what) + " char " + key.char_.value_or("-");
}

std::string number(double v) { return std::to_string(static_cast<int>(v)); }

}  // namespace

// What the facility types reaches the desktop-wide keyboard listener, in
// order, each key by its name or by the character it types (Ctrl does not
// turn a letter into a control character).
TEST_P(FacilityContract, TheKeyboardListenerHearsKeysByNameAndCharacter) {
  if (const auto reason = observer->without_listeners()) GTEST_SKIP() << *reason;
  if (const auto reason = observer->listeners_miss_own_input()) GTEST_SKIP() << *reason;
  test::EventLog log;
  auto listener = facility().keyboard_listener({[&](const KeyEvent& k) { log.add(heard("press", k)); },
                                                [&](const KeyEvent& k) { log.add(heard("release", k)); }});
  listener->start();
  type(Key::of_char(U'a'));
  type(Key::of_char(U'A'));
  facility().press_key(Key::named("ctrl_r"));
  type(Key::of_char(U'c'));
  facility().release_key(Key::named("ctrl_r"));
  for (const char* name : {"f6", "space", "enter", "esc"}) type(Key::named(name));
  type(Key::of_char(U'€'));
  type(Key::named("f12"));  // the end mark
  EXPECT_TRUE(log.wait_for("release f12"));
  listener->stop();
  std::vector<std::string> expected = {"press char a",  "release char a", "press char A", "release char A",
                                       "press ctrl_r",  "press char c",   "release char c", "release ctrl_r",
                                       "press f6",      "release f6",     "press space",  "release space",
                                       "press enter",   "release enter",  "press esc",    "release esc",
                                       "press char €",  "release char €", "press f12",    "release f12"};
  if (observer->adds_modifiers_for_characters()) {
    expected.insert(expected.begin() + 2, "press shift");
    expected.insert(expected.begin() + 5, "release shift");
  }
  // Which modifiers (if any) the layout needs for € is its own affair.
  auto lines = log.lines();
  const auto euro = std::find(lines.begin(), lines.end(), "release esc");
  const std::set<std::string> modifiers = {"press shift", "release shift", "press alt",  "release alt",
                                           "press alt_r", "release alt_r", "press alt_gr", "release alt_gr"};
  lines.erase(std::remove_if(euro, lines.end(), [&](const std::string& l) { return modifiers.count(l) > 0; }),
              lines.end());
  EXPECT_EQ(lines, expected);
}

// The mouse listener hears the facility's clicks where they happened, its
// wheel steps with the signs that scroll() takes (so that a recording plays
// back the way it went), and its moves.
TEST_P(FacilityContract, TheMouseListenerHearsClicksWheelStepsAndMovesWithTheFacilitysSigns) {
  if (const auto reason = observer->without_listeners()) GTEST_SKIP() << *reason;
  if (const auto reason = observer->listeners_miss_own_input()) GTEST_SKIP() << *reason;
  test::EventLog log;
  auto listener = facility().mouse_listener(
      {[&](double x, double y, const std::optional<std::string>& button, bool pressed) {
         log.add("click " + number(x) + " " + number(y) + " " + button.value_or("-") +
                 (pressed ? " down" : " up"));
       },
       [&](double x, double y) { log.add("move " + number(x) + " " + number(y)); },
       [&](double x, double y, double dx, double dy) {
         log.add("scroll " + number(x) + " " + number(y) + " " + number(dx) + " " + number(dy));
       }});
  listener->start();
  // The listener may start to hear only a moment after start(): move until
  // it does.
  const auto deadline = std::chrono::steady_clock::now() + GENEROUS;
  bool heard = false;
  while (!heard && std::chrono::steady_clock::now() < deadline) {
    facility().move_pointer(301, 200);
    facility().move_pointer(300, 200);
    heard = log.wait_for("move 300 200", std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(heard);
  log.clear();
  click(Button::right);
  facility().scroll(0, -2);
  facility().scroll(1, 0);
  facility().scroll(0, 1);
  facility().move_pointer(310, 210);
  EXPECT_TRUE(log.wait_for("move 310 210"));
  listener->stop();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"click 300 200 right down", "click 300 200 right up",
                                                   "scroll 300 200 0 -1", "scroll 300 200 0 -1",
                                                   "scroll 300 200 1 0", "scroll 300 200 0 1",
                                                   "move 310 210"}));
}

// A handler that takes its time delays the events after it but loses none,
// and the order stays.
TEST_P(FacilityContract, ASlowKeyHandlerLosesNothing) {
  if (const auto reason = observer->without_listeners()) GTEST_SKIP() << *reason;
  if (const auto reason = observer->listeners_miss_own_input()) GTEST_SKIP() << *reason;
  test::EventLog log;
  auto listener = facility().keyboard_listener({[&](const KeyEvent& k) {
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                                  log.add(heard("press", k));
                                                },
                                                {}});
  listener->start();
  const std::u32string text = U"abcdefghij";
  for (char32_t c : text) type(Key::of_char(c));
  EXPECT_TRUE(log.wait_for_count(text.size()));
  listener->stop();
  std::vector<std::string> expected;
  for (char32_t c : text) expected.push_back("press char " + unicode::encode(c));
  EXPECT_EQ(log.lines(), expected);
}

TEST_P(FacilityContract, BadKeysFailClearlyAndSendNothing) {
  struct Case {
    Key key;
    std::string message;
  };
  const Case cases[] = {
      {Key::named("nope"), "Unbekannte Taste: 'nope'"},
      {Key::named("F6"), "Unbekannte Taste: 'F6'"},
      {Key::of_char(0x01), "Das Zeichen U+0001 lässt sich nicht tippen."},
      {Key::of_char(0x85), "Das Zeichen U+0085 lässt sich nicht tippen."},
      {Key::of_char(0xD800), "Das Zeichen U+D800 lässt sich nicht tippen."},
      {Key::of_char(0x110000), "Das Zeichen U+110000 lässt sich nicht tippen."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      facility().press_key(c.key);
      ADD_FAILURE() << "pressed";
    } catch (const input::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(arrived({"key_"}), std::vector<std::string>{});
}

}  // namespace tivorn::contract
