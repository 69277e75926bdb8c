// The shared UTF-8 and Unicode helpers, where their callers' tests do not
// already reach: encoding boundaries, resynchronisation after bad bytes,
// trimming rules and locale independence.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <unicode/locid.h>

#include "unicode.h"

namespace tivorn {
namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(Unicode, EncodesAndDecodesAtEveryLengthBoundary) {
  const struct {
    char32_t code_point;
    std::string bytes;
  } cases[] = {
      {0x00, std::string(1, '\0')}, {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},          {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code_point));
    EXPECT_EQ(unicode::encode(c.code_point), c.bytes);
    std::size_t pos = 0;
    EXPECT_EQ(unicode::next(c.bytes, pos), c.code_point);
    EXPECT_EQ(pos, c.bytes.size());
    EXPECT_EQ(unicode::single_code_point(c.bytes), c.code_point);
  }
}

TEST(Unicode, FindsTheFirstByteThatIsNotUtf8) {
  const struct {
    std::string text;
    std::size_t bad;
  } cases[] = {
      {"", npos},
      {"a\xC3\xA4z", npos},
      {"a\xC3", 1},                // cut short at the end
      {"\xC3\xA4\x80", 2},         // stray continuation byte
      {"ab\xE2\x28\xA1", 2},       // lead without its continuation
      {"\xE0\x9F\xBF", 0},         // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", 0},     // overlong four-byte form
      {"x\xED\xBF\xBF", 1},        // encoded low surrogate
      {"\xF5\x80\x80\x80", 0},     // lead beyond U+10FFFF
      {"\xC1\xBF", 0},             // lead that can only be overlong
  };
  for (const auto& c : cases) EXPECT_EQ(unicode::first_invalid(c.text), c.bad) << c.text;
}

TEST(Unicode, BadLeadSkipsOneByteSoTheNextCharacterSurvives) {
  const std::string text = "\xE2\xC3\xA4";  // a cut-off lead, then "ä"
  std::size_t pos = 0;
  EXPECT_EQ(unicode::next(text, pos), unicode::INVALID);
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(unicode::next(text, pos), U'\u00E4');
  EXPECT_EQ(pos, 3u);
}

TEST(Unicode, SingleCodePointNeedsExactlyOneValidCharacter) {
  for (const char* text : {"", "ab", "\xFF", "a\xCC\x81", "\xC3"})
    EXPECT_EQ(unicode::single_code_point(text), std::nullopt) << text;
}

TEST(Unicode, LengthCountsEachBadSequenceOnce) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0}, {"\xC3\xA4\xC3\xB6\xC3\xBC", 3}, {"\xF0\x9F\x98\x80", 1},
      {"ab\xE2\x80", 3},  // the cut-off sequence becomes one U+FFFD
      {"\xFF\xFF", 2},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(unicode::length(text), expected) << text;
}

TEST(Unicode, TrimsWhiteSpaceAsStripDoes) {
  const std::pair<std::string, std::string> cases[] = {
      {" \t\r\n\v\fa b\n", "a b"},
      {"\x1C\x1D" "a\x1E\x1F", "a"},               // information separators
      {"\xC2\x85\xC2\xA0" "a\xE3\x80\x80", "a"},   // NEL, no-break, ideographic space
      {"\xE1\xA0\x8E" "a", "\xE1\xA0\x8E" "a"},    // U+180E is no white space any more
      {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},    // nor is the zero-width space
      {" \xFF a \xFF ", "\xFF a \xFF"},            // bad bytes stop the trimming
      {" \xE2\x80\x83 ", ""},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(unicode::trim(text), expected) << text;
}

TEST(Unicode, CaseMappingIgnoresTheDefaultLocale) {
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(unicode::lower("I"), "i");
  EXPECT_EQ(unicode::upper("i"), "I");
  EXPECT_EQ(unicode::title("istanbul"), "Istanbul");
  icu::Locale::setDefault(before, status);
}

}  // namespace
}  // namespace tivorn
