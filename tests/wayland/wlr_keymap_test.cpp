// The wlroots back end's own keymap, compiled by libxkbcommon as the
// compositor and every client compile it: each keysym on a keycode of its
// own at the first level, spare keycodes handed out again without touching
// held keys, and the modifier state that the back end sends itself.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <set>
#include <vector>

#include "input/facility.h"
#include "input/wlroots/wlr_keymap.h"

namespace tivorn::input::wlr {
namespace {

const std::vector<std::uint32_t> FIXED = {XKB_KEY_Shift_L, XKB_KEY_Control_L, XKB_KEY_Alt_L,
                                          XKB_KEY_ISO_Level3_Shift, XKB_KEY_Super_L,
                                          XKB_KEY_Caps_Lock, XKB_KEY_F6, XKB_KEY_a, XKB_KEY_A};

auto nothing_held = [](std::uint32_t) { return false; };

TEST(WlrKeymap, EveryKeysymTypesItselfWithoutModifiers) {
  KeySlots slots(FIXED);
  const std::uint32_t extra[] = {XKB_KEY_adiaeresis, 0x010020AC /* € */, 0x0101F600 /* 😀 */};
  for (std::uint32_t keysym : extra) slots.place(keysym, nothing_held);
  // What the compositor gets is the flattened text; compile that again.
  Keymap compiled(Keymap(slots.source()).text());
  for (std::uint32_t keysym : FIXED) {
    const auto keycode = slots.keycode_of(keysym);
    ASSERT_TRUE(keycode);
    EXPECT_LE(*keycode, LAST_KEYCODE);
    EXPECT_EQ(compiled.keysym(*keycode), keysym);
  }
  for (std::uint32_t keysym : extra) EXPECT_EQ(compiled.keysym(*slots.keycode_of(keysym)), keysym);
}

TEST(WlrKeymap, ModifierKeysSetTheirModifiersAndLockKeysLock) {
  KeySlots slots(FIXED);
  Keymap map(Keymap(slots.source()).text());
  struct Case {
    std::uint32_t keysym;
    const char* modifier;
  };
  for (const Case& c : {Case{XKB_KEY_Shift_L, XKB_MOD_NAME_SHIFT}, Case{XKB_KEY_Control_L, XKB_MOD_NAME_CTRL},
                        Case{XKB_KEY_Alt_L, XKB_MOD_NAME_ALT}, Case{XKB_KEY_Super_L, XKB_MOD_NAME_LOGO},
                        Case{XKB_KEY_ISO_Level3_Shift, "Mod5"}}) {
    const std::uint32_t keycode = *slots.keycode_of(c.keysym);
    EXPECT_EQ(map.update(keycode, true).depressed, map.mask(c.modifier)) << c.modifier;
    EXPECT_NE(map.mask(c.modifier), 0u) << c.modifier;
    EXPECT_EQ(map.update(keycode, false), Keymap::Modifiers{}) << c.modifier;
  }
  const std::uint32_t caps = *slots.keycode_of(XKB_KEY_Caps_Lock);
  map.update(caps, true);
  EXPECT_EQ(map.update(caps, false).locked, map.mask(XKB_MOD_NAME_CAPS));
}

TEST(WlrKeymap, SpareKeycodesAreHandedOutAgainButNeverWhileHeld) {
  KeySlots slots(FIXED);
  // Fill every spare keycode; the first one stays held.
  std::vector<std::uint32_t> keycodes;
  std::uint32_t keysym = 0x01000400;  // Cyrillic and onwards
  while (true) {
    const auto placed = slots.place(keysym, nothing_held);
    EXPECT_TRUE(placed.keymap_changed);
    if (!keycodes.empty() && placed.keycode == keycodes.front()) break;  // wrapped around
    keycodes.push_back(placed.keycode);
    ++keysym;
  }
  EXPECT_EQ(keycodes.size(), LAST_KEYCODE - FIRST_KEYCODE + 1 - FIXED.size());
  // Known keysyms keep their keycode and need no new keymap.
  EXPECT_FALSE(slots.place(XKB_KEY_a, nothing_held).keymap_changed);

  // The oldest keysym now sits on the second keycode handed out. Held, it
  // keeps its keysym, and the next oldest makes room.
  const std::uint32_t oldest = keycodes[1];
  const auto next = slots.place(keysym + 1, [&](std::uint32_t keycode) { return keycode == oldest; });
  EXPECT_EQ(next.keycode, keycodes[2]);
  EXPECT_EQ(slots.keycode_of(0x01000401), oldest);

  // With every spare keycode held there is no room: a clear failure.
  EXPECT_THROW(slots.place(keysym + 2, [](std::uint32_t) { return true; }), input::Error);
}

}  // namespace
}  // namespace tivorn::input::wlr
