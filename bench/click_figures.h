// The figures of a click run, from the times its presses arrived at a window
// of ours: clicks per second, and the median and 99th percentile of the time
// between two clicks. Shared by the click benchmark of each platform, so
// that their figures mean the same.
#pragma once

#include <chrono>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace tivorn {
class InputBackend;
}

namespace tivorn::bench {

using Clock = std::chrono::steady_clock;

// Times between consecutive presses, in milliseconds.
std::vector<double> gaps_ms(const std::vector<Clock::time_point>& presses);
// The value below which the share p (0 … 1) of values lies; 0 for none.
double percentile(std::vector<double> values, double p);
// Clicks per second over the gaps; 0 for none.
double rate(const std::vector<double>& gaps);

// What one platform's run gives: the rate at 1 ms and the gaps at 10 ms.
struct ClickFigures {
  double clicks_per_s = 0;
  double median_ms = 0;
  double p99_ms = 0;
};
ClickFigures figures(const std::vector<double>& fast_gaps, const std::vector<double>& paced_gaps);

// Runs the real click engine for `clicks` clicks at `interval_ms` with the
// default settings otherwise (left single click at the pointer, fail-safe
// on; at `fixed_point` instead where one is given) and returns when it has
// ended.
void run_engine(InputBackend& backend, long long clicks, long long interval_ms,
                std::optional<std::pair<int, int>> fixed_point = std::nullopt);

// One line "clicks/s median p99", how the Windows benchmark under Wine hands
// its figures to the Linux one, which prints both side by side. read_figures
// gives nothing for a file that is missing or holds anything else.
std::string figures_line(const ClickFigures& figures);
std::optional<ClickFigures> read_figures(const std::string& file);

}  // namespace tivorn::bench
