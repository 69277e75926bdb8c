// The Mac input facility on the simulated Quartz: which events it posts for
// each operation, where the pointer goes on a desktop of two displays, and
// how characters find their keys in the US and the German layout. What
// every facility must do alike is in the facility contract suite.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "input_backend.h"
#include "input/quartz/quartz_facility.h"
#include "quartz_sim.h"

namespace tivorn {
namespace {

using input::Button;
using input::Key;
namespace sim = quartz_sim;

// Key codes of the keys the cases use (their places on a Mac keyboard).
constexpr int A_KEY = 0x00, S_KEY = 0x01, Z_KEY = 0x06, E_KEY = 0x0E, Y_KEY = 0x10, ONE_KEY = 0x12,
              TWO_KEY = 0x13, EIGHT_KEY = 0x1C, MINUS_KEY = 0x1B, QUOTE_KEY = 0x27, L_KEY = 0x25,
              SLASH_KEY = 0x2C, SHIFT_KEY = 0x38, OPTION_KEY = 0x3A, COMMAND_KEY = 0x37;

// One posted event as a line: what the cases compare.
std::string describe(const sim::Event& e) {
  std::string line;
  switch (e.type) {
    case kCGEventKeyDown:
    case kCGEventKeyUp: {
      line = e.type == kCGEventKeyDown ? "down " : "up ";
      line += std::to_string(e.keycode);
      if (e.flags & kCGEventFlagMaskShift) line += " +shift";
      if (e.flags & kCGEventFlagMaskAlternate) line += " +option";
      if (e.flags & kCGEventFlagMaskCommand) line += " +cmd";
      if (e.flags & kCGEventFlagMaskControl) line += " +ctrl";
      if (!e.text.empty()) {
        line += " text";
        for (char16_t u : e.text) line += " " + std::to_string(static_cast<unsigned>(u));
      }
      if (e.autorepeat) line += " repeat";
      return line;
    }
    case kCGEventScrollWheel:
      return std::string("scroll ") + (e.scroll_unit == kCGScrollEventUnitLine ? "lines " : "pixels ") +
             std::to_string(e.wheel1) + " " + std::to_string(e.wheel2);
    case kCGEventMouseMoved: line = "move"; break;
    case kCGEventLeftMouseDragged: line = "drag left"; break;
    case kCGEventRightMouseDragged: line = "drag right"; break;
    case kCGEventOtherMouseDragged: line = "drag other" + std::to_string(e.button); break;
    case kCGEventLeftMouseDown: line = "press left"; break;
    case kCGEventLeftMouseUp: line = "release left"; break;
    case kCGEventRightMouseDown: line = "press right"; break;
    case kCGEventRightMouseUp: line = "release right"; break;
    case kCGEventOtherMouseDown: line = "press other" + std::to_string(e.button); break;
    case kCGEventOtherMouseUp: line = "release other" + std::to_string(e.button); break;
    default: line = "type " + std::to_string(e.type); break;
  }
  line += " " + std::to_string(static_cast<long>(e.x)) + " " + std::to_string(static_cast<long>(e.y));
  if (e.type != kCGEventMouseMoved && e.type != kCGEventLeftMouseDragged && e.type != kCGEventRightMouseDragged &&
      e.type != kCGEventOtherMouseDragged)
    line += " x" + std::to_string(e.click_state);
  if (e.flags & kCGEventFlagMaskCommand) line += " +cmd";
  return line;
}

std::vector<std::string> posted_lines() {
  std::vector<std::string> lines;
  for (const auto& e : sim::posted()) lines.push_back(describe(e));
  return lines;
}

class QuartzInput : public ::testing::Test {
 protected:
  void SetUp() override { sim::reset(); }
  // Whatever a test did, nothing may stay held.
  void TearDown() override {
    facility.reset();
    EXPECT_EQ(sim::held_keys(), std::set<int>{});
    EXPECT_EQ(sim::held_buttons(), std::set<int64_t>{});
  }
  void click(Button b) {
    facility->press_button(b);
    facility->release_button(b);
  }
  void type(const Key& key) {
    facility->press_key(key);
    facility->release_key(key);
  }
  std::vector<std::string> typed(const Key& key) {
    sim::clear_posted();
    type(key);
    return posted_lines();
  }

  std::unique_ptr<input::quartz::QuartzFacility> facility = std::make_unique<input::quartz::QuartzFacility>();
};

TEST(QuartzFacility, IsTheSystemFacility) {
  EXPECT_TRUE(input::system_facility_available());
  EXPECT_NE(dynamic_cast<input::quartz::QuartzFacility*>(input::system_facility().get()), nullptr);
  EXPECT_EQ(input::system_facility(), input::system_facility());
}

// Two displays: the main one at the origin and one to its left, higher up.
// A point on either stays; beyond the edges and in the gap below the left
// display it goes to the nearest pixel of the nearest display.
// Keys reach the Mac's listener only in the hotkey listener process: a
// recording in the program cannot listen itself, and the facility says so.
TEST(QuartzFacility, KeyRecordingIsRefusedInWords) {
  const input::quartz::QuartzFacility facility;
  const auto refusal = facility.key_recording_refusal();
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("Mac"), std::string::npos);
}

TEST_F(QuartzInput, MovesStayOnTheDisplays) {
  struct Case {
    int x, y;
    int to_x, to_y;
  };
  const Case cases[] = {
      {500, 500, 500, 500},     {-100, -250, -100, -250}, {-1280, -300, -1280, -300},
      {1919, 1079, 1919, 1079}, {3000, 500, 1919, 500},   {-2000, 0, -1280, 0},
      {-100, 900, 0, 900},      {-700, 800, -700, 723},   {500, -50, 500, 0},
      {INT_MAX, INT_MIN, 1919, 0}, {INT_MIN, INT_MAX, -1280, 723},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    sim::clear_posted();
    facility->move_pointer(c.x, c.y);
    EXPECT_EQ(posted_lines(), std::vector<std::string>{"move " + std::to_string(c.to_x) + " " + std::to_string(c.to_y)});
    EXPECT_EQ(facility->pointer_position(), std::make_pair(double(c.to_x), double(c.to_y)));
  }
}

TEST_F(QuartzInput, TheDisplaysAreReadAtEachMove) {
  sim::set_displays({{7, {{0, 0}, {800, 600}}}});
  facility->move_pointer(1000, 1000);
  EXPECT_EQ(facility->pointer_position(), std::make_pair(799.0, 599.0));
  sim::set_displays({{7, {{0, 0}, {800, 600}}}, {8, {{800, 0}, {1024, 768}}}});
  facility->move_pointer(1000, 1000);
  EXPECT_EQ(facility->pointer_position(), std::make_pair(1000.0, 767.0));
}

// Programs take a drag from the drag events of the held button; a plain
// move would end it.
TEST_F(QuartzInput, MovesWhileAButtonIsHeldAreDragsOfThatButton) {
  struct Case {
    Button button;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {Button::left, {"press left 10 20 x1", "drag left 30 40", "release left 30 40 x1"}},
      {Button::right, {"press right 10 20 x1", "drag right 30 40", "release right 30 40 x1"}},
      {Button::middle, {"press other2 10 20 x1", "drag other2 30 40", "release other2 30 40 x1"}},
  };
  for (const auto& c : cases) {
    facility->move_pointer(10, 20);
    sim::clear_posted();
    facility->press_button(c.button);
    facility->move_pointer(30, 40);
    facility->release_button(c.button);
    EXPECT_EQ(posted_lines(), c.expected);
    sim::clear_posted();
    facility->move_pointer(50, 60);
    EXPECT_EQ(posted_lines(), std::vector<std::string>{"move 50 60"});
  }
}

// Quartz counts no clicks itself: quick presses of one button at one place
// carry the click states 1, 2, 3, which programs read as a double or triple
// click; another button or another place starts counting anew.
TEST_F(QuartzInput, QuickClicksAtOnePlaceCountUp) {
  facility->move_pointer(400, 300);
  sim::clear_posted();
  for (int i = 0; i < 3; ++i) click(Button::left);
  click(Button::right);
  facility->move_pointer(700, 600);
  click(Button::right);
  click(Button::right);
  facility->move_pointer(702, 601);  // a few points off still counts
  click(Button::right);
  EXPECT_EQ(posted_lines(), (std::vector<std::string>{
                                "press left 400 300 x1", "release left 400 300 x1", "press left 400 300 x2",
                                "release left 400 300 x2", "press left 400 300 x3", "release left 400 300 x3",
                                "press right 400 300 x1", "release right 400 300 x1", "move 700 600",
                                "press right 700 600 x1", "release right 700 600 x1", "press right 700 600 x2",
                                "release right 700 600 x2", "move 702 601", "press right 702 601 x3",
                                "release right 702 601 x3"}));
}

// The pause between clicks is what is tested: after it the count starts anew.
TEST_F(QuartzInput, APauseEndsTheClickRun) {
  click(Button::left);
  std::this_thread::sleep_for(input::quartz::QuartzFacility::MULTI_CLICK_TIME + std::chrono::milliseconds(100));
  sim::clear_posted();
  click(Button::left);
  EXPECT_EQ(posted_lines(), (std::vector<std::string>{"press left 100 100 x1", "release left 100 100 x1"}));
}

TEST_F(QuartzInput, ScrollingIsOneLineEventPerStep) {
  struct Case {
    int dx, dy;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, 2, {"scroll lines 1 0", "scroll lines 1 0"}},
      {0, -1, {"scroll lines -1 0"}},
      {1, 0, {"scroll lines 0 -1"}},
      {-2, 0, {"scroll lines 0 1", "scroll lines 0 1"}},
      {2, -1, {"scroll lines -1 0", "scroll lines 0 -1", "scroll lines 0 -1"}},
      {0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    sim::clear_posted();
    facility->scroll(c.dx, c.dy);
    EXPECT_EQ(posted_lines(), c.expected);
  }
}

TEST_F(QuartzInput, NamedKeysPostTheirKeyCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"space", {"down 49", "up 49"}},          {"enter", {"down 36", "up 36"}},
      {"tab", {"down 48", "up 48"}},            {"esc", {"down 53", "up 53"}},
      {"backspace", {"down 51", "up 51"}},      {"delete", {"down 117", "up 117"}},
      {"f1", {"down 122", "up 122"}},           {"f6", {"down 97", "up 97"}},
      {"f12", {"down 111", "up 111"}},          {"f20", {"down 90", "up 90"}},
      {"home", {"down 115", "up 115"}},         {"page_down", {"down 121", "up 121"}},
      {"up", {"down 126", "up 126"}},           {"left", {"down 123", "up 123"}},
      {"insert", {"down 114", "up 114"}},       {"menu", {"down 110", "up 110"}},
      {"shift", {"down 56 +shift", "up 56"}},   {"shift_r", {"down 60 +shift", "up 60"}},
      {"ctrl", {"down 59 +ctrl", "up 59"}},     {"ctrl_r", {"down 62 +ctrl", "up 62"}},
      {"alt", {"down 58 +option", "up 58"}},    {"alt_gr", {"down 61 +option", "up 61"}},
      {"cmd", {"down 55 +cmd", "up 55"}},       {"cmd_r", {"down 54 +cmd", "up 54"}},
      {"media_volume_up", {"down 72", "up 72"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(typed(Key::named(c.name)), c.expected);
  }
}

struct CharCase {
  char32_t character;
  std::vector<std::string> expected;
};

std::string down(int code, const char* flags = "") { return "down " + std::to_string(code) + flags; }
std::string up(int code, const char* flags = "") { return "up " + std::to_string(code) + flags; }

// A character goes on the key that types it, Shift and Option held around it
// where the layout needs them; a character that only a dead key gives, or no
// key at all, goes as text.
TEST_F(QuartzInput, CharactersFindTheirKeyInTheUSLayout) {
  const CharCase cases[] = {
      {U'a', {down(A_KEY), up(A_KEY)}},
      {U'A', {down(SHIFT_KEY, " +shift"), down(A_KEY, " +shift"), up(A_KEY, " +shift"), up(SHIFT_KEY)}},
      {U'!', {down(SHIFT_KEY, " +shift"), down(ONE_KEY, " +shift"), up(ONE_KEY, " +shift"), up(SHIFT_KEY)}},
      {U'/', {down(SLASH_KEY), up(SLASH_KEY)}},
      {U'\n', {down(0x24), up(0x24)}},
      {U'\t', {down(0x30), up(0x30)}},
      {U'ß', {down(OPTION_KEY, " +option"), down(S_KEY, " +option"), up(S_KEY, " +option"), up(OPTION_KEY)}},
      {U'Ω', {down(OPTION_KEY, " +option"), down(Z_KEY, " +option"), up(Z_KEY, " +option"), up(OPTION_KEY)}},
      {U'€',
       {down(SHIFT_KEY, " +shift"), down(OPTION_KEY, " +shift +option"), down(TWO_KEY, " +shift +option"),
        up(TWO_KEY, " +shift +option"), up(OPTION_KEY, " +shift"), up(SHIFT_KEY)}},
      // Option+E is a dead key for ´ on the US layout: é has no key of its own.
      {U'é', {"down 0 text 233", "up 0 text 233"}},
      {U'ä', {"down 0 text 228", "up 0 text 228"}},
      {U'\U0001F600', {"down 0 text 55357 56832", "up 0 text 55357 56832"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    EXPECT_EQ(typed(Key::of_char(c.character)), c.expected);
  }
}

TEST_F(QuartzInput, CharactersFindTheirKeyInTheGermanLayout) {
  sim::set_layout(sim::Layout::german);
  const CharCase cases[] = {
      {U'z', {down(Y_KEY), up(Y_KEY)}},
      {U'y', {down(Z_KEY), up(Z_KEY)}},
      {U'Z', {down(SHIFT_KEY, " +shift"), down(Y_KEY, " +shift"), up(Y_KEY, " +shift"), up(SHIFT_KEY)}},
      {U'ß', {down(MINUS_KEY), up(MINUS_KEY)}},
      {U'Ä', {down(SHIFT_KEY, " +shift"), down(QUOTE_KEY, " +shift"), up(QUOTE_KEY, " +shift"), up(SHIFT_KEY)}},
      {U'@', {down(OPTION_KEY, " +option"), down(L_KEY, " +option"), up(L_KEY, " +option"), up(OPTION_KEY)}},
      {U'€', {down(OPTION_KEY, " +option"), down(E_KEY, " +option"), up(E_KEY, " +option"), up(OPTION_KEY)}},
      {U'{', {down(OPTION_KEY, " +option"), down(EIGHT_KEY, " +option"), up(EIGHT_KEY, " +option"), up(OPTION_KEY)}},
      {U'/', {down(SHIFT_KEY, " +shift"), down(0x1A, " +shift"), up(0x1A, " +shift"), up(SHIFT_KEY)}},
      // ´ is only on a dead key here.
      {U'´', {"down 0 text 180", "up 0 text 180"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    EXPECT_EQ(typed(Key::of_char(c.character)), c.expected);
  }
}

// A click run types on its worker thread, which may not ask the system for
// the layout: it types with the main thread's copy, which follows the
// user's switch of layouts.
TEST_F(QuartzInput, AWorkerThreadTypesInTheLayoutTheUserSelected) {
  const auto typed_on_worker = [&](char32_t c) {
    std::vector<std::string> lines;
    std::thread worker([&] { lines = typed(Key::of_char(c)); });
    worker.join();
    return lines;
  };
  EXPECT_EQ(typed_on_worker(U'z'), (std::vector<std::string>{down(Z_KEY), up(Z_KEY)}));
  sim::set_layout(sim::Layout::german);
  EXPECT_EQ(typed_on_worker(U'z'), (std::vector<std::string>{down(Y_KEY), up(Y_KEY)}));
  EXPECT_EQ(typed_on_worker(U'@'), (std::vector<std::string>{down(OPTION_KEY, " +option"), down(L_KEY, " +option"),
                                                             up(L_KEY, " +option"), up(OPTION_KEY)}));
  sim::set_layout(sim::Layout::us);
  EXPECT_EQ(typed_on_worker(U'z'), (std::vector<std::string>{down(Z_KEY), up(Z_KEY)}));
}

// Modifiers held through the facility reach every later event as flags, so
// that Cmd+click and Cmd+A do what they do with a real keyboard; a Shift
// held already is neither pressed again nor let go of by a capital letter.
TEST_F(QuartzInput, HeldModifiersGoWithLaterEvents) {
  facility->press_key(Key::named("cmd"));
  click(Button::left);
  type(Key::of_char(U'a'));
  facility->release_key(Key::named("cmd"));
  facility->press_key(Key::named("shift"));
  type(Key::of_char(U'A'));
  facility->release_key(Key::named("shift"));
  EXPECT_EQ(posted_lines(),
            (std::vector<std::string>{"down 55 +cmd", "press left 100 100 x1 +cmd", "release left 100 100 x1 +cmd",
                                      "down 0 +cmd", "up 0 +cmd", "up 55", "down 56 +shift", "down 0 +shift",
                                      "up 0 +shift", "up 56"}));
}

TEST_F(QuartzInput, AKeyPressedAgainWhileHeldRepeats) {
  facility->press_key(Key::of_char(U'A'));
  facility->press_key(Key::of_char(U'A'));
  facility->press_key(Key::named("f6"));
  facility->press_key(Key::named("f6"));
  EXPECT_EQ(sim::held_keys(), (std::set<int>{A_KEY, SHIFT_KEY, 0x61}));
  facility->release_key(Key::named("f6"));
  facility->release_key(Key::of_char(U'A'));
  EXPECT_EQ(posted_lines(),
            (std::vector<std::string>{"down 56 +shift", "down 0 +shift", "down 0 +shift repeat", "down 97",
                                      "down 97 repeat", "up 97", "up 0 +shift", "up 56"}));
}

// A release without a press through this facility lets go of the key that
// types the character, and of nothing else.
// A posted Caps Lock leaves the lock as it was: the key is refused in words
// wherever it would be pressed, and nothing goes out.
TEST_F(QuartzInput, CapsLockIsRefusedWithAReason) {
  const auto refusal = facility->key_refusal("caps_lock");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("Feststelltaste"), std::string::npos) << *refusal;
  for (const char* other : {"shift", "num_lock", "f1", "nope"})
    EXPECT_EQ(facility->key_refusal(other), std::nullopt) << other;

  sim::clear_posted();
  try {
    facility->press_key(Key::named("caps_lock"));
    ADD_FAILURE() << "Caps Lock was pressed";
  } catch (const input::Error& e) {
    EXPECT_EQ(std::string(e.what()), *refusal);
  }
  EXPECT_EQ(posted_lines(), std::vector<std::string>{});

  // The key field and a running action get the same words, whatever the
  // spelling of the name.
  std::shared_ptr<input::Facility> shared = std::move(facility);
  EXPECT_TRUE(key_is_valid(" Caps_Lock ", shared.get()));
  EXPECT_EQ(key_refusal(" Caps_Lock ", shared.get()), refusal);
  EXPECT_EQ(key_refusal("a", shared.get()), std::nullopt);
  SystemInputBackend backend(shared);
  try {
    backend.key_down("CAPS_LOCK");
    ADD_FAILURE() << "Caps Lock was pressed";
  } catch (const input::Error& e) {
    EXPECT_EQ(std::string(e.what()), *refusal);
  }
  EXPECT_EQ(posted_lines(), std::vector<std::string>{});
}

TEST_F(QuartzInput, AReleaseWithoutAPressSendsOnlyTheKeyUp) {
  facility->release_key(Key::of_char(U'B'));
  facility->release_key(Key::of_char(U'Ω'));
  EXPECT_EQ(posted_lines(), (std::vector<std::string>{"up 11", "up 6"}));
}

}  // namespace
}  // namespace tivorn
