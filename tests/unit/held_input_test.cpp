// The record of held keys and buttons that every facility keeps, driven by a
// facility stand-in that logs what it would send, and the null facility's
// way out of a program (release_held).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/held_input.h"
#include "input/null/null.h"

namespace tivorn {
namespace {

using input::Button;
using input::Error;
using input::Key;

// Sends nothing: logs what a facility would, and refuses what it is told to.
struct Keeper {
  input::HeldInput<std::string> held;
  std::vector<std::string> sent;
  std::string refuse;  // a line the "system" refuses

  void send(const std::string& line) {
    if (line == refuse) throw Error("refused: " + line);
    sent.push_back(line);
  }
  static std::string text(const Key& key) { return key.name.empty() ? std::string(1, char(key.character)) : key.name; }
  void press(const Key& key) {
    held.press_key(
        key, [&] { return text(key); }, [&](const std::string& s) { send("down " + s); },
        [&](const std::string& s) { send("repeat " + s); });
  }
  void release(const Key& key) {
    held.release_key(key, [&](const std::string& s) { send("up " + s); },
                     [&] { send("up (not held) " + text(key)); });
  }
  void release_all() {
    held.release_all([&](const std::string& s) { send("up " + s); },
                     [&](Button) { send("button up"); });
  }
};

TEST(HeldInput, APressWhileHeldRepeatsAndAReleaseOfWhatIsNotHeldIsPassedOn) {
  Keeper k;
  k.press(Key::of_char(U'a'));
  k.press(Key::named("f6"));
  k.press(Key::of_char(U'a'));
  k.release(Key::of_char(U'a'));
  k.release(Key::of_char(U'a'));
  k.press(Key::of_char(U'a'));  // a new stroke once released
  EXPECT_EQ(k.sent, (std::vector<std::string>{"down a", "down f6", "repeat a", "up a", "up (not held) a",
                                              "down a"}));
  EXPECT_EQ(k.held.keys().size(), 2u);
}

TEST(HeldInput, RefusedPressesHoldNothingAndRefusedReleasesStayOnRecord) {
  Keeper k;
  k.refuse = "down a";
  EXPECT_THROW(k.press(Key::of_char(U'a')), Error);
  EXPECT_TRUE(k.held.keys().empty());
  EXPECT_THROW(k.held.press_button(Button::left, [&] { k.send("down a"); }), Error);
  EXPECT_FALSE(k.held.holds(Button::left));

  k.refuse = "up b";
  k.press(Key::of_char(U'b'));
  EXPECT_THROW(k.release(Key::of_char(U'b')), Error);
  ASSERT_NE(k.held.find(Key::of_char(U'b')), nullptr) << "a refused release must be tried again";
  k.refuse.clear();
  k.release_all();
  EXPECT_EQ(k.sent.back(), "up b");
  EXPECT_TRUE(k.held.keys().empty());
}

TEST(HeldInput, ReleasingEverythingGoesOnPastRefusalsAndEmptiesTheRecord) {
  Keeper k;
  for (char32_t c : {U'a', U'b', U'c'}) k.press(Key::of_char(c));
  k.held.press_button(Button::left, [] {});
  k.held.press_button(Button::right, [] {});
  k.sent.clear();
  k.refuse = "up b";
  k.release_all();
  EXPECT_EQ(k.sent, (std::vector<std::string>{"up c", "up a", "button up", "button up"}));
  EXPECT_TRUE(k.held.keys().empty());
  EXPECT_FALSE(k.held.holds(Button::left));
  k.sent.clear();
  k.release_all();
  EXPECT_TRUE(k.sent.empty()) << "released twice";
}

TEST(HeldInput, MessagesForKeysThatCannotBeTyped) {
  EXPECT_STREQ(input::unknown_key("nope").what(), "Unbekannte Taste: 'nope'");
  EXPECT_STREQ(input::untypable(0x7).what(), "Das Zeichen U+0007 lässt sich nicht tippen.");
  EXPECT_STREQ(input::untypable(0x1F600).what(), "Das Zeichen U+1F600 lässt sich nicht tippen.");
  EXPECT_STREQ(input::untypable_in_layout(0x20AC).what(),
               "Das Zeichen „€“ (U+20AC) lässt sich mit der aktiven Tastaturbelegung nicht tippen.");
  // A control character is not shown as itself.
  EXPECT_STREQ(input::untypable_in_layout(0x85).what(),
               "Das Zeichen U+0085 lässt sich mit der aktiven Tastaturbelegung nicht tippen.");
  for (char32_t c : {char32_t(0x1F), char32_t(0x7F), char32_t(0x9F), char32_t(0xD800), char32_t(0xDFFF),
                     char32_t(0x110000)})
    EXPECT_FALSE(input::is_typable(c)) << std::hex << unsigned(c);
  for (char32_t c : {U' ', U'~', char32_t(0xA0), U'ß', char32_t(0xFFFD), char32_t(0x10FFFF)})
    EXPECT_TRUE(input::is_typable(c)) << std::hex << unsigned(c);
}

// What the display-loss path relies on: whatever facility runs, one call
// lets go of all it holds, once.
TEST(NullFacilityReleaseHeld, LetsGoOfWhatIsHeldOnceAndOfNothingElse) {
  input::NullFacility facility;
  facility.press_button(Button::left);
  facility.press_button(Button::right);
  facility.release_button(Button::right);
  facility.press_key(Key::named("f6"));
  facility.press_key(Key::named("f6"));
  facility.press_key(Key::of_char(U'q'));
  facility.release_key(Key::of_char(U'q'));
  facility.clear_calls();
  facility.release_held(std::chrono::seconds(1));
  EXPECT_EQ(facility.calls(), (std::vector<std::string>{"key_up f6", "release left"}));
  facility.clear_calls();
  facility.release_held(std::chrono::seconds(1));
  EXPECT_EQ(facility.calls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tivorn
