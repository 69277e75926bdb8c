// Characters found in real xkb keymaps (compiled from the system's xkb data,
// as the compositor compiles the user's layout).
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <string>

#include "input/facility.h"
#include "input/uinput/uinput_xkb.h"

namespace tivorn::input::uinput {
namespace {

XkbCharacterKeys keys_for(const std::string& layout, xkb_layout_index_t active = 0) {
  return XkbCharacterKeys([layout] { return XkbCharacterKeys::keymap_from_names(layout); },
                          [active](xkb_keymap*) { return active; });
}

TEST(UinputXkb, CharactersOfTheGermanLayout) {
  auto keys = keys_for("de");
  struct Case {
    char32_t c;
    std::optional<Stroke> expected;
  };
  // The level-3 shift is whichever key the keymap gives that modifier
  // first; the test asks the keymap for it the same way.
  const auto level3 = keys.find(U'@')->modifiers;
  ASSERT_EQ(level3.size(), 1u);
  const Case cases[] = {
      {U'a', Stroke{KEY_A, {}}},
      {U'A', Stroke{KEY_A, {KEY_LEFTSHIFT}}},
      {U'z', Stroke{KEY_Y, {}}},  // QWERTZ
      {U'y', Stroke{KEY_Z, {}}},
      {U'ä', Stroke{KEY_APOSTROPHE, {}}},
      {U'Ö', Stroke{KEY_SEMICOLON, {KEY_LEFTSHIFT}}},
      {U'ß', Stroke{KEY_MINUS, {}}},
      {U'1', Stroke{KEY_1, {}}},
      {U'!', Stroke{KEY_1, {KEY_LEFTSHIFT}}},
      {U' ', Stroke{KEY_SPACE, {}}},
      {U'@', Stroke{KEY_Q, level3}},
      {U'€', Stroke{KEY_E, level3}},
      {U'|', Stroke{KEY_102ND, level3}},
      {U'\u2603', std::nullopt},  // a snowman: on no key
  };
  for (const auto& c : cases)
    EXPECT_EQ(keys.find(c.c), c.expected) << "U+" << std::hex << static_cast<unsigned>(c.c);
}

TEST(UinputXkb, TheActiveLayoutDecides) {
  auto us = keys_for("us,de", 0);
  auto de = keys_for("us,de", 1);
  EXPECT_EQ(us.find(U'z'), (Stroke{KEY_Z, {}}));
  EXPECT_EQ(de.find(U'z'), (Stroke{KEY_Y, {}}));
  EXPECT_EQ(us.find(U'@'), (Stroke{KEY_2, {KEY_LEFTSHIFT}}));
  EXPECT_EQ(us.find(U'ä'), std::nullopt);
  EXPECT_EQ(de.find(U'ä'), (Stroke{KEY_APOSTROPHE, {}}));
}

// A character the keymap lacks makes the facility read the keymap again:
// the user may have switched layouts since.
TEST(UinputXkb, AMissingCharacterReloadsTheKeymap) {
  int loads = 0;
  XkbCharacterKeys keys([&] { return XkbCharacterKeys::keymap_from_names(++loads == 1 ? "us" : "de"); },
                        nullptr);
  EXPECT_EQ(keys.find(U'a'), (Stroke{KEY_A, {}}));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(keys.find(U'ü'), (Stroke{KEY_LEFTBRACE, {}}));
  EXPECT_EQ(loads, 2);
}

TEST(UinputXkb, NoKeymapFailsInGerman) {
  try {
    XkbCharacterKeys keys([] { return static_cast<xkb_keymap*>(nullptr); }, nullptr);
    FAIL() << "made without a keymap";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Die Tastaturbelegung lässt sich nicht lesen.");
  }
}

}  // namespace
}  // namespace tivorn::input::uinput
