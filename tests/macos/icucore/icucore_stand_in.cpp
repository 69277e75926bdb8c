// A stand-in for macOS's /usr/lib/libicucore.A.dylib: the ICU C functions
// that the Mac build looks up, exported under their plain names as Apple's
// library has them, each forwarding to this system's ICU (whose header
// renames the functions per version). Built with
// TIVORN_ICUCORE_WITHOUT_WHITE_SPACE it lacks u_isUWhiteSpace.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdint>

#define EXPORTED extern "C" __attribute__((visibility("default")))

EXPORTED std::int32_t plain_to_upper(UChar* dest, std::int32_t capacity, const UChar* src,
                                     std::int32_t length, const char* locale,
                                     UErrorCode* error) __asm__("u_strToUpper");
EXPORTED std::int32_t plain_to_lower(UChar* dest, std::int32_t capacity, const UChar* src,
                                     std::int32_t length, const char* locale,
                                     UErrorCode* error) __asm__("u_strToLower");
EXPORTED std::int32_t plain_to_title(UChar* dest, std::int32_t capacity, const UChar* src,
                                     std::int32_t length, UBreakIterator* iterator,
                                     const char* locale, UErrorCode* error) __asm__("u_strToTitle");
EXPORTED std::int8_t plain_char_type(UChar32 cp) __asm__("u_charType");

std::int32_t plain_to_upper(UChar* dest, std::int32_t capacity, const UChar* src,
                            std::int32_t length, const char* locale, UErrorCode* error) {
  return u_strToUpper(dest, capacity, src, length, locale, error);
}
std::int32_t plain_to_lower(UChar* dest, std::int32_t capacity, const UChar* src,
                            std::int32_t length, const char* locale, UErrorCode* error) {
  return u_strToLower(dest, capacity, src, length, locale, error);
}
std::int32_t plain_to_title(UChar* dest, std::int32_t capacity, const UChar* src,
                            std::int32_t length, UBreakIterator* iterator, const char* locale,
                            UErrorCode* error) {
  return u_strToTitle(dest, capacity, src, length, iterator, locale, error);
}
std::int8_t plain_char_type(UChar32 cp) { return u_charType(cp); }

#ifndef TIVORN_ICUCORE_WITHOUT_WHITE_SPACE
EXPORTED UBool plain_is_white_space(UChar32 cp) __asm__("u_isUWhiteSpace");
UBool plain_is_white_space(UChar32 cp) { return u_isUWhiteSpace(cp); }
#endif
