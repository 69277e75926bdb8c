// Click speed of the real engine and X11 backend against xdotool, measured
// in the same run by an X client of ours that receives the clicks: clicks
// per second at a 1 ms interval (default settings, fail-safe on) and the
// median and 99th percentile of the time between clicks at 10 ms. Given
// the figures of the Windows build under Wine (bench/win32_clicks.cpp) or of
// the wlroots back end (bench/wlr_clicks.cpp), it prints each in a column of
// its own.
//
//   make bench            (runs this under a throwaway Xvfb)
//   tests/with-xvfb build/bench/clicks [--wine FILE] [--wlroots FILE] [clicks at 1 ms] [clicks at 10 ms]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "click_figures.h"
#include "input_backend.h"
#include "xprobe.h"

namespace {

using tivorn::bench::ClickFigures;
using tivorn::bench::Clock;
using tivorn::support::ProbeEvent;
using tivorn::support::XProbe;

bool is_left_press(const ProbeEvent& e) {
  return e.kind == ProbeEvent::Kind::button_press && e.button == 1;
}

// Waits until `clicks` presses have arrived and returns when each arrived.
std::vector<double> collect_gaps(XProbe& probe, std::size_t clicks) {
  probe.wait_until(
      [&](const std::vector<ProbeEvent>& events) {
        std::size_t n = 0;
        for (const auto& e : events) n += is_left_press(e) ? 1 : 0;
        return n >= clicks;
      },
      std::chrono::minutes(5));
  probe.settle();
  std::vector<Clock::time_point> presses;
  for (const auto& e : probe.events())
    if (is_left_press(e)) presses.push_back(e.received);
  return tivorn::bench::gaps_ms(presses);
}

std::vector<double> engine_run(XProbe& probe, tivorn::InputBackend& backend, long long clicks,
                               long long interval_ms) {
  probe.clear();
  tivorn::bench::run_engine(backend, clicks, interval_ms);
  return collect_gaps(probe, static_cast<std::size_t>(clicks));
}

std::vector<double> xdotool_run(XProbe& probe, long long clicks, long long delay_ms) {
  probe.clear();
  const std::string command = "xdotool click --repeat " + std::to_string(clicks) + " --delay " +
                              std::to_string(delay_ms) + " 1";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "clicks: \"%s\" failed\n", command.c_str());
    return {};
  }
  return collect_gaps(probe, static_cast<std::size_t>(clicks));
}

void print_row(const char* label, const char* format, double tivorn, double xdotool,
               const std::vector<std::optional<double>>& others, const char* aim) {
  const double ratio = xdotool > 0 ? tivorn / xdotool : 0.0;
  std::printf("%-30s ", label);
  std::printf(format, tivorn);
  std::printf(" ");
  std::printf(format, xdotool);
  std::printf(" %10.2f", ratio);
  for (const auto& other : others) {
    if (!other) continue;
    std::printf(" ");
    std::printf(format, *other);
  }
  std::printf("   %s\n", aim);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Figures of other back ends, each from a file of its own benchmark.
  std::optional<ClickFigures> wine, wlroots;
  while (args.size() >= 2 && (args[0] == "--wine" || args[0] == "--wlroots")) {
    auto& target = args[0] == "--wine" ? wine : wlroots;
    target = tivorn::bench::read_figures(args[1]);
    if (!target) {
      std::fprintf(stderr, "clicks: no figures in %s\n", args[1].c_str());
      return 1;
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  const long long fast_clicks = args.size() > 0 ? std::atoll(args[0].c_str()) : 3000;
  const long long paced_clicks = args.size() > 1 ? std::atoll(args[1].c_str()) : 600;
  try {
    XProbe probe;
    tivorn::SystemInputBackend backend;
    backend.move(640, 480);  // on the probe's window, far from the fail-safe corner

    engine_run(probe, backend, 200, 1);  // warm-up: connections, caches, CPU clock
    const auto tivorn_fast = engine_run(probe, backend, fast_clicks, 1);
    const auto xdotool_fast = xdotool_run(probe, fast_clicks, 1);
    const auto tivorn_paced = engine_run(probe, backend, paced_clicks, 10);
    const auto xdotool_paced = xdotool_run(probe, paced_clicks, 10);
    const ClickFigures tivorn = tivorn::bench::figures(tivorn_fast, tivorn_paced);
    const ClickFigures xdotool = tivorn::bench::figures(xdotool_fast, xdotool_paced);

    std::printf("%lld clicks at 1 ms, %lld clicks at 10 ms, times as received by an X client\n",
                fast_clicks, paced_clicks);
    if (wine)
      std::printf("Windows build under Wine: the same settings, times as received by a Win32 window\n");
    if (wlroots)
      std::printf("wlroots back end under a headless sway: the same settings, times as received by a\n"
                  "native Wayland window\n");
    std::printf("\n%-30s %10s %10s %10s", "", "Tivorn", "xdotool", "ratio");
    if (wine) std::printf(" %10s", "Wine");
    if (wlroots) std::printf(" %10s", "wlroots");
    std::printf("   %s\n", "aim (Linux)");
    auto others = [&](double ClickFigures::*field) {
      std::vector<std::optional<double>> values;
      for (const auto* figures : {&wine, &wlroots})
        values.push_back(*figures ? std::optional<double>((**figures).*field) : std::nullopt);
      return values;
    };
    print_row("clicks/s at 1 ms", "%10.0f", tivorn.clicks_per_s, xdotool.clicks_per_s,
              others(&ClickFigures::clicks_per_s), ">= xdotool, <= 1000");
    print_row("median gap at 10 ms (ms)", "%10.3f", tivorn.median_ms, xdotool.median_ms,
              others(&ClickFigures::median_ms), "9.8 … 10.2");
    print_row("99th percentile at 10 ms (ms)", "%10.3f", tivorn.p99_ms, xdotool.p99_ms,
              others(&ClickFigures::p99_ms), "< 10.6");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clicks: %s\n", e.what());
    return 1;
  }
}
