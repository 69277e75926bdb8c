// The whole window under load for a minute: clicks at a 1 ms interval at
// the pointer while xdotool moves the pointer and presses hotkeys. Every
// click is counted, nothing stays held, and the window still answers. How
// late the polls came is a figure for the benchmark (make bench), printed
// here too, but never a condition of the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "load_run.h"
#include "temp_dir.h"

namespace tivorn {
namespace {

// TIVORN_LOAD_SECONDS shortens (or lengthens) the minute for a quick look.
std::chrono::seconds clicking_time() {
  if (const char* text = std::getenv("TIVORN_LOAD_SECONDS")) {
    const long seconds = std::strtol(text, nullptr, 10);
    if (seconds > 0) return std::chrono::seconds(seconds);
  }
  return std::chrono::seconds(60);
}

TEST(ProgramUnderLoad, EveryClickOfAMinuteAtOneMillisecondIsCounted) {
  test::TempDir home;
  const test::LoadFigures f = test::run_load(clicking_time(), home.path());
  std::printf("load: %zu clicks in %.1f s, %zu polls, worst poll gap %.1f ms, median %.1f ms\n",
              f.presses, f.seconds, f.polls, f.worst_poll_gap_ms, f.median_poll_gap_ms);
  RecordProperty("clicks", std::to_string(f.presses));
  RecordProperty("worst_poll_gap_ms", std::to_string(f.worst_poll_gap_ms));

  ASSERT_EQ(f.failure, "");
  EXPECT_GT(f.presses, 0u);
  EXPECT_EQ(f.shown_count, static_cast<long long>(f.presses)) << "the count shown";
  EXPECT_EQ(f.releases, f.presses) << "a press without its release";
  EXPECT_TRUE(f.hotkey_after_load) << "F7 after the run changed nothing";
  EXPECT_EQ(f.exit_status, 0);
  EXPECT_EQ(f.held_keycodes, std::vector<unsigned>{});
  EXPECT_EQ(f.held_buttons, 0u);
  EXPECT_GT(f.polls, 0u) << "no poll ran during the load";
}

}  // namespace
}  // namespace tivorn
