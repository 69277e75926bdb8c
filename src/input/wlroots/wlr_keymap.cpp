#include "input/wlroots/wlr_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

#include "input/facility.h"

namespace tivorn::input::wlr {

namespace {

constexpr std::size_t SLOTS = LAST_KEYCODE - FIRST_KEYCODE + 1;

std::string keysym_name(std::uint32_t keysym) {
  char buffer[64];
  if (xkb_keysym_get_name(keysym, buffer, sizeof buffer) <= 0) {
    std::snprintf(buffer, sizeof buffer, "0x%08x", keysym);
  }
  return buffer;
}

// The modifier each modifier keysym sets; the compat rules included below
// give these keys their actions by this map.
const char* modifier_of(std::uint32_t keysym) {
  switch (keysym) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return "Shift";
    case XKB_KEY_Caps_Lock: return "Lock";
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return "Control";
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R: return "Mod1";
    case XKB_KEY_Num_Lock: return "Mod2";
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R: return "Mod4";
    case XKB_KEY_ISO_Level3_Shift:
    case XKB_KEY_Mode_switch: return "Mod5";
    default: return nullptr;
  }
}

}  // namespace

KeySlots::KeySlots(const std::vector<std::uint32_t>& fixed)
    : keysyms_(SLOTS, 0), last_use_(SLOTS, 0) {
  for (std::uint32_t keysym : fixed) {
    if (keysym == 0 || keycode_of(keysym) || fixed_count_ >= SLOTS) continue;
    keysyms_[fixed_count_++] = keysym;
  }
}

std::optional<std::uint32_t> KeySlots::keycode_of(std::uint32_t keysym) const {
  for (std::size_t i = 0; i < SLOTS; ++i)
    if (keysyms_[i] == keysym) return static_cast<std::uint32_t>(FIRST_KEYCODE + i);
  return std::nullopt;
}

KeySlots::Placed KeySlots::place(std::uint32_t keysym,
                                 const std::function<bool(std::uint32_t)>& held) {
  ++clock_;
  if (auto keycode = keycode_of(keysym)) {
    last_use_[*keycode - FIRST_KEYCODE] = clock_;
    return {*keycode, false};
  }
  // A free spare keycode, else the one used longest ago that is not held.
  std::optional<std::size_t> chosen;
  for (std::size_t i = fixed_count_; i < SLOTS; ++i) {
    if (keysyms_[i] == 0) {
      chosen = i;
      break;
    }
    if (held(static_cast<std::uint32_t>(FIRST_KEYCODE + i))) continue;
    if (!chosen || last_use_[i] < last_use_[*chosen]) chosen = i;
  }
  if (!chosen) throw Error("Zu viele verschiedene Zeichen gleichzeitig gedrückt.");
  keysyms_[*chosen] = keysym;
  last_use_[*chosen] = clock_;
  return {static_cast<std::uint32_t>(FIRST_KEYCODE + *chosen), true};
}

std::string KeySlots::source() const {
  std::string keycodes = "xkb_keycodes \"tivorn\" {\n  minimum = 8;\n  maximum = 255;\n";
  std::string symbols = "xkb_symbols \"tivorn\" {\n";
  std::string modifier_maps;
  for (std::size_t i = 0; i < SLOTS; ++i) {
    if (keysyms_[i] == 0) continue;
    const std::string code = std::to_string(FIRST_KEYCODE + i);
    keycodes += "  <K" + code + "> = " + code + ";\n";
    symbols += "  key <K" + code + "> { [ " + keysym_name(keysyms_[i]) + " ] };\n";
    if (const char* modifier = modifier_of(keysyms_[i]))
      modifier_maps += "  modifier_map " + std::string(modifier) + " { <K" + code + "> };\n";
  }
  return "xkb_keymap {\n" + keycodes + "};\n" +
         "xkb_types \"tivorn\" { include \"complete\" };\n"
         "xkb_compat \"tivorn\" { include \"complete\" };\n" +
         symbols + modifier_maps + "};\n};\n";
}

Keymap::Keymap(const std::string& source) {
  context_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!context_) throw Error("Die Tastaturbelegung lässt sich nicht anlegen (xkbcommon).");
  keymap_ = xkb_keymap_new_from_string(context_, source.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                       XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap_) state_ = xkb_state_new(keymap_);
  if (!state_) {
    if (keymap_) xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
    throw Error("Die Tastaturbelegung lässt sich nicht anlegen (xkbcommon).");
  }
}

Keymap::~Keymap() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::string Keymap::text() const {
  char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) throw Error("Die Tastaturbelegung lässt sich nicht anlegen (xkbcommon).");
  std::string result(text);
  std::free(text);
  return result;
}

std::uint32_t Keymap::keysym(std::uint32_t keycode) const {
  return xkb_state_key_get_one_sym(state_, keycode);
}

Keymap::Modifiers Keymap::update(std::uint32_t keycode, bool down) {
  xkb_state_update_key(state_, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
  return modifiers();
}

Keymap::Modifiers Keymap::modifiers() const {
  return {xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
          xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)};
}

std::uint32_t Keymap::mask(const char* name) const {
  const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, name);
  return index == XKB_MOD_INVALID ? 0 : (1u << index);
}

}  // namespace tivorn::input::wlr
