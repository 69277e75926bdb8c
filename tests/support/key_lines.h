// Key events that listeners report, as one line of text each
// ("press name=shift_l char=- vk=65505"), so that a test compares what
// arrived with one list; and the lines a test typed before its end mark F12.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "event_log.h"
#include "input/facility.h"

namespace tivorn::test {

// Control characters as U+XXXX, so that a line stays readable in a failure.
inline std::string readable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "U+%04X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

inline std::string key_line(const char* what, const KeyEvent& key) {
  std::string line = what;
  line += " name=" + key.name.value_or("-");
  line += " char=" + (key.char_ ? readable(*key.char_) : std::string("-"));
  line += " vk=" + (key.vk ? std::to_string(*key.vk) : std::string("-"));
  return line;
}

// Waits for `end_release` (the line of the end mark's release, whose key
// code differs between systems), empties the log and returns what came
// before the end mark's first line.
inline std::vector<std::string> take_before_end_mark(EventLog& log, const std::string& end_release) {
  EXPECT_TRUE(log.wait_for(end_release));
  const auto lines = log.lines();
  log.clear();
  std::vector<std::string> before;
  for (const auto& line : lines) {
    if (line.find("name=f12") != std::string::npos) break;
    before.push_back(line);
  }
  return before;
}

}  // namespace tivorn::test
