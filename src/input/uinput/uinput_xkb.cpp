#include "input/uinput/uinput_xkb.h"

#include <bit>

#include "input/facility.h"
#include "input/uinput/uinput_keys.h"

namespace tivorn::input::uinput {

namespace {

// xkb key codes are evdev codes plus 8.
constexpr xkb_keycode_t EVDEV_OFFSET = 8;

struct Context {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  ~Context() { xkb_context_unref(context); }
};

}  // namespace

xkb_keymap* XkbCharacterKeys::keymap_from_names(const std::string& layout, const std::string& variant) {
  Context ctx;
  if (!ctx.context) return nullptr;
  xkb_rule_names names{};
  names.layout = layout.empty() ? nullptr : layout.c_str();
  names.variant = variant.empty() ? nullptr : variant.c_str();
  return xkb_keymap_new_from_names(ctx.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

XkbCharacterKeys::XkbCharacterKeys(Loader load, ActiveLayout active)
    : load_(std::move(load)), active_(std::move(active)) {
  xkb_keymap* keymap = load_ ? load_() : nullptr;
  if (!keymap) throw Error("Die Tastaturbelegung lässt sich nicht lesen.");
  adopt(keymap);
}

XkbCharacterKeys::~XkbCharacterKeys() { xkb_keymap_unref(keymap_); }

// Finds the modifier keys by pressing each key in a fresh state and looking
// at which modifiers it sets: that also covers layouts that put the level-3
// shift somewhere else than on the right Alt key.
void XkbCharacterKeys::adopt(xkb_keymap* keymap) {
  xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  modifier_keys_ = {};
  const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_);
  const xkb_keycode_t max = xkb_keymap_max_keycode(keymap_);
  for (xkb_keycode_t kc = min; kc <= max; ++kc) {
    if (kc < EVDEV_OFFSET + FIRST_KEYBOARD_CODE || kc > EVDEV_OFFSET + LAST_KEYBOARD_CODE) continue;
    xkb_state* state = xkb_state_new(keymap_);
    if (!state) continue;
    xkb_state_update_key(state, kc, XKB_KEY_DOWN);
    const xkb_mod_mask_t mods = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED);
    xkb_state_unref(state);
    if (std::popcount(mods) != 1) continue;
    const int index = std::countr_zero(mods);
    if (index < static_cast<int>(modifier_keys_.size()) && !modifier_keys_[index])
      modifier_keys_[index] = static_cast<std::uint16_t>(kc - EVDEV_OFFSET);
  }
}

std::optional<Stroke> XkbCharacterKeys::find(char32_t character) {
  const xkb_layout_index_t layout = active_ ? active_(keymap_) : 0;
  // A group beyond the keymap's layouts means layouts were added since.
  if (layout < xkb_keymap_num_layouts(keymap_))
    if (auto stroke = search(character, layout)) return stroke;
  if (!load_) return std::nullopt;
  if (xkb_keymap* fresh = load_()) {
    adopt(fresh);
    return search(character, active_ ? active_(keymap_) : 0);
  }
  return std::nullopt;
}

// The key with the fewest modifiers wins, and among those the lowest key
// code (the main block comes before the keypad). Levels that need Caps Lock
// are skipped: pressing it would leave the lock on.
std::optional<Stroke> XkbCharacterKeys::search(char32_t character, xkb_layout_index_t layout) const {
  const xkb_mod_index_t lock = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_CAPS);
  std::optional<Stroke> best;
  int best_count = 0;
  const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_);
  const xkb_keycode_t max = xkb_keymap_max_keycode(keymap_);
  for (xkb_keycode_t kc = min; kc <= max; ++kc) {
    if (kc < EVDEV_OFFSET + FIRST_KEYBOARD_CODE || kc > EVDEV_OFFSET + LAST_KEYBOARD_CODE) continue;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, kc);
    if (layouts == 0) continue;
    const xkb_layout_index_t group = layout < layouts ? layout : layout % layouts;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_, kc, group);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap_, kc, group, level, &syms) != 1) continue;
      if (xkb_keysym_to_utf32(syms[0]) != static_cast<std::uint32_t>(character)) continue;
      xkb_mod_mask_t masks[16];
      const std::size_t n = xkb_keymap_key_get_mods_for_level(keymap_, kc, group, level, masks, 16);
      for (std::size_t i = 0; i < n; ++i) {
        const xkb_mod_mask_t mask = masks[i];
        if (lock != XKB_MOD_INVALID && (mask & (1u << lock))) continue;
        Stroke stroke{static_cast<std::uint16_t>(kc - EVDEV_OFFSET), {}};
        bool reachable = true;
        for (int bit = 0; bit < 32 && reachable; ++bit) {
          if (!(mask & (1u << bit))) continue;
          if (bit >= static_cast<int>(modifier_keys_.size()) || !modifier_keys_[bit])
            reachable = false;
          else
            stroke.modifiers.push_back(*modifier_keys_[bit]);
        }
        if (!reachable) continue;
        const int count = std::popcount(mask);
        if (!best || count < best_count) {
          best = std::move(stroke);
          best_count = count;
        }
      }
    }
  }
  return best;
}

}  // namespace tivorn::input::uinput
