// The whole program under load, shared by its test and its benchmark: the
// window (run(), as main starts it) on the real X11 input facility clicks
// at a 1 ms interval at the pointer while xdotool moves the pointer and
// presses hotkeys; an X client of ours receives the clicks.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tivorn::test {

struct LoadFigures {
  std::string failure;          // what did not happen as planned; empty: all did
  long long shown_count = -1;   // the window's click count once the run ended
  std::size_t presses = 0;      // left presses and releases our client received
  std::size_t releases = 0;
  std::size_t polls = 0;        // polls of the window during the run
  double worst_poll_gap_ms = 0; // longest time from one poll to the next
  double median_poll_gap_ms = 0;
  double seconds = 0;           // how long the clicks ran
  bool hotkey_after_load = false;  // F7 after the run remembered the pointer
  int exit_status = -1;            // of run(), after the window was asked to close
  std::vector<unsigned> held_keycodes;  // on the server afterwards
  unsigned held_buttons = 0;
};

// Runs the scenario on the calling thread, which becomes the window's UI
// thread; config_home is the configuration folder's parent
// (XDG_CONFIG_HOME is pointed there while it runs). Needs $DISPLAY, the
// screen's right half free and xdotool.
LoadFigures run_load(std::chrono::seconds clicking, const std::filesystem::path& config_home);

}  // namespace tivorn::test
