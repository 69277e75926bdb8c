// Linux links ICU; the table points at its functions. ICU renames
// them per version (u_strToUpper_72), so the wrappers go through the header.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "unicode_backend.h"

namespace tivorn::unicode::detail {

namespace {

std::int32_t to_upper(char16_t* dest, std::int32_t capacity, const char16_t* src,
                      std::int32_t length, const char* locale, int* error) {
  UErrorCode status = static_cast<UErrorCode>(*error);
  const std::int32_t result = u_strToUpper(dest, capacity, src, length, locale, &status);
  *error = status;
  return result;
}

std::int32_t to_lower(char16_t* dest, std::int32_t capacity, const char16_t* src,
                      std::int32_t length, const char* locale, int* error) {
  UErrorCode status = static_cast<UErrorCode>(*error);
  const std::int32_t result = u_strToLower(dest, capacity, src, length, locale, &status);
  *error = status;
  return result;
}

std::int32_t to_title(char16_t* dest, std::int32_t capacity, const char16_t* src,
                      std::int32_t length, void* iterator, const char* locale, int* error) {
  UErrorCode status = static_cast<UErrorCode>(*error);
  const std::int32_t result = u_strToTitle(dest, capacity, src, length,
                                           static_cast<UBreakIterator*>(iterator), locale, &status);
  *error = status;
  return result;
}

std::int8_t char_type(std::int32_t cp) { return u_charType(cp); }
std::int8_t white_space(std::int32_t cp) { return u_isUWhiteSpace(cp) ? 1 : 0; }

}  // namespace

const Mappings* icu() {
  static const std::unique_ptr<Mappings> mappings =
      icu_mappings({to_upper, to_lower, to_title, char_type, white_space});
  return mappings.get();
}

// The C library's case mapping knows neither "ß" → "SS" nor context; with
// ICU always there, nothing else is offered.
const Mappings* system() { return nullptr; }

}  // namespace tivorn::unicode::detail
