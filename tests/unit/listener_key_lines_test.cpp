// Key lines of the hotkey listener process's channel: every member survives
// the trip, whatever it holds, and no other line is taken for a key.
#include <gtest/gtest.h>

#include <string>

#include "listener_key_lines.h"

namespace tivorn {
namespace {

TEST(ListenerKeyLines, EveryKeyComesBackAsItWas) {
  const KeyEvent keys[] = {
      KeyEvent{},
      KeyEvent{"shift_l", 65505, std::nullopt},
      KeyEvent{std::nullopt, 'A', "A", "a"},
      KeyEvent{std::nullopt, 0, "\n", "\t"},  // texts that would break a line
      KeyEvent{std::nullopt, -7, "\u20ac", "e"},
      KeyEvent{"", std::nullopt, "", "\U0001F600"},  // empty is not absent
  };
  for (const KeyEvent& key : keys) {
    for (const bool pressed : {true, false}) {
      const std::string line = key_line(key, pressed);
      EXPECT_EQ(line.find('\n'), std::string::npos);
      const auto parsed = parse_key_line(line);
      ASSERT_TRUE(parsed.has_value()) << line;
      EXPECT_EQ(parsed->first, pressed);
      EXPECT_EQ(parsed->second, key) << line;
    }
  }
}

TEST(ListenerKeyLines, CombosAndDamagedLinesAreNoKeys) {
  const std::string good = key_line(KeyEvent{"f6", 117, std::nullopt, std::nullopt}, true);
  const std::string lines[] = {
      "ctrl+f6", "f6", "", "\x01", "\x01*\t\t\t\t", "\x01+\t\t\t", "\x01+\t\t\t\t\t",
      "\x01+\t=x\t\t\t", "\x01+\t=6\t\t\t", "\x01+\t\t=\t\t", "\x01+\t\t12\t\t", "\x01+\t\t=1a\t\t",
      "\x01+\tname\t\t\t", good.substr(0, good.size() - 1) + "z",
  };
  for (const std::string& line : lines) EXPECT_FALSE(parse_key_line(line).has_value()) << line;
  EXPECT_TRUE(parse_key_line(good).has_value());
}

}  // namespace
}  // namespace tivorn
