// The whole window under load (the scenario of program_load_test): clicks
// at a 1 ms interval at the pointer for a minute while xdotool moves the
// pointer and presses hotkeys. Prints how many clicks arrived and how late
// the window's 40 ms polls came.
//
//   make bench            (runs this under a throwaway Xvfb)
//   tests/with-xvfb build/bench/load [seconds]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "load_run.h"

int main(int argc, char** argv) {
  const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: load [seconds > 0]\n");
    return 2;
  }
  char folder[] = "/tmp/tivorn-load-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const auto f = tivorn::test::run_load(std::chrono::seconds(seconds), folder);
  std::filesystem::remove_all(folder);
  if (!f.failure.empty()) {
    std::fprintf(stderr, "load: %s\n", f.failure.c_str());
    return 1;
  }
  const double rate = f.seconds > 0 ? static_cast<double>(f.presses) / f.seconds : 0;
  std::printf("Window under load, interval 1 ms, %.0f s\n", f.seconds);
  std::printf("  clicks received          %zu (%.0f/s), shown %lld\n", f.presses, rate, f.shown_count);
  std::printf("  polls                    %zu (every 40 ms, sooner for a hotkey or a move)\n", f.polls);
  std::printf("  poll gap median          %.1f ms\n", f.median_poll_gap_ms);
  std::printf("  poll gap worst           %.1f ms (%.1f ms late)\n", f.worst_poll_gap_ms,
              f.worst_poll_gap_ms > 40 ? f.worst_poll_gap_ms - 40 : 0.0);
  std::printf("  held afterwards          %zu keys, button mask %u\n", f.held_keycodes.size(),
              f.held_buttons);
  return 0;
}
