// Key names and key combinations: turning listener events into stable names,
// bringing combo texts into canonical form and making their German labels.
// Case mapping and character categories follow Unicode's rules so that every
// script is handled alike (full mappings: "ß" upper-cases to "SS").

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "key_names.h"
#include "unicode.h"

namespace tivorn {
namespace {

std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
}

bool is_modifier(std::string_view name) {
  return std::find(MODIFIERS.begin(), MODIFIERS.end(), name) != MODIFIERS.end();
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> modifier_alias(std::string_view key_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> aliases{{
      {"ctrl_l", "ctrl"}, {"ctrl_r", "ctrl"}, {"ctrl", "ctrl"},
      {"alt_l", "alt"}, {"alt_r", "alt"}, {"alt_gr", "alt"}, {"alt", "alt"},
      {"shift_l", "shift"}, {"shift_r", "shift"}, {"shift", "shift"},
      {"cmd_l", "cmd"}, {"cmd_r", "cmd"}, {"cmd", "cmd"},
  }};
  for (const auto& [name, modifier] : aliases) {
    if (name == key_name) return std::string(modifier);
  }
  return std::nullopt;
}

std::optional<std::string> key_name(const KeyEvent& key) {
  if (key.name && !key.name->empty()) return unicode::lower(*key.name);
  const bool has_printable_char =
      key.char_ && !key.char_->empty() && unicode::is_printable(*key.char_);
  // A letter or digit key keeps its name while Ctrl turns its character into
  // a control character (or the platform reports no character at all).
  if (key.vk && !has_printable_char &&
      ((*key.vk >= 'A' && *key.vk <= 'Z') || (*key.vk >= '0' && *key.vk <= '9'))) {
    char letter = static_cast<char>(*key.vk);
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    return std::string(1, letter);
  }
  if (has_printable_char) return unicode::lower(*key.char_);
  if (key.vk) return "vk" + std::to_string(*key.vk);
  return std::nullopt;
}

std::string normalize_combo(std::string_view combo) {
  std::vector<std::string> parts;
  for (std::string_view raw : split_plus(combo)) {
    std::string part = unicode::lower(unicode::trim(raw));
    if (!part.empty()) parts.push_back(std::move(part));
  }
  std::vector<std::string> out;
  for (const std::string& modifier : MODIFIERS) {
    if (std::find(parts.begin(), parts.end(), modifier) != parts.end()) out.push_back(modifier);
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!is_modifier(*it)) {
      out.push_back(*it);
      break;
    }
  }
  return join(out, "+");
}

std::string pretty_combo(std::string_view combo) {
  if (combo.empty()) return "—";
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> labels{{
      {"ctrl", "Strg"}, {"alt", "Alt"}, {"shift", "Umschalt"},
      {"cmd", "Cmd"}, {"space", "Leertaste"}, {"esc", "Esc"},
  }};
  std::vector<std::string> shown;
  for (std::string_view part : split_plus(combo)) {
    auto label = std::find_if(labels.begin(), labels.end(),
                              [&](const auto& entry) { return entry.first == part; });
    if (label != labels.end()) {
      shown.emplace_back(label->second);
    } else if (unicode::length(part) <= 3) {
      shown.push_back(unicode::upper(part));
    } else {
      shown.push_back(unicode::title(part));
    }
  }
  return join(shown, " + ");
}

std::vector<std::string_view> combo_parts(std::string_view combo) {
  std::vector<std::string_view> parts = split_plus(combo);
  if (parts.size() >= 2 && parts.back().empty() && parts[parts.size() - 2].empty()) {
    parts.pop_back();
    parts.back() = "+";
  }
  return parts;
}

namespace detail {

ComboTracker::ComboTracker(std::function<void(const std::string&)> emit) : emit(std::move(emit)) {}

// A held key is known by its code wherever the listener gives one: its name
// follows the Shift/AltGr state of the moment, so Shift released before the
// 1 would name the release "1" after a press named "!", and the "!" would
// stay held for good, swallowing every later Shift+1 as auto-repeat.
ComboTracker::HeldKey ComboTracker::held_id(const KeyEvent& key, const std::string& name) {
  if (key.vk) return *key.vk;
  return name;
}

void ComboTracker::press(const KeyEvent& key) {
  const std::optional<std::string> name = key_name(key);
  if (!name) return;
  if (const auto modifier = modifier_alias(*name)) {
    mods.insert(*modifier);
    return;
  }
  // The operating system repeats the key-down of a held key; only the first
  // one is a new combo.
  if (!down.insert(held_id(key, *name)).second) return;
  std::vector<std::string> parts;
  for (const std::string& modifier : MODIFIERS) {
    if (mods.count(modifier)) parts.push_back(modifier);
  }
  parts.push_back(*name);
  if (emit) emit(join(parts, "+"));
}

void ComboTracker::release(const KeyEvent& key) {
  const std::optional<std::string> name = key_name(key);
  if (!name) return;
  // Left and right keys share one modifier: releasing either clears it, as
  // the combos cannot tell the two apart anyway.
  if (const auto modifier = modifier_alias(*name)) {
    mods.erase(*modifier);
    return;
  }
  down.erase(held_id(key, *name));
}

}  // namespace detail
}  // namespace tivorn
