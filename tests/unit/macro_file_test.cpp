// The macro model and the macro file: exact text written, round trip, and
// the loader's conversions and messages.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "json.h"
#include "macro.h"
#include "temp_dir.h"

namespace tivorn {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

std::string nl(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += json::NEWLINE;
    else out += c;
  }
  return out;
}

TEST(Macro, DurationAndClickCount) {
  EXPECT_EQ(Macro().duration(), 0.0);
  EXPECT_EQ(Macro().click_count(), 0);
  const Macro macro({{0.5, "press", 1, 2}, {0.25, "release", 1, 2}, {1.0, "press", 3, 4},
                     {0.0, "move", 5, 6}, {0.0, "scroll", 5, 6, "left", 0, -1}});
  EXPECT_DOUBLE_EQ(macro.duration(), 1.75);
  EXPECT_EQ(macro.click_count(), 2);
  EXPECT_EQ(macro.events().size(), 5u);
}

TEST(MacroFile, WritesTheExactText) {
  test::TempDir dir;
  Macro({{0.25, "press", 100, 200},
         {1.0, "scroll", -5, 7, "middle", -1, 3},
         {1e-05, "release", 0, 0, "right"}})
      .save(dir / "m.tvm");
  EXPECT_EQ(dir.read("m.tvm"), nl(R"({
 "format": "tivorn-macro",
 "version": 1,
 "events": [
  {
   "delay": 0.25,
   "kind": "press",
   "x": 100,
   "y": 200,
   "button": "left",
   "dx": 0,
   "dy": 0
  },
  {
   "delay": 1.0,
   "kind": "scroll",
   "x": -5,
   "y": 7,
   "button": "middle",
   "dx": -1,
   "dy": 3
  },
  {
   "delay": 1e-05,
   "kind": "release",
   "x": 0,
   "y": 0,
   "button": "right",
   "dx": 0,
   "dy": 0
  }
 ]
})"));
}

// Key events carry an eighth member, the key, after the seven of every
// event; texts beyond ASCII are escaped, past the BMP as surrogate pairs.
TEST(MacroFile, WritesKeyEventsWithTheirKeyLast) {
  test::TempDir dir;
  MacroEvent down{0.5, "key_down", 10, 20};
  down.key = "\u00e4";
  MacroEvent up{0.125, "key_up", 10, 20};
  up.key = "\U0001F600";
  Macro({down, {0.0, "press", 10, 20}, up}).save(dir / "m.tvm");
  EXPECT_EQ(dir.read("m.tvm"), nl(R"({
 "format": "tivorn-macro",
 "version": 1,
 "events": [
  {
   "delay": 0.5,
   "kind": "key_down",
   "x": 10,
   "y": 20,
   "button": "left",
   "dx": 0,
   "dy": 0,
   "key": "\u00e4"
  },
  {
   "delay": 0.0,
   "kind": "press",
   "x": 10,
   "y": 20,
   "button": "left",
   "dx": 0,
   "dy": 0
  },
  {
   "delay": 0.125,
   "kind": "key_up",
   "x": 10,
   "y": 20,
   "button": "left",
   "dx": 0,
   "dy": 0,
   "key": "\ud83d\ude00"
  }
 ]
})"));
}

// A file of mouse events written before keys could be recorded reads and
// writes back byte for byte.
TEST(MacroFile, AMouseOnlyFileWritesBackUnchanged) {
  test::TempDir dir;
  const std::string old = nl(R"({
 "format": "tivorn-macro",
 "version": 1,
 "events": [
  {
   "delay": 0.25,
   "kind": "press",
   "x": 100,
   "y": 200,
   "button": "left",
   "dx": 0,
   "dy": 0
  },
  {
   "delay": 0.015,
   "kind": "move",
   "x": 110,
   "y": 205,
   "button": "left",
   "dx": 0,
   "dy": 0
  },
  {
   "delay": 1.5,
   "kind": "scroll",
   "x": 110,
   "y": 205,
   "button": "left",
   "dx": 0,
   "dy": -2
  }
 ]
})");
  Macro::load(dir.write("old.tvm", old)).save(dir / "new.tvm");
  EXPECT_EQ(dir.read("new.tvm"), old);
}

TEST(Macro, KeyCountCountsStrokesNotRepeats) {
  auto key = [](const char* kind, const char* name) {
    MacroEvent e{0.1, kind, 0, 0};
    e.key = name;
    return e;
  };
  const Macro macro({key("key_down", "shift"), key("key_down", "a"), key("key_down", "a"),
                     key("key_down", "a"), key("key_up", "a"), key("key_down", "a"),
                     key("key_up", "a"), key("key_up", "shift"), {0.2, "press", 1, 1}});
  EXPECT_EQ(macro.key_count(), 3);
  EXPECT_EQ(macro.click_count(), 1);
  EXPECT_DOUBLE_EQ(macro.duration(), 1.0);
  EXPECT_EQ(Macro().key_count(), 0);
}

TEST(MacroFile, WritesAnEmptyMacroAndReplacesOldContent) {
  test::TempDir dir;
  const auto file = dir.write("m.tvm", std::string(500, 'x'));
  Macro().save(file);
  EXPECT_EQ(dir.read("m.tvm"), nl("{\n \"format\": \"tivorn-macro\",\n \"version\": 1,\n \"events\": []\n}"));
}

TEST(MacroFile, SaveFailsWhenTheFileCannotBeWritten) {
  test::TempDir dir;
  EXPECT_THROW(Macro().save(dir / "missing" / "m.tvm"), std::runtime_error);
}

TEST(MacroFile, RoundTripKeepsEveryField) {
  test::TempDir dir;
  const std::vector<MacroEvent> events = {
      {0.1, "press", INT_MIN, INT_MAX, "right"},
      {0.30000000000000004, "move", -1, 0, "middle", 7, -8},
      {123456.789, "release", 5, 5, "right"},
      {0.0, "scroll", 0, 0, "left", INT_MIN, INT_MAX},
      {INF, "press", 1, 1},
      {0.5, "key_down", 3, 4, "left", 0, 0, "shift"},
      {0.0, "key_down", 3, 4, "left", 0, 0, "\u20ac"},
      {0.25, "key_up", 3, 4, "left", 0, 0, "\u20ac"},
      {0.0, "key_up", -3, 4, "left", 0, 0, "shift"},
      {0.0, "key_down", 0, 0, "left", 0, 0, "\"\\\n"},
  };
  Macro(events).save(dir / "m.tvm");
  EXPECT_EQ(Macro::load(dir / "m.tvm").events(), events);
}

// ---- the loader, one small file per case ----

std::string macro_with(const std::string& events) {
  return R"({"format": "tivorn-macro", "version": 1, "events": [)" + events + "]}";
}

// An event object with the given members before the required ones that are
// not mentioned.
std::string event(const std::string& members) {
  std::string out = "{" + members;
  for (const char* required : {R"("delay": 0)", R"("kind": "press")", R"("x": 1)", R"("y": 2)"}) {
    const std::string key = std::string(required).substr(0, std::string(required).find(':'));
    if (members.find(key) == std::string::npos) out += (out.size() > 1 ? ", " : "") + std::string(required);
  }
  return out + "}";
}

struct LoadCase {
  const char* what;
  std::string text;
  // Either the message of the failure or the events loaded.
  std::optional<std::string> error;
  std::vector<MacroEvent> events = {};
};

class MacroLoad : public ::testing::Test {
 protected:
  test::TempDir dir;

  void check(const std::vector<LoadCase>& cases) {
    for (const LoadCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ": " + c.text);
      const auto file = dir.write("case.tvm", c.text);
      if (c.error) {
        try {
          Macro::load(file);
          ADD_FAILURE() << "loaded, expected: " << *c.error;
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(std::string(e.what()), *c.error);
        }
      } else {
        try {
          EXPECT_EQ(Macro::load(file).events(), c.events);
        } catch (const std::runtime_error& e) {
          ADD_FAILURE() << "failed: " << e.what();
        }
      }
    }
  }
};

constexpr const char* NOT_A_MACRO = "Keine gültige Tivorn-Makrodatei.";
const MacroEvent PLAIN{0.0, "press", 1, 2};

TEST_F(MacroLoad, FileLevel) {
  check({
      {"version 7", R"({"format": "tivorn-macro", "version": 7, "events": []})", {}},
      {"no version", R"({"format": "tivorn-macro", "events": [)" + event("") + "]}", {}, {PLAIN}},
      {"version of another type", R"({"version": "neu", "format": "tivorn-macro"})", {}},
      {"no events", R"({"format": "tivorn-macro"})", {}},
      {"empty object as events", R"({"format": "tivorn-macro", "events": {}})", {}},
      {"empty text as events", R"({"format": "tivorn-macro", "events": ""})", {}},
      {"later format wins", R"({"format": "x", "format": "tivorn-macro"})", {}},
      {"later events win", R"({"format": "tivorn-macro", "events": 5, "events": [)" + event("") + "]}",
       {}, {PLAIN}},
      {"other format", R"({"format": "tivorn-makro", "events": []})", NOT_A_MACRO},
      {"format in capitals", R"({"format": "Tivorn-Macro"})", NOT_A_MACRO},
      {"format not a text", R"({"format": 1})", NOT_A_MACRO},
      {"no format", R"({"version": 1, "events": []})", NOT_A_MACRO},
      {"earlier format loses", R"({"format": "tivorn-macro", "format": "x"})", NOT_A_MACRO},
      {"top level array", R"([{"format": "tivorn-macro"}])", NOT_A_MACRO},
      {"top level text", R"("tivorn-macro")", NOT_A_MACRO},
      {"null as events", R"({"format": "tivorn-macro", "events": null})", "'events': keine Liste von Ereignissen"},
      {"number as events", R"({"format": "tivorn-macro", "events": 0})", "'events': keine Liste von Ereignissen"},
      {"false as events", R"({"format": "tivorn-macro", "events": false})", "'events': keine Liste von Ereignissen"},
      {"object as events", R"({"format": "tivorn-macro", "events": {"a": 1}})", "'events': keine Liste von Ereignissen"},
      {"text as events", R"({"format": "tivorn-macro", "events": "x"})", "'events': keine Liste von Ereignissen"},
      {"element not an object", macro_with(event("") + ", [1]"), "Ereignis 2 ist kein JSON-Objekt."},
  });
}

TEST_F(MacroLoad, DelayConversion) {
  auto with_delay = [](double d) { return std::vector<MacroEvent>{{d, "press", 1, 2}}; };
  const std::string not_a_number = "'delay': keine Zahl";
  check({
      {"float", macro_with(event(R"("delay": 0.25)")), {}, with_delay(0.25)},
      {"integer", macro_with(event(R"("delay": 2)")), {}, with_delay(2.0)},
      {"negative", macro_with(event(R"("delay": -3)")), {}, with_delay(0.0)},
      {"NaN", macro_with(event(R"("delay": NaN)")), {}, with_delay(0.0)},
      {"Infinity", macro_with(event(R"("delay": Infinity)")), {}, with_delay(INF)},
      {"-Infinity", macro_with(event(R"("delay": -Infinity)")), {}, with_delay(0.0)},
      {"true", macro_with(event(R"("delay": true)")), {}, with_delay(1.0)},
      {"false", macro_with(event(R"("delay": false)")), {}, with_delay(0.0)},
      {"text", macro_with(event(R"("delay": "0.5")")), {}, with_delay(0.5)},
      {"text with blanks", macro_with(event(R"("delay": " \t0.5\n ")")), {}, with_delay(0.5)},
      {"text with exponent", macro_with(event(R"("delay": "+15E-1")")), {}, with_delay(1.5)},
      {"text without leading digit", macro_with(event(R"("delay": ".5")")), {}, with_delay(0.5)},
      {"text without fraction digits", macro_with(event(R"("delay": "5.")")), {}, with_delay(5.0)},
      {"text too large", macro_with(event(R"("delay": "1e999")")), {}, with_delay(INF)},
      {"text too small", macro_with(event(R"("delay": "1e-999")")), {}, with_delay(0.0)},
      {"negative text", macro_with(event(R"("delay": "-2")")), {}, with_delay(0.0)},
      {"empty text", macro_with(event(R"("delay": "")")), not_a_number},
      {"word", macro_with(event(R"("delay": "bald")")), not_a_number},
      {"comma", macro_with(event(R"("delay": "0,5")")), not_a_number},
      {"hex", macro_with(event(R"("delay": "0x10")")), not_a_number},
      {"two signs", macro_with(event(R"("delay": "+-1")")), not_a_number},
      {"bare exponent", macro_with(event(R"("delay": "1e")")), not_a_number},
      {"null", macro_with(event(R"("delay": null)")), not_a_number},
      {"array", macro_with(event(R"("delay": [1])")), not_a_number},
  });
}

TEST_F(MacroLoad, NegativeZeroDelayBecomesPlainZero) {
  const Macro macro = Macro::load(dir.write("m.tvm", macro_with(event(R"("delay": -0.0)"))));
  EXPECT_FALSE(std::signbit(macro.events().at(0).delay));
}

TEST_F(MacroLoad, IntegerConversion) {
  auto at_x = [](int x) { return std::vector<MacroEvent>{{0.0, "press", x, 2}}; };
  const std::string not_whole = "'x': keine ganze Zahl";
  const std::string not_finite = "'x': keine endliche Zahl";
  const std::string out_of_range = "'x': Zahl außerhalb des erlaubten Bereichs";
  check({
      {"integer", macro_with(event(R"("x": -12)")), {}, at_x(-12)},
      {"fraction truncated", macro_with(event(R"("x": 10.9)")), {}, at_x(10)},
      {"negative fraction toward zero", macro_with(event(R"("x": -0.5)")), {}, at_x(0)},
      {"exponent", macro_with(event(R"("x": 1e3)")), {}, at_x(1000)},
      {"true", macro_with(event(R"("x": true)")), {}, at_x(1)},
      {"false", macro_with(event(R"("x": false)")), {}, at_x(0)},
      {"text", macro_with(event(R"("x": " -12 ")")), {}, at_x(-12)},
      {"text with plus", macro_with(event(R"("x": "+7")")), {}, at_x(7)},
      {"largest", macro_with(event(R"("x": 2147483647)")), {}, at_x(INT_MAX)},
      {"smallest", macro_with(event(R"("x": -2147483648)")), {}, at_x(INT_MIN)},
      {"largest after truncation", macro_with(event(R"("x": 2147483647.9)")), {}, at_x(INT_MAX)},
      {"text with fraction", macro_with(event(R"("x": "10.9")")), not_whole},
      {"text with exponent", macro_with(event(R"("x": "1e3")")), not_whole},
      {"text with two signs", macro_with(event(R"("x": "+-7")")), not_whole},
      {"sign alone", macro_with(event(R"("x": "-")")), not_whole},
      {"empty text", macro_with(event(R"("x": "")")), not_whole},
      {"null", macro_with(event(R"("x": null)")), not_whole},
      {"object", macro_with(event(R"("x": {})")), not_whole},
      {"Infinity", macro_with(event(R"("x": Infinity)")), not_finite},
      {"NaN", macro_with(event(R"("x": NaN)")), not_finite},
      {"-Infinity", macro_with(event(R"("x": -Infinity)")), not_finite},
      {"just beyond int", macro_with(event(R"("x": 2147483648)")), out_of_range},
      {"just below int", macro_with(event(R"("x": -2147483649)")), out_of_range},
      {"fraction beyond int", macro_with(event(R"("x": -2147483649.5)")), out_of_range},
      {"beyond 64 bits", macro_with(event(R"("x": 9223372036854775808)")), out_of_range},
      {"text beyond int", macro_with(event(R"("x": "2147483648")")), out_of_range},
      {"text beyond 64 bits", macro_with(event(R"("x": "-99999999999999999999")")), out_of_range},
  });
}

TEST_F(MacroLoad, HugeNumberInAnIntegerFieldFails) {
  EXPECT_THROW(Macro::load(dir.write("m.tvm", macro_with(event(R"("x": 1e999)")))), std::runtime_error);
}

TEST_F(MacroLoad, MembersAndTheirOrder) {
  check({
      {"optional members default", macro_with(R"({"delay": 0.5, "kind": "move", "x": 3, "y": 4})"),
       {}, {{0.5, "move", 3, 4, "left", 0, 0}}},
      {"all members", macro_with(R"({"dy": "-2", "dx": 2.7, "button": "middle", "y": 4, "x": 3, "kind": "scroll", "delay": 1})"),
       {}, {{1.0, "scroll", 3, 4, "middle", 2, -2}}},
      {"later member wins", macro_with(event(R"("x": 1, "x": 9)")), {}, {{0.0, "press", 9, 2}}},
      {"unknown members ignored", macro_with(event(R"("note": "hi")")), {}, {PLAIN}},
      {"no sanity rules", macro_with(event(R"("kind": "release", "x": -99999, "dx": 5)") + ", " +
                                     event(R"("kind": "release")")),
       {}, {{0.0, "release", -99999, 2, "left", 5, 0}, {0.0, "release", 1, 2}}},
      {"no delay", macro_with(R"({"kind": "press", "x": 1, "y": 2})"), "'delay'"},
      {"no kind", macro_with(R"({"delay": 0, "x": 1, "y": 2})"), "'kind'"},
      {"no x", macro_with(R"({"delay": 0, "kind": "press", "y": 2})"), "'x'"},
      {"no y", macro_with(R"({"delay": 0, "kind": "press", "x": 1})"), "'y'"},
      {"empty object", macro_with("{}"), "'delay'"},
      {"delay before x", macro_with(R"({"kind": "press", "y": 2})"), "'delay'"},
      {"kind before a bad x", macro_with(R"({"delay": 0, "x": "a", "y": 2})"), "'kind'"},
      {"x before y", macro_with(R"({"delay": 0, "kind": "press", "x": null})"), "'x': keine ganze Zahl"},
      {"dx after y", macro_with(event(R"("y": null, "dx": null)")), "'y': keine ganze Zahl"},
      {"dy", macro_with(event(R"("dy": "zwei")")), "'dy': keine ganze Zahl"},
      {"conversion before the kind test", macro_with(event(R"("kind": "click", "dx": [])")), "'dx': keine ganze Zahl"},
      {"second event fails the load", macro_with(event("") + ", " + event(R"("kind": "click")")),
       "Unbekannter Ereignistyp: click"},
  });
}

TEST_F(MacroLoad, KindAndButtonTests) {
  check({
      {"every kind and button", macro_with(event(R"("kind": "press", "button": "right")") + "," +
                                           event(R"("kind": "release", "button": "middle")") + "," +
                                           event(R"("kind": "move")") + "," + event(R"("kind": "scroll")")),
       {}, {{0.0, "press", 1, 2, "right"}, {0.0, "release", 1, 2, "middle"}, {0.0, "move", 1, 2}, {0.0, "scroll", 1, 2}}},
      {"unknown kind", macro_with(event(R"("kind": "click")")), "Unbekannter Ereignistyp: click"},
      {"kind in capitals", macro_with(event(R"("kind": "Press")")), "Unbekannter Ereignistyp: Press"},
      {"kind as number", macro_with(event(R"("kind": 5)")), "Unbekannter Ereignistyp: 5"},
      {"kind as null", macro_with(event(R"("kind": null)")), "Unbekannter Ereignistyp: null"},
      {"kind as array", macro_with(event(R"("kind": ["press"])")), "Unbekannter Ereignistyp: [\"press\"]"},
      {"kind before button", macro_with(event(R"("kind": "tap", "button": "x1")")), "Unbekannter Ereignistyp: tap"},
      {"button of a move", macro_with(event(R"("kind": "move", "button": "x1")")), "Unbekannte Maustaste: x1"},
      {"button of a scroll", macro_with(event(R"("kind": "scroll", "button": "Left")")), "Unbekannte Maustaste: Left"},
      {"button as number", macro_with(event(R"("button": 1)")), "Unbekannte Maustaste: 1"},
      {"button as boolean", macro_with(event(R"("button": true)")), "Unbekannte Maustaste: true"},
      {"button as float", macro_with(event(R"("button": 1.5)")), "Unbekannte Maustaste: 1.5"},
      {"button as object", macro_with(event(R"("button": {"b": "left"})")),
       "Unbekannte Maustaste: {\"b\": \"left\"}"},
  });
}

TEST_F(MacroLoad, KeyEvents) {
  auto key_event = [](const char* kind, const char* key) {
    MacroEvent e{0.0, kind, 1, 2};
    e.key = key;
    return e;
  };
  check({
      {"both kinds", macro_with(event(R"("kind": "key_down", "key": "shift")") + "," +
                                event(R"("kind": "key_up", "key": "\u00c4")")),
       {}, {key_event("key_down", "shift"), key_event("key_up", "\u00c4")}},
      {"key kept as written", macro_with(event(R"("kind": "key_down", "key": " F5 ")")), {},
       {key_event("key_down", " F5 ")}},
      {"a key on a mouse event is not kept", macro_with(event(R"("key": "a")")), {}, {PLAIN}},
      {"no key", macro_with(event(R"("kind": "key_down")")), "'key'"},
      {"key as number", macro_with(event(R"("kind": "key_up", "key": 5)")), "Unbekannte Taste: '5'"},
      {"key as null", macro_with(event(R"("kind": "key_up", "key": null)")), "Unbekannte Taste: 'null'"},
      {"empty key", macro_with(event(R"("kind": "key_down", "key": "")")), "Unbekannte Taste: ''"},
      {"blank key", macro_with(event(R"("kind": "key_down", "key": " \t")")),
       "Unbekannte Taste: ' \t'"},
      // Playback would trim it to nothing.
      {"key of white space beyond ASCII",
       macro_with(event(R"("kind": "key_down", "key": "\u00a0")")), "Unbekannte Taste: '\u00a0'"},
      {"button tested first", macro_with(event(R"("kind": "key_down", "button": "x1")")),
       "Unbekannte Maustaste: x1"},
      {"kind in capitals", macro_with(event(R"("kind": "Key_Down", "key": "a")")),
       "Unbekannter Ereignistyp: Key_Down"},
      // A kind of a later build is refused, never dropped.
      {"unknown kind with a key", macro_with(event(R"("kind": "key_tap", "key": "a")")),
       "Unbekannter Ereignistyp: key_tap"},
  });
}

TEST_F(MacroLoad, ReadingAndParsingFailuresFail) {
  const std::vector<std::pair<const char*, std::string>> broken = {
      {"not JSON", "{\"format\": "},
      {"byte-order mark", "\xEF\xBB\xBF" + macro_with("")},
      {"invalid UTF-8", R"({"format": "tivorn-macro", "x": ")" "\xC3\x28" R"("})"},
      {"empty file", ""},
  };
  for (const auto& [what, text] : broken) {
    SCOPED_TRACE(what);
    try {
      Macro::load(dir.write("broken.tvm", text));
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()), "");
    }
  }
  EXPECT_THROW(Macro::load(dir / "missing.tvm"), std::runtime_error);
}

}  // namespace
}  // namespace tivorn
