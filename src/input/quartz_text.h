// Text at the Mac API: UTF-16 code units in and out, and the code-point
// notation used in messages.
#pragma once

#include <string>
#include <string_view>

namespace tivorn::input::quartz {

// UTF-8 of UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string utf8_of(std::u16string_view units);

// The UTF-16 code units of a code point; empty for surrogates and values
// past U+10FFFF.
std::u16string utf16_of(char32_t code_point);

// "U+20AC" and the like.
std::string code_point_text(char32_t code_point);

}  // namespace tivorn::input::quartz
