#include "unicode.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "unicode_backend.h"

namespace tivorn::unicode {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

const detail::Mappings* best_available() {
  if (const detail::Mappings* icu = detail::icu()) return icu;
  if (const detail::Mappings* system = detail::system()) return system;
  throw std::runtime_error("Keine Unicode-Tabellen (weder ICU noch System)");
}

std::atomic<const detail::Mappings*> chosen{nullptr};

const detail::Mappings& mappings() {
  const detail::Mappings* in_use = chosen.load(std::memory_order_acquire);
  if (!in_use) {
    const detail::Mappings* best = best_available();
    // Two first callers find the same answer; either store wins.
    chosen.compare_exchange_strong(in_use, best, std::memory_order_acq_rel);
    in_use = chosen.load(std::memory_order_acquire);
  }
  return *in_use;
}

// The code point at text[pos], advancing past it; a maximal ill-formed
// subsequence (a lead byte with the continuation bytes that still fit it)
// becomes one U+FFFD, as in ICU and the WHATWG decoder.
char32_t next_or_replacement(std::string_view text, std::size_t& pos);

void append_utf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) append_utf16(out, next_or_replacement(text, pos));
  return out;
}

std::u16string utf16_of(char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {};
  std::u16string out;
  append_utf16(out, cp);
  return out;
}

std::string code_point_text(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string encode(char32_t cp) {
  std::string out;
  append(out, cp);
  return out;
}

char32_t next(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length;
  char32_t cp;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return INVALID;
  }
  if (text.size() - pos < length) {
    ++pos;
    return INVALID;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return INVALID;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return INVALID;
  }
  pos += length;
  return cp;
}

std::size_t first_invalid(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    if (next(text, pos) == INVALID) return start;
  }
  return std::string_view::npos;
}

std::optional<char32_t> single_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t pos = 0;
  const char32_t cp = next(text, pos);
  if (cp == INVALID || pos != text.size()) return std::nullopt;
  return cp;
}

namespace {

char32_t next_or_replacement(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  const char32_t cp = next(text, pos);
  if (cp != INVALID) return cp;
  const auto lead = static_cast<unsigned char>(text[start]);
  std::size_t needed = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  }
  pos = start + 1;
  for (std::size_t i = 0; i < needed && pos < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < low || c > high) break;
    ++pos;
    low = 0x80;
    high = 0xBF;
  }
  return REPLACEMENT;
}

}  // namespace

std::string to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = REPLACEMENT;
    }
    append(out, cp);
  }
  return out;
}

Backend backend() {
  return &mappings() == detail::icu() ? Backend::icu : Backend::system;
}

bool use_backend(Backend wanted) {
  const detail::Mappings* m = wanted == Backend::icu ? detail::icu() : detail::system();
  if (!m) return false;
  chosen.store(m, std::memory_order_release);
  return true;
}

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) next_or_replacement(text, pos);
  return count;
}

std::string lower(std::string_view text) { return to_utf8(mappings().lower(to_utf16(text))); }

std::string upper(std::string_view text) { return to_utf8(mappings().upper(to_utf16(text))); }

std::string title(std::string_view text) {
  // The first code point titled, then the rest as the whole text lowers:
  // lowering the whole keeps the context (a final sigma), and since the
  // first code point has nothing before it, its own lowering is the start
  // of that.
  const std::u16string whole = to_utf16(text);
  if (whole.empty()) return {};
  const std::size_t first_units =
      (whole[0] >= 0xD800 && whole[0] <= 0xDBFF && whole.size() > 1) ? 2 : 1;
  const std::u16string_view first = std::u16string_view(whole).substr(0, first_units);
  const detail::Mappings& m = mappings();
  std::u16string lowered = m.lower(whole);
  const std::u16string first_lowered = m.lower(first);
  std::u16string rest = lowered.compare(0, first_lowered.size(), first_lowered) == 0
                            ? lowered.substr(first_lowered.size())
                            : m.lower(std::u16string_view(whole).substr(first_units));
  return to_utf8(m.title(first) + rest);
}

bool is_white_space(char32_t cp) {
  return (cp >= 0x1C && cp <= 0x1F) || mappings().is_white_space(cp);
}

std::string_view trim(std::string_view text) {
  // One pass forwards: begin is the first code point that is not white
  // space, end the end of the last one.
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = next(text, pos);
    if (cp != INVALID && is_white_space(cp)) continue;
    if (begin == text.size()) begin = start;
    end = pos;
  }
  if (begin >= end) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

bool is_printable(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = next(text, pos);
    if (cp == INVALID) return false;
    if (cp == U' ') continue;
    if (!mappings().is_printable(cp)) return false;
  }
  return true;
}

}  // namespace tivorn::unicode
