// Key names and key combinations: turning listener events into stable names,
// bringing combo texts into canonical form and making their German labels.
// Case mapping and character categories come from ICU so that every script
// is handled by Unicode's rules (full mappings: "ß" upper-cases to "SS").

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "hotkeys.h"

namespace tivorn {
namespace {

// The root locale keeps the mappings language-neutral (no Turkish dotless i
// just because the user's locale happens to be Turkish).
const icu::Locale& neutral_locale() { return icu::Locale::getRoot(); }

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  return to_utf8(u.toLower(neutral_locale()));
}

std::string upper(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  return to_utf8(u.toUpper(neutral_locale()));
}

// First code point in title case, the rest lower-cased. Titling the string
// as one word keeps the context that lower-casing needs (a final sigma), and
// without break adjustment the first code point is titled even when it is
// not a letter ("1ABC" gives "1abc", not "1Abc").
std::string capitalize(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  u.toTitle(nullptr, neutral_locale(), U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT);
  return to_utf8(u);
}

// Decodes UTF-8; false for ill-formed text.
bool decode(std::string_view text, std::u32string& out) {
  out.clear();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
    out.push_back(static_cast<char32_t>(c));
  }
  return true;
}

std::size_t code_points(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  return static_cast<std::size_t>(u.countChar32());
}

// Printable in the sense of the character database: nothing from the Other
// or Separator categories, except that the plain space counts as printable.
// Ill-formed UTF-8 is not printable, so it never becomes a key name.
bool printable(std::string_view text) {
  std::u32string chars;
  if (!decode(text, chars)) return false;
  for (char32_t c : chars) {
    if (c == U' ') continue;
    switch (u_charType(static_cast<UChar32>(c))) {
      case U_CONTROL_CHAR:
      case U_FORMAT_CHAR:
      case U_SURROGATE:
      case U_PRIVATE_USE_CHAR:
      case U_UNASSIGNED:
      case U_SPACE_SEPARATOR:
      case U_LINE_SEPARATOR:
      case U_PARAGRAPH_SEPARATOR:
        return false;
      default:
        break;
    }
  }
  return true;
}

// Removes Unicode white space from both ends; ill-formed bytes are kept as
// they are (they are not white space).
std::string_view trim(std::string_view text) {
  auto is_space_at = [&](int32_t start, int32_t& next) {
    UChar32 c;
    next = start;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), next, static_cast<int32_t>(text.size()), c);
    return c >= 0 && u_isUWhiteSpace(c);
  };
  int32_t begin = 0;
  int32_t next = 0;
  const auto size = static_cast<int32_t>(text.size());
  while (begin < size && is_space_at(begin, next)) begin = next;
  int32_t end = size;
  while (end > begin) {
    int32_t start = end;
    UChar32 c;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), begin, start, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = start;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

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
  if (key.name && !key.name->empty()) return lower(*key.name);
  const bool has_printable_char = key.char_ && !key.char_->empty() && printable(*key.char_);
  // A letter or digit key keeps its name while Ctrl turns its character into
  // a control character (or the platform reports no character at all).
  if (key.vk && !has_printable_char &&
      ((*key.vk >= 'A' && *key.vk <= 'Z') || (*key.vk >= '0' && *key.vk <= '9'))) {
    char letter = static_cast<char>(*key.vk);
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    return std::string(1, letter);
  }
  if (has_printable_char) return lower(*key.char_);
  if (key.vk) return "vk" + std::to_string(*key.vk);
  return std::nullopt;
}

std::string normalize_combo(std::string_view combo) {
  std::vector<std::string> parts;
  for (std::string_view raw : split_plus(combo)) {
    std::string part = lower(trim(raw));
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
    } else if (code_points(part) <= 3) {
      shown.push_back(upper(part));
    } else {
      shown.push_back(capitalize(part));
    }
  }
  return join(shown, " + ");
}

namespace detail {

ComboTracker::ComboTracker(std::function<void(const std::string&)> emit) : emit(std::move(emit)) {}

void ComboTracker::press(const KeyEvent& key) {
  const std::optional<std::string> name = key_name(key);
  if (!name) return;
  if (const auto modifier = modifier_alias(*name)) {
    mods.insert(*modifier);
    return;
  }
  // The operating system repeats the key-down of a held key; only the first
  // one is a new combo.
  if (!down.insert(*name).second) return;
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
  down.erase(*name);
}

}  // namespace detail
}  // namespace tivorn
