// Key names from listener events, canonical combos, their German labels and
// the tracker that turns presses and releases into combos.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "key_names.h"

namespace tivorn {
namespace {

KeyEvent named(std::string name) { return KeyEvent{std::move(name), std::nullopt, std::nullopt}; }
KeyEvent code(long vk, std::optional<std::string> ch = std::nullopt) {
  return KeyEvent{std::nullopt, vk, std::move(ch)};
}
KeyEvent typed(std::string ch) { return KeyEvent{std::nullopt, std::nullopt, std::move(ch)}; }

TEST(ModifierAlias, MapsEveryModifierKeyAndNothingElse) {
  const std::vector<std::pair<std::string, std::string>> aliases = {
      {"ctrl_l", "ctrl"},   {"ctrl_r", "ctrl"},   {"ctrl", "ctrl"},   {"alt_l", "alt"},
      {"alt_r", "alt"},     {"alt_gr", "alt"},    {"alt", "alt"},     {"shift_l", "shift"},
      {"shift_r", "shift"}, {"shift", "shift"},   {"cmd_l", "cmd"},   {"cmd_r", "cmd"},
      {"cmd", "cmd"}};
  for (const auto& [name, modifier] : aliases) EXPECT_EQ(modifier_alias(name), modifier) << name;
  for (const char* other : {"a", "f6", "space", "CTRL_L", "ctrl ", "control", "super", ""}) {
    EXPECT_EQ(modifier_alias(other), std::nullopt) << other;
  }
}

TEST(KeyName, FollowsTheRulesInOrder) {
  struct Case {
    const char* what;
    KeyEvent key;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"special key lower-cased", named("F6"), "f6"},
      {"name beats code and char", KeyEvent{"Shift_R", 65, "A"}, "shift_r"},
      {"empty name is no name", KeyEvent{"", std::nullopt, "x"}, "x"},
      {"letter code with control char", code(65, "\x01"), "a"},
      {"letter code without char", code(90), "z"},
      {"digit code with empty char", code(48, ""), "0"},
      {"digit code with DEL", code(57, "\x7f"), "9"},
      {"printable char beats the code", code(49, "!"), "!"},
      {"layout char beats the code", code(65, "q"), "q"},
      {"char lower-cased", typed("Ä"), "ä"},
      {"full lower mapping", typed("\u0130"), "i\u0307"},
      {"space is printable", code(32, " "), " "},
      {"codes next to the ranges", code(64), "vk64"},
      {"", code(91), "vk91"},
      {"", code(47), "vk47"},
      {"", code(58), "vk58"},
      {"unknown code", code(186), "vk186"},
      {"code zero", code(0), "vk0"},
      {"no-break space is a separator", code(160, "\u00a0"), "vk160"},
      {"line separator", code(1, "\u2028"), "vk1"},
      {"format char", code(2, "\u200b"), "vk2"},
      {"private use", code(3, "\ue000"), "vk3"},
      {"unassigned", code(4, "\u0378"), "vk4"},
      {"one bad char spoils the text", code(5, "a\x01"), "vk5"},
      {"ill-formed UTF-8", code(222, "\xc3"), "vk222"},
      {"control char alone", typed("\x01"), std::nullopt},
      {"empty char alone", typed(""), std::nullopt},
      {"nothing at all", KeyEvent{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(key_name(c.key), c.expected) << c.what;
}

TEST(NormalizeCombo, GivesCanonicalText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" Ctrl + Shift + S ", "ctrl+shift+s"},
      {"shift+ctrl+a", "ctrl+shift+a"},
      {"a+ctrl", "ctrl+a"},
      {"x+cmd+shift+alt+ctrl", "ctrl+alt+shift+cmd+x"},
      {"cmd+alt", "alt+cmd"},
      {"a+b", "b"},
      {"ctrl+ctrl+x", "ctrl+x"},
      {"ctrl_l+a", "a"},
      {"ctrl+alt_gr", "ctrl+alt_gr"},
      {"ctrl", "ctrl"},
      {"F6", "f6"},
      {"", ""},
      {" + ", ""},
      {"ctrl++", "ctrl"},
      {"\u00a0Ctrl\u3000+\tÄ\n", "ctrl+ä"},
      {"ALT+SS", "alt+ss"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize_combo(input), expected) << input;
}

TEST(PrettyCombo, MakesGermanLabels) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "—"},
      {"ctrl+shift+s", "Strg + Umschalt + S"},
      {"cmd+space", "Cmd + Leertaste"},
      {"alt+esc", "Alt + Esc"},
      {"f10", "F10"},
      {"alt+enter", "Alt + Enter"},
      {"tab", "TAB"},
      {"esc", "Esc"},
      {"vk186", "Vk186"},
      {"ß", "SS"},
      {"äöü", "ÄÖÜ"},                // three code points, six bytes
      {"ßabc", "Ssabc"},             // title case of ß
      {"ΟΔΟΣ", "Οδος"},              // lower-cased in context: final sigma
      {"1ABC", "1abc"},              // the first code point is titled even if no letter
      {"CTRL", "Ctrl"},              // labels match exactly, case-sensitive
      {"ctrl_l", "Ctrl_l"},
      {" a", " A"},                  // parts are not trimmed
      {"ctrl+", "Strg + "},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(pretty_combo(input), expected) << input;
}

class ComboTrackerTest : public ::testing::Test {
 protected:
  std::vector<std::string> emitted;
  detail::ComboTracker tracker{[this](const std::string& combo) { emitted.push_back(combo); }};

  void press(const std::string& name) { tracker.press(named(name)); }
  void release(const std::string& name) { tracker.release(named(name)); }
};

TEST_F(ComboTrackerTest, EmitsOncePerPressOfAHeldKey) {
  press("ctrl_l");
  press("s");
  press("s");  // auto-repeat
  press("s");
  EXPECT_EQ(emitted, std::vector<std::string>{"ctrl+s"});
  release("s");
  press("s");
  EXPECT_EQ(emitted, (std::vector<std::string>{"ctrl+s", "ctrl+s"}));
}

TEST_F(ComboTrackerTest, ModifiersInFixedOrder) {
  press("shift_r");
  press("ctrl_r");
  press("a");
  release("a");
  press("cmd_l");
  press("alt_gr");
  press("b");
  EXPECT_EQ(emitted, (std::vector<std::string>{"ctrl+shift+a", "ctrl+alt+shift+cmd+b"}));
}

TEST_F(ComboTrackerTest, ModifiersAloneEmitNothing) {
  for (const char* name : {"ctrl_l", "alt", "shift_l", "cmd_r"}) press(name);
  for (const char* name : {"ctrl_l", "alt", "shift_l", "cmd_r"}) release(name);
  EXPECT_TRUE(emitted.empty());
  press("x");
  EXPECT_EQ(emitted, std::vector<std::string>{"x"});
}

TEST_F(ComboTrackerTest, ReleasingEitherSideClearsTheModifier) {
  press("ctrl_l");
  press("ctrl_r");
  release("ctrl_r");
  press("a");
  EXPECT_EQ(emitted, std::vector<std::string>{"a"});
}

TEST_F(ComboTrackerTest, KeyWithoutReleaseStaysDown) {
  press("x");
  press("y");
  press("x");  // its release was never reported
  EXPECT_EQ(emitted, (std::vector<std::string>{"x", "y"}));
  release("x");
  press("x");
  EXPECT_EQ(emitted, (std::vector<std::string>{"x", "y", "x"}));
}

TEST_F(ComboTrackerTest, IgnoresEventsWithoutName) {
  tracker.press(KeyEvent{});
  tracker.release(KeyEvent{});
  tracker.press(typed("\x01"));
  EXPECT_TRUE(emitted.empty());
  press("a");
  EXPECT_EQ(emitted, std::vector<std::string>{"a"});
}

TEST_F(ComboTrackerTest, NamesKeysLikeKeyName) {
  // Names are lower-cased before the alias lookup. With Ctrl held, S comes
  // as a control character; the code keeps it an "s", so its release
  // (without a character) matches its press.
  tracker.press(named("CTRL_L"));
  tracker.press(code(83, "\x13"));
  tracker.release(code(83));
  tracker.press(code(83, "\x13"));
  EXPECT_EQ(emitted, (std::vector<std::string>{"ctrl+s", "ctrl+s"}));
}

// The name of a key follows the Shift/AltGr state of the moment; its code
// does not. Each case releases the modifier before the key, so that the key's
// release is named differently from its press; the same combo pressed again
// must be reported again.
TEST_F(ComboTrackerTest, ReleaseAfterTheModifierStillEndsTheHold) {
  struct Case {
    const char* modifier;
    KeyEvent press, release;  // one key, named under and without the modifier
    const char* combo;
  };
  const Case cases[] = {
      {"shift_l", code(49, "!"), code(49, "1"), "shift+!"},
      {"shift_r", code(50, "@"), code(50, "2"), "shift+@"},
      {"alt_gr", code(81, "@"), code(81, "q"), "alt+@"},
      // A special key whose name changes with the level (keypad with Shift).
      {"shift_l", KeyEvent{"kp_end", 65436, std::nullopt}, KeyEvent{"kp_1", 65436, "1"},
       "shift+kp_end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.combo);
    emitted.clear();
    for (int round = 0; round < 3; ++round) {
      press(c.modifier);
      tracker.press(c.press);
      tracker.press(c.press);  // auto-repeat
      release(c.modifier);
      tracker.release(c.release);
    }
    EXPECT_EQ(emitted, std::vector<std::string>(3, c.combo));
  }
}

// Without a code the name is all there is: a release under another name
// leaves the key held (the hold ends with a release of the same name).
TEST_F(ComboTrackerTest, KeysWithoutCodeAreKnownByName) {
  press("shift_l");
  tracker.press(typed("!"));
  release("shift_l");
  tracker.release(typed("1"));
  press("shift_l");
  tracker.press(typed("!"));
  EXPECT_EQ(emitted, std::vector<std::string>{"shift+!"});
  tracker.release(typed("!"));
  tracker.press(typed("!"));
  EXPECT_EQ(emitted, (std::vector<std::string>{"shift+!", "shift+!"}));
  // A code and a name never stand for the same held key.
  tracker.press(code(49, "1"));
  tracker.press(typed("1"));
  EXPECT_EQ(emitted, (std::vector<std::string>{"shift+!", "shift+!", "shift+1", "shift+1"}));
}

}  // namespace
}  // namespace tivorn
