#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json.h"
#include "temp_dir.h"

namespace tivorn::json {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

std::string lines(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto part : parts) {
    if (!out.empty()) out += NEWLINE;
    out += part;
  }
  return out;
}

// ---- format_double -------------------------------------------------------

struct FloatCase {
  double value;
  const char* text;
};

TEST(JsonFormatDouble, ShortestDigitsInPlainOrExponentForm) {
  const FloatCase cases[] = {
      {60.0, "60.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {12.0, "12.0"},
      {0.25, "0.25"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e-5, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1.25e-5, "1.25e-05"},
      {-1e-5, "-1e-05"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1234567.125, "1234567.125"},
      {1e16, "1e+16"},
      {1.2345678901234568e17, "1.2345678901234568e+17"},
      {1e100, "1e+100"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {NaN, "NaN"},
      {INF, "Infinity"},
      {-INF, "-Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_double(c.value), c.text) << "value " << c.text;
    if (std::isfinite(c.value)) {
      const Value back = parse(format_double(c.value));
      ASSERT_TRUE(back.is_double()) << c.text;
      EXPECT_EQ(back.as_double(), c.value) << c.text;
      EXPECT_EQ(std::signbit(back.as_double()), std::signbit(c.value)) << c.text;
    }
  }
}

// ---- parse: kinds of values ---------------------------------------------

TEST(JsonParse, NumbersAreIntegersUnlessWrittenWithFractionOrExponent) {
  struct Case {
    const char* text;
    Value expected;
  };
  const Case cases[] = {
      {"1", Value(1)},
      {"-0", Value(0)},
      {"-17", Value(-17)},
      {"4294967296", Value(4294967296LL)},
      {"9223372036854775807", Value(std::numeric_limits<long long>::max())},
      {"-9223372036854775808", Value(std::numeric_limits<long long>::min())},
      {"1.0", Value(1.0)},
      {"1e2", Value(100.0)},
      {"1E-2", Value(0.01)},
      {"0.30000000000000004", Value(0.1 + 0.2)},
      // whole numbers beyond 64 bits become floating-point values
      {"9223372036854775808", Value(9223372036854775808.0)},
      {"-9223372036854775809", Value(-9223372036854775809.0)},
      {"18446744073709551616", Value(18446744073709551616.0)},
      {"Infinity", Value(INF)},
      {"-Infinity", Value(-INF)},
      {"-Inf", Value(-INF)},
      // correctly rounded however many digits there are
      {"0.184467440737095516159", Value(0.184467440737095516159)},
      {"123456789012345678901234567890e-10", Value(123456789012345678901234567890e-10)},
      {"1.7976931348623157e308", Value(1.7976931348623157e308)},
      {"4.9e-324", Value(4.9e-324)},
      {"1e-400", Value(0.0)},
      {"0e-99999999999", Value(0.0)},
  };
  for (const auto& c : cases) {
    const Value v = parse(c.text);
    EXPECT_EQ(v.type(), c.expected.type()) << c.text;
    EXPECT_EQ(v, c.expected) << c.text;
  }
  const Value nan = parse("NaN");
  ASSERT_TRUE(nan.is_double());
  EXPECT_TRUE(std::isnan(nan.as_double()));
  const Value negative_tiny = parse("-1e-400");
  ASSERT_TRUE(negative_tiny.is_double());
  EXPECT_TRUE(std::signbit(negative_tiny.as_double()));
}

TEST(JsonParse, BuildsNestedValuesKeepingMemberOrder) {
  const Value v = parse(
      "{\"z\": [1, 2.5, \"x\", true, false, null, {}, []],\n"
      " \"a\": {\"k\": \"\\u00e4\\ud83d\\ude00\\n\\u0000\"}}");
  ASSERT_TRUE(v.is_object());
  const Object& members = v.as_object();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].first, "z");
  EXPECT_EQ(members[1].first, "a");
  const Array expected_array{Value(1), Value(2.5), Value("x"), Value(true), Value(false),
                             Value(),  Value(Object{}), Value(Array{})};
  EXPECT_EQ(members[0].second, Value(expected_array));
  EXPECT_EQ(v.find("a")->find("k")->as_string(), std::string("ä😀\n\0", 8));
}

TEST(JsonParse, LaterOfTwoEqualKeysWinsButBothAreKept) {
  const Value v = parse(R"({"a": 1, "b": 2, "a": 3})");
  EXPECT_EQ(v.find("a")->as_int(), 3);
  EXPECT_EQ(v.as_object().size(), 3u);
  EXPECT_EQ(v.find("missing"), nullptr);
  EXPECT_EQ(Value(5).find("a"), nullptr);
}

TEST(JsonParse, ErrorsSayWhereAndWhat) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"", "Zeile 1, Spalte 1: kein JSON-Wert"},
      {"{\"a\": 1,\n  \"b\" 2}", "Zeile 2, Spalte 7: Doppelpunkt erwartet"},
      {"[1 2]", "Zeile 1, Spalte 4: Komma oder „]“ erwartet"},
      {"{\"a\":1 \"b\":2}", "Zeile 1, Spalte 8: Komma oder „}“ erwartet"},
      {"{1:2}", "Spalte 2: Schlüssel in Anführungszeichen erwartet"},
      {"[1,]", "Spalte 4: ungültiger Wert"},
      {"nan", "ungültiger Wert"},
      // the column counts characters, not bytes
      {"[\"äöü\", x]", "Zeile 1, Spalte 9: ungültiger Wert"},
      {"\"abc", "schließendes Anführungszeichen fehlt"},
      {"\"a\tb\"", "Spalte 3: ungültiges Escape oder Steuerzeichen"},
      {"\"\\u12G4\"", "ungültige Hex-Ziffern"},
      {"\"\\ud800\"", "ungültiges Surrogatpaar"},
      {"\"\\udc00\"", "einzelnes Surrogat"},
      {"1.", "Ziffern nach dem Dezimalpunkt fehlen"},
      {"1e", "Ziffern im Exponenten fehlen"},
      {"1e999", "Zahl zu groß"},
      {"1.8e308", "Zahl zu groß"},
      {"-1.8e308", "Zahl zu groß"},
      {"1" + std::string(300, '0') + "e66", "Zahl zu groß"},
      {"[0, NaNe+16]", "Spalte 5: ungültiger Wert"},
      {"NaN.5", "ungültiger Wert"},
      {"-Infinity.25", "ungültiger Wert"},
      {"Infe3", "ungültiger Wert"},
      {"{} x", "Zeile 1, Spalte 4: nach dem JSON-Wert folgt weiterer Text"},
      {"01", "nach dem JSON-Wert folgt weiterer Text"},
      {std::string("{}\0", 3), "Spalte 3: nach dem JSON-Wert folgt weiterer Text"},
      {"\xEF\xBB\xBF{}", "Zeile 1, Spalte 1: Byte-Order-Mark"},
      {"{\"a\":\"\xFF\"}", "Zeile 1, Spalte 7: kein gültiges UTF-8 (Byte 0xFF)"},
      {"\"\xC0\x80\"", "kein gültiges UTF-8"},           // overlong NUL
      {"\"\xED\xA0\x80\"", "kein gültiges UTF-8"},       // encoded surrogate
      {"\"\xF4\x90\x80\x80\"", "kein gültiges UTF-8"},   // beyond U+10FFFF
      {"\"\xE2\x82\"", "kein gültiges UTF-8"},           // cut short
  };
  for (const auto& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ParseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.text << " gave: " << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("JSON-Fehler in Zeile ", 0), 0u) << e.what();
    }
  }
}

TEST(JsonParse, RefusesNestingDeeperThanAThousandLevels) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  EXPECT_NO_THROW(parse(nested(1000)));
  try {
    parse(nested(100000));
    ADD_FAILURE() << "deep nesting accepted";
  } catch (const ParseError& e) {
    EXPECT_NE(std::string(e.what()).find("zu tief verschachtelt"), std::string::npos) << e.what();
  }
}

// ---- writers -------------------------------------------------------------

Value sample() {
  Value v;
  v.add("name", "Tivorn");
  v.add("n", 1);
  v.add("x", 0.25);
  v.add("on", true);
  v.add("none", nullptr);
  v.add("empty_list", Array{});
  v.add("empty_object", Object{});
  Value inner;
  inner.add("p", Array{Value(1), Value(-2)});
  v.add("nested", Array{inner});
  return v;
}

TEST(JsonWriteConfig, TwoSpaceIndentAndNoLineBreakAtTheEnd) {
  const std::string expected = lines({
      "{",
      "  \"name\": \"Tivorn\",",
      "  \"n\": 1,",
      "  \"x\": 0.25,",
      "  \"on\": true,",
      "  \"none\": null,",
      "  \"empty_list\": [],",
      "  \"empty_object\": {},",
      "  \"nested\": [",
      "    {",
      "      \"p\": [",
      "        1,",
      "        -2",
      "      ]",
      "    }",
      "  ]",
      "}",
  });
  EXPECT_EQ(write_config(sample()), expected);
  EXPECT_EQ(parse(write_config(sample())), sample());
}

TEST(JsonWriteMacro, OneSpaceIndent) {
  const std::string expected = lines({
      "{",
      " \"name\": \"Tivorn\",",
      " \"n\": 1,",
      " \"x\": 0.25,",
      " \"on\": true,",
      " \"none\": null,",
      " \"empty_list\": [],",
      " \"empty_object\": {},",
      " \"nested\": [",
      "  {",
      "   \"p\": [",
      "    1,",
      "    -2",
      "   ]",
      "  }",
      " ]",
      "}",
  });
  EXPECT_EQ(write_macro(sample()), expected);
  EXPECT_EQ(parse(write_macro(sample())), sample());
}

TEST(JsonWriters, ScalarsAtTheTopStandAlone) {
  EXPECT_EQ(write_config(Value(Array{})), "[]");
  EXPECT_EQ(write_config(Value(Object{})), "{}");
  EXPECT_EQ(write_config(Value(60.0)), "60.0");
  EXPECT_EQ(write_macro(Value(-INF)), "-Infinity");
  EXPECT_EQ(write_macro(Value(std::numeric_limits<long long>::min())), "-9223372036854775808");
}

TEST(JsonWriters, EscapeStringsAndKeys) {
  struct Case {
    std::string text;
    const char* config;
    const char* macro;
  };
  const Case cases[] = {
      {"plain", R"("plain")", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")", R"("q\"b\\s/")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")", R"("\n\r\t\b\f")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")", R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\"", R"("\u007f")"},
      {"äé€", "\"äé€\"", R"("\u00e4\u00e9\u20ac")"},
      {"😀", "\"😀\"", R"("\ud83d\ude00")"},
      {"\U0010FFFF", "\"\U0010FFFF\"", R"("\udbff\udfff")"},
      // bytes that are not UTF-8 would make the file unreadable
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\"", R"("a\ufffdb")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_config(Value(c.text)), c.config) << c.config;
    EXPECT_EQ(write_macro(Value(c.text)), c.macro) << c.macro;
    Value keyed;
    keyed.add(c.text, 1);
    EXPECT_EQ(write_config(keyed), lines({"{", std::string("  ") + c.config + ": 1", "}"}));
    EXPECT_EQ(write_macro(keyed), lines({"{", std::string(" ") + c.macro + ": 1", "}"}));
  }
  for (const auto& c : cases) {
    if (c.text.find('\xFF') != std::string::npos) continue;
    EXPECT_EQ(parse(c.config).as_string(), c.text) << c.config;
    EXPECT_EQ(parse(c.macro).as_string(), c.text) << c.macro;
  }
}

// ---- files ---------------------------------------------------------------

TEST(JsonFiles, WriteReplacesTheWholeContentAndReadParses) {
  test::TempDir dir;
  const auto file = dir / "a.json";
  write_text_file(file, std::string(1000, ' ') + "[1]");
  write_text_file(file, "{\"a\": 2}");
  EXPECT_EQ(dir.read("a.json"), "{\"a\": 2}");
  EXPECT_EQ(read_file(file).find("a")->as_int(), 2);
}

TEST(JsonFiles, FailuresCarryThePathAndTheSystemMessage) {
  // The system's words differ (POSIX "No such file or directory", Windows
  // "File not found"); what is fixed is the path, then the system's text.
  test::TempDir dir;
  for (const auto& path : {dir / "missing.json", dir / "no" / "such" / "folder.json"}) {
    const std::string head = platform::path_to_utf8(path) + ": ";
    try {
      if (path.filename() == "missing.json")
        read_file(path);
      else
        write_text_file(path, "{}");
      ADD_FAILURE() << "no failure for " << path;
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(head, 0), 0u) << message;
      EXPECT_GT(message.size(), head.size()) << message;
    }
  }
  EXPECT_THROW(read_file(dir.path()), std::runtime_error);
  EXPECT_THROW(read_file(dir.write("bom.json", "\xEF\xBB\xBF{}")), ParseError);
}

}  // namespace
}  // namespace tivorn::json
