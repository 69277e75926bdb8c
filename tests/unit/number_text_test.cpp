// Decimal text of doubles: what the reader accepts and how it reports the
// ends of the range, the shortest digits that read back, and fixed notation
// with its tie rule. The C library (strtod, printf) serves as the reference;
// a test program runs in the "C" locale.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "number_text.h"

namespace tivorn::number_text {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double MIN_SUBNORMAL = std::numeric_limits<double>::denorm_min();
constexpr double MAX = std::numeric_limits<double>::max();

// Doubles from every part of the range: any bit pattern, dyadic fractions
// (where fixed notation meets exact ties), and values near the form's
// usual magnitudes. The seed is fixed, so every run sees the same values.
std::vector<double> sample_values(std::size_t count) {
  std::mt19937_64 random(20240611);
  std::vector<double> values;
  while (values.size() < count) {
    double v = 0.0;
    switch (values.size() % 4) {
      case 0: {
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
      case 1:
        v = std::ldexp(static_cast<double>(random() % 200000), -static_cast<int>(random() % 14));
        break;
      case 2:
        v = static_cast<double>(random() % 10'000'000) / 1000.0;
        break;
      default:
        v = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 300) - 200);
        break;
    }
    if (!std::isfinite(v)) continue;
    values.push_back(random() & 1 ? -v : v);
  }
  return values;
}

// ---- parse_double ---------------------------------------------------------

TEST(NumberTextParse, ReadsDecimalsRoundedToNearest) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"0", 0.0},
      {"7", 7.0},
      {"+1.5", 1.5},
      {"-2.25", -2.25},
      {".5", 0.5},
      {"5.", 5.0},
      {"-.5", -0.5},
      {"1e2", 100.0},
      {"1E-2", 0.01},
      {"2.5e+3", 2500.0},
      {"0.1", 0.1},
      {"0.30000000000000004", 0.1 + 0.2},
      // correctly rounded however many digits there are
      {"0.184467440737095516159", 0.184467440737095516159},
      {"123456789012345678901234567890e-10", 123456789012345678901234567890e-10},
      {"9007199254740993", 9007199254740992.0},  // a tie, to the even neighbour
      {"1.7976931348623157e308", MAX},
      {"4.9e-324", MIN_SUBNORMAL},
      {"2.4703282292062328e-324", MIN_SUBNORMAL},  // just above half the smallest
      {"000000000000000000000000000001", 1.0},
      {"0e-99999999999", 0.0},
      {"0e99999999999", 0.0},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse_double(c.text);
    EXPECT_EQ(parsed.reading, Reading::ok) << c.text;
    EXPECT_EQ(parsed.value, c.value) << c.text;
  }
  const Parsed negative_zero = parse_double("-0.0");
  EXPECT_EQ(negative_zero.reading, Reading::ok);
  EXPECT_TRUE(std::signbit(negative_zero.value));
}

TEST(NumberTextParse, ReportsWhichEndOfTheRangeANumberLeft) {
  struct Case {
    const char* text;
    Reading reading;
    double value;
  };
  const Case cases[] = {
      {"1e309", Reading::too_large, INF},
      {"-1e999", Reading::too_large, -INF},
      {"1.7976931348623159e308", Reading::too_large, INF},  // rounds up past the largest
      {"1e99999999999999999999", Reading::too_large, INF},
      {"0.000001e315", Reading::too_large, INF},
      {"1e-400", Reading::too_small, 0.0},
      {"2e-324", Reading::too_small, 0.0},  // below half the smallest subnormal
      {"-1e-99999999999", Reading::too_small, -0.0},
      {"100000e-330", Reading::too_small, 0.0},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse_double(c.text);
    EXPECT_EQ(parsed.reading, c.reading) << c.text;
    EXPECT_EQ(parsed.value, c.value) << c.text;
    EXPECT_EQ(std::signbit(parsed.value), std::signbit(c.value)) << c.text;
  }
}

TEST(NumberTextParse, RefusesAnythingButAWholeDecimal) {
  for (const char* text :
       {"", "+", "-", ".", "-.", "e5", ".e5", "1e", "1e+", "1e-", "1.2.3", "1e5.5", "1e5e5", "--1",
        "+-1", "-+1", "1-", " 1", "1 ", "1,5", "1_000", "inf", "-inf", "Infinity", "nan", "NaN",
        "0x10", "0x1p3", "1d", "\xEF\xBC\x91"}) {
    const Parsed parsed = parse_double(text);
    EXPECT_EQ(parsed.reading, Reading::invalid) << '"' << text << '"';
  }
  // A zero byte ends nothing: the whole view is read.
  EXPECT_EQ(parse_double(std::string_view("1\0", 2)).reading, Reading::invalid);
}

TEST(NumberTextParse, AgreesWithStrtodOnSampledValues) {
  char text[64];
  for (const double v : sample_values(20000)) {
    std::snprintf(text, sizeof text, "%.17g", v);
    const Parsed parsed = parse_double(text);
    ASSERT_EQ(parsed.reading, Reading::ok) << text;
    ASSERT_EQ(parsed.value, std::strtod(text, nullptr)) << text;
    ASSERT_EQ(parsed.value, v) << text;
  }
}

// ---- shortest -------------------------------------------------------------

TEST(NumberTextShortest, GivesDigitsAndThePlaceOfThePoint) {
  struct Case {
    double value;
    const char* digits;
    int point;
  };
  const Case cases[] = {
      {0.0, "0", 1},
      {-0.0, "0", 1},
      {1.25, "125", 1},
      {-1.25, "125", 1},
      {123.0, "123", 3},
      {60.0, "6", 2},
      {1e15, "1", 16},
      {1e16, "1", 17},
      {1e100, "1", 101},
      {0.0001, "1", -3},
      {1.5e-7, "15", -6},
      {0.1 + 0.2, "30000000000000004", 0},
      {9999999999999998.0, "9999999999999998", 16},
      {MAX, "17976931348623157", 309},
      {MIN_SUBNORMAL, "5", -323},
  };
  for (const auto& c : cases) {
    const Digits d = shortest(c.value);
    EXPECT_EQ(d.digits, c.digits) << c.digits;
    EXPECT_EQ(d.point, c.point) << c.digits;
  }
}

TEST(NumberTextShortest, ReadsBackAndNoShorterTextWould) {
  char text[64];
  for (const double v : sample_values(20000)) {
    const Digits d = shortest(v);
    ASSERT_FALSE(d.digits.empty());
    ASSERT_NE(d.digits.front(), '0') << v;
    ASSERT_NE(d.digits.back(), '0') << v;
    ASSERT_LE(d.digits.size(), 17u);
    const std::string back = "0." + d.digits + "e" + std::to_string(d.point);
    ASSERT_EQ(std::strtod(back.c_str(), nullptr), std::fabs(v)) << back;
    // The nearest text with one digit fewer names another double.
    if (d.digits.size() > 1) {
      std::snprintf(text, sizeof text, "%.*e", static_cast<int>(d.digits.size()) - 2, std::fabs(v));
      ASSERT_NE(std::strtod(text, nullptr), std::fabs(v)) << text << " is shorter than " << back;
    }
  }
}

// ---- fixed ----------------------------------------------------------------

TEST(NumberTextFixed, RoundsTheExactValueWithTiesToEven) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.25, 1, "0.2"},      // exact tie: the even digit
      {0.75, 1, "0.8"},      // exact tie: the even digit
      {-0.25, 1, "-0.2"},
      {0.35, 1, "0.3"},      // 0.34999999999999997…
      {0.45, 1, "0.5"},      // 0.45000000000000001…
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.0625, 3, "0.062"},
      {0.1875, 3, "0.188"},
      {1.0005, 3, "1.000"},  // 1.000499999999999944…
      {8.0, 1, "8.0"},
      {0.0, 3, "0.000"},
      {-0.0, 1, "-0.0"},
      {-0.04, 1, "-0.0"},
      {1e-7, 3, "0.000"},
      {1e21, 1, "1000000000000000000000.0"},
      {123456.789, 3, "123456.789"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.text;

  // The largest double in full, all 309 digits exact.
  const std::string largest = fixed(MAX, 0);
  EXPECT_EQ(largest.size(), 309u);
  EXPECT_EQ(largest.substr(0, 20), "17976931348623157081");
  EXPECT_EQ(largest.substr(292), "04026184124858368");
  EXPECT_EQ(fixed(INF, 1), "inf");
  EXPECT_EQ(fixed(-INF, 1), "-inf");
  EXPECT_EQ(fixed(std::nan(""), 1), "nan");
}

TEST(NumberTextFixed, AgreesWithPrintfOnSampledValues) {
  char text[400];
  for (const double v : sample_values(20000)) {
    if (std::fabs(v) > 1e30) continue;  // printf's wide numbers are covered above
    for (const int decimals : {1, 3}) {
      std::snprintf(text, sizeof text, "%.*f", decimals, v);
      ASSERT_EQ(fixed(v, decimals), text) << v;
    }
  }
}

}  // namespace
}  // namespace tivorn::number_text
