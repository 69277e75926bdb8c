// UTF-8 and UTF-16 encoding, decoding and the "U+20AC" form of a code
// point: plain arithmetic without any Unicode tables, so that code which
// needs no more (the input facilities' messages, the kernel-side uinput
// files) does not pull in the case mappings of unicode.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tivorn::unicode {

// What next() gives for bytes that do not form a code point.
inline constexpr char32_t INVALID = 0xFFFFFFFF;

// Appends the UTF-8 form of a code point (U+0000 to U+10FFFF).
void append(std::string& out, char32_t code_point);
std::string encode(char32_t code_point);

// UTF-16 for the APIs of Windows and the Mac. Ill-formed UTF-8 and unpaired
// surrogates come out as U+FFFD (a maximal ill-formed subsequence as one).
std::u16string to_utf16(std::string_view text);
std::string to_utf8(std::u16string_view text);
// The code units of one code point; empty for surrogates and values past
// U+10FFFF, which UTF-16 cannot carry.
std::u16string utf16_of(char32_t code_point);

// "U+20AC" and the like, for messages about one character.
std::string code_point_text(char32_t code_point);

// Decodes the code point starting at text[pos] and advances pos past it. An
// invalid sequence yields INVALID and advances by one byte only, so the
// bytes after it are looked at again.
char32_t next(std::string_view text, std::size_t& pos);

// The code point at text[pos], advancing past it; a maximal ill-formed
// subsequence (a lead byte with the continuation bytes that still fit it)
// becomes one U+FFFD, as in ICU and the WHATWG decoder.
char32_t next_or_replacement(std::string_view text, std::size_t& pos);

// Offset of the first byte that does not belong to valid UTF-8, or npos.
std::size_t first_invalid(std::string_view text);

// The code point when the text is exactly one valid code point.
std::optional<char32_t> single_code_point(std::string_view text);

}  // namespace tivorn::unicode
