// Text at the Windows API: UTF-16 code units in, UTF-8 out, and the
// code-point notation used in messages. Kept apart from the shared Unicode
// module so that the facility needs nothing but the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace tivorn::input::win32 {

// UTF-8 of UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string utf8_of(std::u16string_view units);

// The UTF-16 code units of a code point (one, or a surrogate pair beyond the
// Basic Multilingual Plane). Empty for surrogates and values past U+10FFFF.
std::u16string utf16_of(char32_t code_point);

// "U+20AC" and the like, for messages about one character.
std::string code_point_text(char32_t code_point);

}  // namespace tivorn::input::win32
