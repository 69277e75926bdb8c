// Click speed of the Windows build: the real engine and Windows input
// facility click into a window of ours over the whole screen, which notes
// when each press arrives. The same figures as bench/clicks.cpp gives on
// X11: clicks per second at a 1 ms interval (default settings, fail-safe
// on), median and 99th percentile of the time between clicks at 10 ms.
// Under Wine they are Wine's figures, not those of Windows.
//
// Prints one line "clicks/s median p99" on standard output, for
// `bench/clicks --wine FILE` to show beside the Linux figures (make bench
// does both), and the figures in words on standard error.
//
//   tests/wine/with-wine-prefix wine build-windows/bench/clicks.exe [clicks at 1 ms] [clicks at 10 ms]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "click_figures.h"
#include "input_backend.h"
#include "win_probe.h"
#include "win_tools.h"

namespace {

using tivorn::bench::Clock;
using tivorn::wintest::ProbeEvent;
using tivorn::wintest::WinProbe;

bool is_left_press(const ProbeEvent& e) {
  return e.kind == ProbeEvent::Kind::button_down && e.button == 1;
}

std::vector<double> engine_run(WinProbe& probe, tivorn::InputBackend& backend, long long clicks,
                               long long interval_ms) {
  probe.clear();
  tivorn::bench::run_engine(backend, clicks, interval_ms);
  const auto wanted = static_cast<std::size_t>(clicks);
  const bool all = probe.wait_until(
      [&](const std::vector<ProbeEvent>& events) {
        std::size_t n = 0;
        for (const auto& e : events) n += is_left_press(e) ? 1 : 0;
        return n >= wanted;
      },
      std::chrono::minutes(5));
  if (!all) std::fprintf(stderr, "clicks: not all %lld clicks arrived\n", clicks);
  std::vector<Clock::time_point> presses;
  for (const auto& e : probe.events())
    if (is_left_press(e)) presses.push_back(e.received);
  return tivorn::bench::gaps_ms(presses);
}

}  // namespace

int main(int argc, char** argv) {
  const long long fast_clicks = argc > 1 ? std::atoll(argv[1]) : 3000;
  const long long paced_clicks = argc > 2 ? std::atoll(argv[2]) : 600;
  try {
    const auto screen = tivorn::wintest::main_screen();
    WinProbe probe({0, 0, screen.width, screen.height});
    tivorn::SystemInputBackend backend;
    // On the probe's window, far from the fail-safe corner.
    backend.move(screen.width / 2, screen.height / 2);

    engine_run(probe, backend, 200, 1);  // warm-up
    const auto fast = engine_run(probe, backend, fast_clicks, 1);
    const auto paced = engine_run(probe, backend, paced_clicks, 10);
    const auto f = tivorn::bench::figures(fast, paced);
    std::fprintf(stderr,
                 "Windows build: %.0f clicks/s at 1 ms; at 10 ms a median gap of %.3f ms, "
                 "99th percentile %.3f ms (%lld and %lld clicks)\n",
                 f.clicks_per_s, f.median_ms, f.p99_ms, fast_clicks, paced_clicks);
    std::printf("%s\n", tivorn::bench::figures_line(f).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clicks: %s\n", e.what());
    return 1;
  }
}
