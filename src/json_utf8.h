// UTF-8 decoding shared by the JSON reader and writers. Strict: overlong
// forms, encoded surrogates and code points beyond U+10FFFF are invalid.
#pragma once

#include <cstddef>
#include <string_view>

namespace tivorn::json::detail {

inline constexpr char32_t INVALID_CODE_POINT = 0xFFFFFFFF;

// Decodes the code point starting at text[pos] and advances pos past it.
// An invalid sequence yields INVALID_CODE_POINT and advances by one byte.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Offset of the first byte that does not belong to valid UTF-8, or npos.
std::size_t first_invalid_utf8(std::string_view text);

}  // namespace tivorn::json::detail
