// SystemInputBackend and key_is_valid over the scripted null facility: what
// reaches the facility for each name, and the failures for unknown ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/null/null.h"
#include "input_backend.h"

namespace tivorn {
namespace {

struct BackendTest : testing::Test {
  std::shared_ptr<input::NullFacility> facility = std::make_shared<input::NullFacility>();
  SystemInputBackend backend{facility};

  // The failure message of f, or "(no failure)".
  template <typename F>
  static std::string failure_of(F f) {
    try {
      f();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "(no failure)";
  }
};

TEST_F(BackendTest, PositionTruncatesTowardZero) {
  struct Case {
    double x, y;
    Point expected;
  };
  const Case cases[] = {
      {10.7, -3.2, {10, -3}}, {-0.5, 0.999, {0, 0}}, {-1e12, 1e12, {INT32_MIN, INT32_MAX}},
      {1279, 1023, {1279, 1023}},
  };
  for (const auto& c : cases) {
    facility->script_positions({{c.x, c.y}});
    EXPECT_EQ(backend.position(), c.expected) << c.x << ", " << c.y;
  }
}

TEST_F(BackendTest, MovesAndScrollsPassUnchanged) {
  backend.move(-40, 7);
  backend.scroll(-2, 3);
  EXPECT_EQ(facility->calls(), (std::vector<std::string>{"move -40 7", "scroll -2 3"}));
}

TEST_F(BackendTest, ButtonsByExactName) {
  for (const std::string name : {"left", "right", "middle"}) {
    backend.press(name);
    backend.release(name);
  }
  EXPECT_EQ(facility->calls(),
            (std::vector<std::string>{"press left", "release left", "press right",
                                      "release right", "press middle", "release middle"}));
  facility->clear_calls();
  for (const std::string name : {"Left", "", " left", "x1"}) {
    EXPECT_EQ(failure_of([&] { backend.press(name); }), "'" + name + "'");
    EXPECT_EQ(failure_of([&] { backend.release(name); }), "'" + name + "'");
  }
  EXPECT_TRUE(facility->calls().empty());
}

TEST_F(BackendTest, KeyNamesResolveToCharactersOrNamedKeys) {
  struct Case {
    std::string name;
    std::string sent;  // as the null facility records the key
  };
  const Case cases[] = {
      {"a", "a"},          {" A ", "A"},          {"\tz\n", "z"},    {"ä", "ä"},
      {"€", "€"},          {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // one code point, 4 bytes
      {" ", "(fails)"},    {"F6", "f6"},          {" SPACE ", "space"}, {"Enter", "enter"},
      {"ctrl_L", "ctrl_l"}, {"\u00a0esc\u3000", "esc"},  // Unicode blanks around it
      {"1", "1"},          {"+", "+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    facility->clear_calls();
    if (c.sent == "(fails)") {
      EXPECT_EQ(failure_of([&] { backend.key_down(c.name); }), "Unbekannte Taste: ''");
      continue;
    }
    backend.key_down(c.name);
    backend.key_up(c.name);
    EXPECT_EQ(facility->calls(),
              (std::vector<std::string>{"key_down " + c.sent, "key_up " + c.sent}));
  }
}

TEST_F(BackendTest, UnknownKeyNamesFailQuotedAndSendNothing) {
  struct Case {
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {"", "Unbekannte Taste: ''"},
      {"   ", "Unbekannte Taste: ''"},
      {" Nope ", "Unbekannte Taste: 'Nope'"},
      {"f99", "Unbekannte Taste: 'f99'"},
      {"ab", "Unbekannte Taste: 'ab'"},
      {"\xFF", "Unbekannte Taste: '\xFF'"},  // a stray byte is no character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_of([&] { backend.key_down(c.name); }), c.message);
    EXPECT_EQ(failure_of([&] { backend.key_up(c.name); }), c.message);
    EXPECT_THROW(backend._key(c.name), std::runtime_error);
  }
  EXPECT_TRUE(facility->calls().empty());
}

TEST_F(BackendTest, FacilityFailuresPassThroughWithTheirMessage) {
  facility->fail_on("key_down", 1, "Kein Tastenfeld");
  EXPECT_EQ(failure_of([&] { backend.key_down("x"); }), "Kein Tastenfeld");
  facility->fail_on("position", 1, "Kein Zeiger");
  EXPECT_EQ(failure_of([&] { backend.position(); }), "Kein Zeiger");
}

TEST_F(BackendTest, EveryNameTheProgramReliesOnExists) {
  std::vector<std::string> names = {"space", "enter", "tab", "esc", "ctrl", "ctrl_l", "ctrl_r",
                                    "alt", "alt_l", "alt_r", "alt_gr", "shift", "shift_l",
                                    "shift_r", "cmd", "cmd_l", "cmd_r"};
  for (int i = 1; i <= 12; ++i) names.push_back("f" + std::to_string(i));
  for (const auto& name : names) EXPECT_TRUE(key_is_valid(name, facility.get())) << name;
}

TEST(KeyIsValid, WithAndWithoutAFacility) {
  input::NullFacility facility;
  struct Case {
    std::string name;
    bool with_facility;
    bool without_facility;
  };
  const Case cases[] = {
      {"a", true, true},       {" Q ", true, true},       {"ß", true, true},
      {"F6", true, true},      {" Space ", true, true},   {"nope", false, true},
      {"", false, false},      {" \t ", false, false},    {"\xFF", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_is_valid(c.name, &facility), c.with_facility) << "'" << c.name << "'";
    EXPECT_EQ(key_is_valid(c.name, nullptr), c.without_facility) << "'" << c.name << "'";
  }
  EXPECT_TRUE(facility.calls().empty());  // no input sent
}

}  // namespace
}  // namespace tivorn
