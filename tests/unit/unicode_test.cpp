// The shared UTF-8 and Unicode helpers, where their callers' tests do not
// already reach: encoding boundaries, resynchronisation after bad bytes,
// trimming rules and locale independence.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#if __has_include(<unicode/locid.h>)
#include <unicode/locid.h>
#endif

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

// Case mappings and classes of every back end this system offers (ICU on
// Linux; on Windows also the system's own, the only one under Wine).
class EveryBackend : public ::testing::Test {
 protected:
  ~EveryBackend() override { unicode::use_backend(before_); }
  std::vector<unicode::Backend> offered() {
    std::vector<unicode::Backend> found;
    for (const auto b : {unicode::Backend::icu, unicode::Backend::system})
      if (unicode::use_backend(b)) found.push_back(b);
    return found;
  }

 private:
  unicode::Backend before_ = unicode::backend();
};

TEST_F(EveryBackend, TheBackendInUseIsOffered) {
  const auto in_use = unicode::backend();
  const auto all = offered();
  EXPECT_NE(std::find(all.begin(), all.end(), in_use), all.end());
  // Linux links ICU; where it exists it is preferred.
  if (std::find(all.begin(), all.end(), unicode::Backend::icu) != all.end()) {
    EXPECT_EQ(in_use, unicode::Backend::icu);
  }
}

TEST_F(EveryBackend, FullCaseMappings) {
  const struct {
    std::string text, upper, lower, title;
  } cases[] = {
      {"stra\u00DFe", "STRASSE", "stra\u00DFe", "Stra\u00DFe"},
      {"\u00DFabc", "SSABC", "\u00DFabc", "Ssabc"},
      {"\uFB01ne", "FINE", "\uFB01ne", "Fine"},  // the ligature fi
      {"\u00C4rger \u00D6L", "\u00C4RGER \u00D6L", "\u00E4rger \u00F6l", "\u00C4rger \u00F6l"},
      {"\u01C6emal", "\u01C4EMAL", "\u01C6emal", "\u01C5emal"},  // digraph dž: title Dž
      {"1ABC", "1ABC", "1abc", "1abc"},
      {"a\xFF" "b", "A\uFFFDB", "a\uFFFDb", "A\uFFFDb"},
      {"\U00010428x", "\U00010400X", "\U00010428x", "\U00010400x"},  // Deseret, beyond 16 bits
      {"", "", "", ""},
  };
  for (const auto backend : offered()) {
    unicode::use_backend(backend);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      SCOPED_TRACE(backend == unicode::Backend::icu ? "icu" : "system");
      EXPECT_EQ(unicode::upper(c.text), c.upper);
      EXPECT_EQ(unicode::lower(c.text), c.lower);
      EXPECT_EQ(unicode::title(c.text), c.title);
    }
  }
}

TEST_F(EveryBackend, OnlyIcuMapsInContextAndBeyondOneToOne) {
  // The weaker system mappings: no final sigma, and no expansion beyond the
  // few it is taught ("\u0130" lowers to "i" plus a combining dot in ICU).
  for (const auto backend : offered()) {
    unicode::use_backend(backend);
    const bool icu = backend == unicode::Backend::icu;
    EXPECT_EQ(unicode::lower("\u039F\u0394\u039F\u03A3"),
              icu ? "\u03BF\u03B4\u03BF\u03C2" : "\u03BF\u03B4\u03BF\u03C3");
    EXPECT_EQ(unicode::title("\u039F\u0394\u039F\u03A3"),
              icu ? "\u039F\u03B4\u03BF\u03C2" : "\u039F\u03B4\u03BF\u03C3");
    if (icu) {
      EXPECT_EQ(unicode::lower("\u0130"), "i\u0307");
    }
  }
}

TEST_F(EveryBackend, WhiteSpaceAndPrintableCharacters) {
  const struct {
    std::string text;
    bool printable;
  } cases[] = {
      {"a b", true},          {"\u00E4\u20AC\U0001F600", true},
      {"\t", false},          {"\x7F", false},
      {"\u00A0", false},      // no-break space: a separator
      {"\u2028", false},      // line separator
      {"\u200B", false},      // zero-width space: a format character
      {"\u00AD", false},      // soft hyphen: format
      {"\uE000", false},      // private use
      {"\U000F0000", false},  // private use beyond 16 bits
      {"\u0378", false},      // unassigned
      {"\xC3", false},        // not UTF-8
  };
  for (const auto backend : offered()) {
    unicode::use_backend(backend);
    SCOPED_TRACE(backend == unicode::Backend::icu ? "icu" : "system");
    for (const auto& c : cases) EXPECT_EQ(unicode::is_printable(c.text), c.printable) << c.text;
    for (const char32_t space : {U'\u0085', U'\u00A0', U'\u1680', U'\u2009', U'\u3000', U'\u001F'})
      EXPECT_TRUE(unicode::is_white_space(space)) << static_cast<unsigned>(space);
    for (const char32_t other : {U'\u180E', U'\u200B', U'a', U'\uFEFF'})
      EXPECT_FALSE(unicode::is_white_space(other)) << static_cast<unsigned>(other);
  }
}

// ICU's own default locale exists only where ICU is linked.
#if __has_include(<unicode/locid.h>)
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
#endif

}  // namespace
}  // namespace tivorn
