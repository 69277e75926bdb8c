// Small helpers for the tests under Wine: running xdotool (a Linux program,
// which Wine starts like any other) against the X display Wine shows its
// windows on, and the size of the main screen.
#pragma once

#include <string>

namespace tivorn::wintest {

// Whether xdotool can be run: under Wine on a Linux with xdotool, not on
// Windows itself.
bool xdotool_available();

// Runs /usr/bin/xdotool with the given arguments and waits for it; true when
// it succeeded.
bool xdotool(const std::string& arguments);

struct ScreenSize {
  int width = 0, height = 0;
};
ScreenSize main_screen();

}  // namespace tivorn::wintest
