#include "click_figures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "click_engine.h"
#include "input_backend.h"

namespace tivorn::bench {

std::vector<double> gaps_ms(const std::vector<Clock::time_point>& presses) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < presses.size(); ++i)
    gaps.push_back(std::chrono::duration<double, std::milli>(presses[i] - presses[i - 1]).count());
  return gaps;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

double rate(const std::vector<double>& gaps) {
  double total = 0;
  for (double g : gaps) total += g;
  return gaps.empty() || total <= 0 ? 0 : 1000.0 * static_cast<double>(gaps.size()) / total;
}

ClickFigures figures(const std::vector<double>& fast_gaps, const std::vector<double>& paced_gaps) {
  return {rate(fast_gaps), percentile(paced_gaps, 0.5), percentile(paced_gaps, 0.99)};
}

void run_engine(InputBackend& backend, long long clicks, long long interval_ms,
                std::optional<std::pair<int, int>> fixed_point) {
  ClickEngine engine(backend);
  ClickSettings settings;
  settings.interval_ms = interval_ms;
  settings.repeat_mode = "count";
  settings.repeat_count = clicks;
  if (fixed_point) {
    settings.position_mode = "fixed";
    settings.fixed_x = fixed_point->first;
    settings.fixed_y = fixed_point->second;
  }
  engine.start(settings);
  engine.join();
}

std::string figures_line(const ClickFigures& f) {
  char line[96];
  std::snprintf(line, sizeof line, "%.1f %.3f %.3f", f.clicks_per_s, f.median_ms, f.p99_ms);
  return line;
}

std::optional<ClickFigures> read_figures(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  std::istringstream fields(line);
  ClickFigures f;
  std::string rest;
  // A line written on Windows may end in CR, which >> skips as white space.
  if (!(fields >> f.clicks_per_s >> f.median_ms >> f.p99_ms) || (fields >> rest)) return std::nullopt;
  return f;
}

}  // namespace tivorn::bench
