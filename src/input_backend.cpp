#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "engine.h"

namespace tivorn {

namespace {

// One code point of a UTF-8 text with the bytes it came from; a byte that
// does not start a valid sequence stands alone and is no character.
struct Piece {
  std::optional<char32_t> code_point;
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::vector<Piece> split_utf8(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t cp = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
      length = 1, cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, cp = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, cp = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, cp = lead & 0x07, smallest = 0x10000;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    valid = valid && cp >= smallest && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!valid) length = 1;
    pieces.push_back({valid ? std::optional<char32_t>(cp) : std::nullopt, i, i + length});
    i += length;
  }
  return pieces;
}

// White space in the Unicode sense (the characters a user's editor or a
// pasted text may leave around a key name).
bool is_space(const Piece& piece) {
  if (!piece.code_point) return false;
  const char32_t c = *piece.code_point;
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// A key name with white space removed at both ends, and its one character
// when that is all it holds.
struct TrimmedName {
  std::string text;
  std::optional<char32_t> single;
};

TrimmedName trim_name(std::string_view name) {
  auto pieces = split_utf8(name);
  std::size_t first = 0, last = pieces.size();
  while (first < last && is_space(pieces[first])) ++first;
  while (last > first && is_space(pieces[last - 1])) --last;
  TrimmedName out;
  if (first == last) return out;
  out.text = std::string(name.substr(pieces[first].begin, pieces[last - 1].end - pieces[first].begin));
  if (last - first == 1) out.single = pieces[first].code_point;
  return out;
}

std::string lower_case(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

int to_pixel(double coordinate) {
  if (std::isnan(coordinate)) throw input::Error("Die Zeigerposition ist unbekannt.");
  const double whole = std::trunc(coordinate);
  if (whole <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (whole >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(whole);
}

}  // namespace

SystemInputBackend::SystemInputBackend() : SystemInputBackend(input::system_facility()) {}

SystemInputBackend::SystemInputBackend(std::shared_ptr<input::Facility> facility)
    : facility_(std::move(facility)),
      _buttons{{"left", input::Button::left},
               {"right", input::Button::right},
               {"middle", input::Button::middle}} {
  if (!facility_) throw input::Error("Keine Eingabe-Schnittstelle vorhanden.");
}

Point SystemInputBackend::position() {
  const auto [x, y] = facility_->pointer_position();
  return {to_pixel(x), to_pixel(y)};
}

void SystemInputBackend::move(int x, int y) { facility_->move_pointer(x, y); }

input::Button SystemInputBackend::button_for(const std::string& name) const {
  auto it = _buttons.find(name);
  if (it == _buttons.end()) throw input::Error("'" + name + "'");
  return it->second;
}

void SystemInputBackend::press(const std::string& button) {
  facility_->press_button(button_for(button));
}

void SystemInputBackend::release(const std::string& button) {
  facility_->release_button(button_for(button));
}

void SystemInputBackend::scroll(int dx, int dy) { facility_->scroll(dx, dy); }

input::Key SystemInputBackend::_key(const std::string& name) const {
  const TrimmedName trimmed = trim_name(name);
  if (trimmed.single) return input::Key::of_char(*trimmed.single);
  if (!trimmed.text.empty()) {
    std::string lower = lower_case(trimmed.text);
    if (facility_->has_named_key(lower)) return input::Key::named(std::move(lower));
  }
  throw input::Error("Unbekannte Taste: '" + trimmed.text + "'");
}

void SystemInputBackend::key_down(const std::string& key) { facility_->press_key(_key(key)); }

void SystemInputBackend::key_up(const std::string& key) { facility_->release_key(_key(key)); }

bool key_is_valid(std::string_view name, const input::Facility* facility) {
  const TrimmedName trimmed = trim_name(name);
  if (trimmed.single) return true;
  if (trimmed.text.empty()) return false;
  if (facility == nullptr) return true;
  return facility->has_named_key(lower_case(trimmed.text));
}

bool key_is_valid(std::string_view name) {
  std::shared_ptr<input::Facility> facility;
  try {
    facility = input::system_facility();
  } catch (const input::Error&) {
    // Without a facility every non-empty name passes; the run reports it.
  }
  return key_is_valid(name, facility.get());
}

}  // namespace tivorn
