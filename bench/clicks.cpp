// Click speed of the real engine and X11 backend against xdotool, measured
// in the same run by an X client of ours that receives the clicks: clicks
// per second at a 1 ms interval (default settings, fail-safe on) and the
// median and 99th percentile of the time between clicks at 10 ms.
//
//   make bench            (runs this under a throwaway Xvfb)
//   tests/with-xvfb build/bench/clicks [clicks at 1 ms] [clicks at 10 ms]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine.h"
#include "xprobe.h"

namespace {

using tivorn::support::ProbeEvent;
using tivorn::support::XProbe;

struct Figures {
  double clicks_per_s = 0;
  double median_ms = 0;
  double p99_ms = 0;
};

// Times between consecutive left-button presses the probe received.
std::vector<double> gaps_ms(const std::vector<ProbeEvent>& events) {
  std::vector<double> gaps;
  std::optional<std::chrono::steady_clock::time_point> last;
  for (const auto& e : events) {
    if (e.kind != ProbeEvent::Kind::button_press || e.button != 1) continue;
    if (last) gaps.push_back(std::chrono::duration<double, std::milli>(e.received - *last).count());
    last = e.received;
  }
  return gaps;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Waits until `clicks` presses have arrived and returns the events.
std::vector<ProbeEvent> collect(XProbe& probe, std::size_t clicks) {
  probe.wait_until(
      [&](const std::vector<ProbeEvent>& events) {
        std::size_t n = 0;
        for (const auto& e : events)
          if (e.kind == ProbeEvent::Kind::button_press && e.button == 1) ++n;
        return n >= clicks;
      },
      std::chrono::minutes(5));
  probe.settle();
  return probe.events();
}

double rate(const std::vector<double>& gaps) {
  double total = 0;
  for (double g : gaps) total += g;
  return gaps.empty() ? 0 : 1000.0 * static_cast<double>(gaps.size()) / total;
}

std::vector<double> engine_run(XProbe& probe, tivorn::InputBackend& backend, long long clicks,
                               long long interval_ms) {
  probe.clear();
  tivorn::ClickEngine engine(backend);
  tivorn::ClickSettings settings;  // defaults: left single click at the pointer, fail-safe on
  settings.interval_ms = interval_ms;
  settings.repeat_mode = "count";
  settings.repeat_count = clicks;
  engine.start(settings);
  engine.join();
  return gaps_ms(collect(probe, static_cast<std::size_t>(clicks)));
}

std::vector<double> xdotool_run(XProbe& probe, long long clicks, long long delay_ms) {
  probe.clear();
  const std::string command = "xdotool click --repeat " + std::to_string(clicks) + " --delay " +
                              std::to_string(delay_ms) + " 1";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "clicks: \"%s\" failed\n", command.c_str());
    return {};
  }
  return gaps_ms(collect(probe, static_cast<std::size_t>(clicks)));
}

}  // namespace

int main(int argc, char** argv) {
  const long long fast_clicks = argc > 1 ? std::atoll(argv[1]) : 3000;
  const long long paced_clicks = argc > 2 ? std::atoll(argv[2]) : 600;
  try {
    XProbe probe;
    tivorn::SystemInputBackend backend;
    backend.move(640, 480);  // on the probe's window, far from the fail-safe corner

    engine_run(probe, backend, 200, 1);  // warm-up: connections, caches, CPU clock
    Figures tivorn, xdotool;
    tivorn.clicks_per_s = rate(engine_run(probe, backend, fast_clicks, 1));
    xdotool.clicks_per_s = rate(xdotool_run(probe, fast_clicks, 1));
    const auto tivorn_gaps = engine_run(probe, backend, paced_clicks, 10);
    const auto xdotool_gaps = xdotool_run(probe, paced_clicks, 10);
    tivorn.median_ms = percentile(tivorn_gaps, 0.5);
    tivorn.p99_ms = percentile(tivorn_gaps, 0.99);
    xdotool.median_ms = percentile(xdotool_gaps, 0.5);
    xdotool.p99_ms = percentile(xdotool_gaps, 0.99);

    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("%lld clicks at 1 ms, %lld clicks at 10 ms, times as received by an X client\n\n",
                fast_clicks, paced_clicks);
    std::printf("%-30s %10s %10s %10s   %s\n", "", "Tivorn", "xdotool", "ratio", "aim");
    std::printf("%-30s %10.0f %10.0f %10.2f   %s\n", "clicks/s at 1 ms", tivorn.clicks_per_s,
                xdotool.clicks_per_s, ratio(tivorn.clicks_per_s, xdotool.clicks_per_s),
                ">= xdotool, <= 1000");
    std::printf("%-30s %10.3f %10.3f %10.2f   %s\n", "median gap at 10 ms (ms)", tivorn.median_ms,
                xdotool.median_ms, ratio(tivorn.median_ms, xdotool.median_ms), "9.8 … 10.2");
    std::printf("%-30s %10.3f %10.3f %10.2f   %s\n", "99th percentile at 10 ms (ms)",
                tivorn.p99_ms, xdotool.p99_ms, ratio(tivorn.p99_ms, xdotool.p99_ms), "< 10.6");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clicks: %s\n", e.what());
    return 1;
  }
}
