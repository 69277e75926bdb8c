// The Windows input facility against a window of ours under Wine (or
// Windows): what it synthesizes arrives there as a program sees it, and
// nothing stays held afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "input/facility.h"
#include "input/win32/win32_facility.h"
#include "input/win32/win32_screen.h"
#include "win_probe.h"
#include "win_tools.h"

namespace tivorn {
namespace {

using input::Button;
using input::Key;
using wintest::ProbeEvent;
using wintest::WinProbe;
using Kind = ProbeEvent::Kind;

// The probe covers the screen from (LEFT, TOP) to its bottom-right corner,
// so that client coordinates differ from screen coordinates and the
// screen's last pixels still land on it.
constexpr int LEFT = 100;
constexpr int TOP = 80;

WinProbe::Area probe_area() {
  const auto screen = wintest::main_screen();
  return {LEFT, TOP, screen.width - LEFT, screen.height - TOP};
}

class Win32Input : public ::testing::Test {
 protected:
  void SetUp() override {
    probe.take_focus();
    ASSERT_TRUE(probe.settle());
    probe.clear();
  }
  // Whatever a test did, nothing may stay held.
  void TearDown() override {
    ASSERT_TRUE(probe.settle());
    EXPECT_EQ(WinProbe::held_keys(), std::vector<unsigned>{});
    EXPECT_EQ(WinProbe::held_buttons(), std::vector<unsigned>{});
  }

  std::vector<ProbeEvent> settled(std::initializer_list<Kind> kinds) {
    EXPECT_TRUE(probe.settle());
    return probe.events_of(kinds);
  }
  std::vector<std::string> settled_lines(std::initializer_list<Kind> kinds) {
    return wintest::describe(settled(kinds));
  }
  void click(Button button) {
    facility->press_button(button);
    facility->release_button(button);
  }
  void type(const Key& key) {
    facility->press_key(key);
    facility->release_key(key);
  }
  std::pair<int, int> position() {
    const auto [x, y] = facility->pointer_position();
    return {static_cast<int>(x), static_cast<int>(y)};
  }
  // The position once a move has landed: under Wine the move travels through
  // the X server, and a read right after it may still see the old place.
  // Waits until `expected` is read or the deadline passes, and returns the
  // last read so that a failure shows where the pointer is.
  std::pair<int, int> position_after_move(std::pair<int, int> expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto now = position();
    while (now != expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      now = position();
    }
    return now;
  }

  WinProbe probe{probe_area()};
  std::shared_ptr<input::Facility> facility = input::system_facility();
};

TEST(Win32Facility, IsTheSystemFacility) {
  EXPECT_TRUE(input::system_facility_available());
  EXPECT_NE(dynamic_cast<input::win32::Win32Facility*>(input::system_facility().get()), nullptr);
  EXPECT_EQ(input::system_facility(), input::system_facility());
}

// Windows maps an absolute coordinate n to origin + floor(n * extent /
// 65536); every pixel of every axis must be reachable exactly, also on
// desktops whose left or top monitor lies at negative coordinates.
TEST(Win32Facility, NormalizedCoordinatesHitEveryPixel) {
  for (int origin : {0, -1920, -1080, -2560, 1}) {
    for (int extent : {1, 2, 768, 1024, 1280, 1366, 1920, 3000, 3840, 5760, 7680, 15360}) {
      for (int pixel = origin; pixel < origin + extent; ++pixel) {
        const long n = input::win32::normalized(pixel, origin, extent);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 65535);
        const long long landed = origin + (static_cast<long long>(n) * extent) / 65536;
        ASSERT_EQ(landed, pixel) << "origin " << origin << " extent " << extent;
      }
    }
  }
}

// The media keys that Windows has beyond every system's table (the facility
// contract, tests/contract, holds the common names).
TEST(Win32Facility, NamedKeyTableHasTheMediaKeys) {
  auto facility = input::system_facility();
  for (const char* name : {"media_play_pause", "media_stop", "media_next", "media_previous"})
    EXPECT_TRUE(facility->has_named_key(name)) << name;
}

TEST_F(Win32Input, ClicksLandOnThePointInClientCoordinates) {
  const auto screen = wintest::main_screen();
  const std::pair<int, int> points[] = {
      {LEFT, TOP}, {640, 512}, {screen.width - 1, screen.height - 1}, {101, 900}, {1000, 81}, {333, 444}};
  for (const auto& [x, y] : points) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    probe.clear();
    facility->move_pointer(x, y);
    EXPECT_EQ(position(), std::make_pair(x, y));
    click(Button::left);
    const auto clicks = settled({Kind::button_down, Kind::button_up});
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(wintest::describe(clicks[0]),
              "down left " + std::to_string(x - LEFT) + " " + std::to_string(y - TOP) + " x1");
    EXPECT_EQ(wintest::describe(clicks[1]),
              "up left " + std::to_string(x - LEFT) + " " + std::to_string(y - TOP));
  }
}

// Clicks in quick succession at one point are what a program counts as a
// double or triple click.
TEST_F(Win32Input, DoubleAndTripleClicksCountAsSuch) {
  struct Case {
    int clicks;
    int x, y;
  };
  for (const auto& c : {Case{2, 400, 300}, Case{3, 700, 600}, Case{1, 500, 500}}) {
    SCOPED_TRACE(c.clicks);
    probe.clear();
    facility->move_pointer(c.x, c.y);
    for (int i = 0; i < c.clicks; ++i) click(Button::left);
    const auto downs = settled({Kind::button_down});
    ASSERT_EQ(downs.size(), static_cast<std::size_t>(c.clicks));
    for (int i = 0; i < c.clicks; ++i) EXPECT_EQ(downs[i].clicks, i + 1);
  }
}

TEST_F(Win32Input, AHeldButtonStaysDownForTheHoldTime) {
  facility->move_pointer(500, 400);
  facility->press_button(Button::left);
  ASSERT_TRUE(probe.settle());
  const auto pressed_at = std::chrono::steady_clock::now();
  // The hold itself is what is tested: the button must stay down meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(WinProbe::held_buttons(), std::vector<unsigned>{VK_LBUTTON});
  EXPECT_TRUE(probe.events_of({Kind::button_up}).empty());
  facility->release_button(Button::left);
  const auto held_for = std::chrono::steady_clock::now() - pressed_at;
  const auto clicks = settled({Kind::button_down, Kind::button_up});
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_GE(held_for, std::chrono::milliseconds(400));
  // Message times tick in steps of the system timer (up to ~16 ms).
  EXPECT_GE(clicks[1].time - clicks[0].time, 380u);
}

// How each named key arrives in Windows' own terms: the virtual key a window
// gets (modifiers in their generic form), its extended flag and, where the
// sides differ in nothing else, its scan code. (That every name presses its
// key is the facility contract's, tests/contract.)
TEST_F(Win32Input, NamedKeysArriveAsTheirVirtualKeys) {
  struct Case {
    const char* name;
    unsigned vk;
    bool extended;
    unsigned scan;  // 0: not checked
  };
  const Case cases[] = {
      {"space", VK_SPACE, false, 0x39},   {"enter", VK_RETURN, false, 0x1C},
      {"tab", VK_TAB, false, 0x0F},       {"esc", VK_ESCAPE, false, 0x01},
      {"f1", VK_F1, false, 0x3B},         {"f6", VK_F6, false, 0x40},
      {"f12", VK_F12, false, 0x58},       {"f13", VK_F13, false, 0},
      {"backspace", VK_BACK, false, 0x0E}, {"delete", VK_DELETE, true, 0x53},
      {"insert", VK_INSERT, true, 0x52},  {"home", VK_HOME, true, 0x47},
      {"end", VK_END, true, 0x4F},        {"page_up", VK_PRIOR, true, 0x49},
      {"page_down", VK_NEXT, true, 0x51}, {"up", VK_UP, true, 0x48},
      {"down", VK_DOWN, true, 0x50},      {"left", VK_LEFT, true, 0x4B},
      {"right", VK_RIGHT, true, 0x4D},    {"ctrl", VK_CONTROL, false, 0x1D},
      {"ctrl_l", VK_CONTROL, false, 0x1D}, {"ctrl_r", VK_CONTROL, true, 0x1D},
      {"alt", VK_MENU, false, 0x38},      {"alt_r", VK_MENU, true, 0x38},
      {"shift", VK_SHIFT, false, 0x2A},   {"shift_r", VK_SHIFT, false, 0x36},
      {"menu", VK_APPS, true, 0},         {"pause", VK_PAUSE, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    probe.clear();
    type(Key::named(c.name));
    const auto keys = settled({Kind::key_down, Kind::key_up});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].kind, Kind::key_down);
    EXPECT_EQ(keys[1].kind, Kind::key_up);
    for (const auto& k : keys) {
      EXPECT_EQ(k.vk, c.vk);
      EXPECT_EQ(k.extended, c.extended);
      if (c.scan) {
        EXPECT_EQ(k.scan, c.scan);
      }
    }
  }
}

// Space and newline arrive on their own keys (the facility contract,
// tests/contract, holds how other characters arrive).
TEST_F(Win32Input, SpaceAndNewlineArriveOnTheirKeys) {
  struct Case {
    char32_t character;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {U' ', {"key_down 32", "char  ", "key_up 32"}},
      {U'\n', {"key_down 13", "char \r", "key_up 13"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    probe.clear();
    type(Key::of_char(c.character));
    EXPECT_EQ(settled_lines({Kind::key_down, Kind::key_up, Kind::character}), c.expected);
  }
}

// With Caps Lock on, a letter is typed as itself: a lower-case letter with
// Shift, a capital without.
TEST_F(Win32Input, CapsLockDoesNotTurnTheCaseOfACharacter) {
  type(Key::named("caps_lock"));
  for (char32_t c : {U'a', U'A', U'1', U'!'}) type(Key::of_char(c));
  type(Key::named("caps_lock"));
  EXPECT_EQ(settled_lines({Kind::character}),
            (std::vector<std::string>{"char a", "char A", "char 1", "char !"}));
}

// Characters that no key of the layout types arrive as Unicode input, also
// beyond the Basic Multilingual Plane (a surrogate pair).
TEST_F(Win32Input, CharactersWithoutAKeyArriveAsUnicodeInput) {
  struct Case {
    char32_t character;
    const char* text;
  };
  const Case cases[] = {{U'€', "€"}, {U'Ω', "Ω"}, {U'ß', "ß"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    probe.clear();
    type(Key::of_char(c.character));
    const auto events = settled({Kind::key_down, Kind::key_up, Kind::character});
    EXPECT_EQ(wintest::describe(probe.events_of({Kind::character})),
              std::vector<std::string>{std::string("char ") + c.text});
    for (const auto& e : events)
      if (e.kind != Kind::character) {
        EXPECT_EQ(e.vk, static_cast<unsigned>(VK_PACKET));
      }
  }
}

// A Shift that is held already stays held: typing a capital letter neither
// presses it again nor lets go of it.
TEST_F(Win32Input, AHeldShiftIsNotReleasedByACapitalLetter) {
  facility->press_key(Key::named("shift"));
  type(Key::of_char(U'B'));
  facility->release_key(Key::named("shift"));
  EXPECT_EQ(settled_lines({Kind::key_down, Kind::key_up, Kind::character}),
            (std::vector<std::string>{"key_down 16", "key_down 66", "char B", "key_up 66", "key_up 16"}));
}

// A release without a press through this facility lets go of the key that
// types the character, and of nothing else.
TEST_F(Win32Input, AReleaseWithoutAPressSendsOnlyTheKeyUp) {
  type(Key::of_char(U'b'));
  ASSERT_TRUE(probe.settle());
  probe.clear();
  facility->release_key(Key::of_char(U'B'));
  EXPECT_EQ(settled_lines({Kind::key_down, Kind::key_up}), std::vector<std::string>{"key_up 66"});
}

}  // namespace
}  // namespace tivorn
