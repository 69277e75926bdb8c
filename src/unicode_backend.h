// The part of the unicode module that differs by system: full case mappings
// and two character properties, over UTF-16. ICU serves wherever it exists
// (linked on Linux, the system's icu.dll on Windows 10 1903 and later, the
// system's libicucore on macOS); the
// system's own mappings stand in where it does not (older Windows, Wine).
// The shared code in unicode.cpp does UTF-8, trimming and title case on top.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tivorn::unicode::detail {

class Mappings {
 public:
  virtual ~Mappings() = default;
  // Full mappings in the root locale; the text holds no lone surrogates.
  virtual std::u16string upper(std::u16string_view text) const = 0;
  virtual std::u16string lower(std::u16string_view text) const = 0;
  // Title case of a text that holds exactly one code point.
  virtual std::u16string title(std::u16string_view one) const = 0;
  // Unicode's White_Space property.
  virtual bool is_white_space(char32_t code_point) const = 0;
  // False for controls, format, surrogate, private-use, unassigned and
  // separator characters (the plain space included: the caller decides).
  virtual bool is_printable(char32_t code_point) const = 0;
};

// The ICU C functions the module uses, with ICU's types spelled out so that
// no ICU header is needed where ICU is loaded at run time: UChar is
// char16_t, UChar32 int32_t, UErrorCode an int-sized enum, UBool one byte.
struct IcuFunctions {
  using Map = std::int32_t (*)(char16_t* dest, std::int32_t capacity, const char16_t* src,
                               std::int32_t length, const char* locale, int* error);
  using Title = std::int32_t (*)(char16_t* dest, std::int32_t capacity, const char16_t* src,
                                 std::int32_t length, void* break_iterator, const char* locale,
                                 int* error);
  using CharType = std::int8_t (*)(std::int32_t code_point);
  using Property = std::int8_t (*)(std::int32_t code_point);

  Map to_upper = nullptr;          // u_strToUpper
  Map to_lower = nullptr;          // u_strToLower
  Title to_title = nullptr;        // u_strToTitle
  CharType char_type = nullptr;    // u_charType
  Property is_white_space = nullptr;  // u_isUWhiteSpace
};

// Mappings over a table of ICU functions. All are needed but
// is_white_space: without it a fixed table of the White_Space property
// (stable since Unicode 6.3) stands in.
std::unique_ptr<Mappings> icu_mappings(const IcuFunctions& functions);

// Mappings over the functions of an ICU loaded at run time, under their
// plain names (the system's icu.dll, the Mac's libicucore); lookup gives a
// function's address by name, or nullptr. Nothing when a needed function
// is missing.
std::unique_ptr<Mappings> icu_mappings_by_name(const std::function<void*(const char*)>& lookup);

// Defined once per system (src/platform/<system>/<system>_unicode.cpp): ICU's
// mappings, or nullptr where ICU is missing; the system's own, or nullptr
// where only ICU serves. Both live as long as the program.
const Mappings* icu();
const Mappings* system();

}  // namespace tivorn::unicode::detail
