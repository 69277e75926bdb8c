// Click speed of the real engine through the wlroots back end, measured by
// a native Wayland window of ours under a headless sway of its own: the
// figures of bench/clicks.cpp (clicks per second at 1 ms, median and 99th
// percentile of the gaps at 10 ms) as one line for it to print beside the
// X11 ones. Times are those at which the window's report of each press
// reached this process.
//
//   build/bench/wlr_clicks [clicks at 1 ms] [clicks at 10 ms] > FILE
//   build/bench/clicks --wlroots FILE      (make bench does both)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "click_figures.h"
#include "input/wlroots/wlr_facility.h"
#include "input_backend.h"
#include "probe_process.h"
#include "sway_rig.h"

namespace {

using tivorn::bench::Clock;
using tivorn::test::ProbeProcess;

// Runs the engine and returns the gaps between the presses it brought.
std::vector<double> engine_run(ProbeProcess& probe, tivorn::InputBackend& backend, long long clicks,
                               long long interval_ms) {
  const std::size_t from = probe.size();
  tivorn::bench::run_engine(backend, clicks, interval_ms);
  auto presses_since = [&](const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (std::size_t i = from; i < lines.size(); ++i) n += lines[i].rfind("button 272 pressed", 0) == 0;
    return n;
  };
  probe.wait_for([&](const auto& lines) { return presses_since(lines) >= static_cast<std::size_t>(clicks); },
                 std::chrono::minutes(5));
  const auto lines = probe.lines();
  const auto arrivals = probe.arrivals();
  std::vector<Clock::time_point> presses;
  for (std::size_t i = from; i < lines.size() && i < arrivals.size(); ++i)
    if (lines[i].rfind("button 272 pressed", 0) == 0) presses.push_back(arrivals[i]);
  return tivorn::bench::gaps_ms(presses);
}

}  // namespace

int main(int argc, char** argv) {
  const long long fast_clicks = argc > 1 ? std::atoll(argv[1]) : 3000;
  const long long paced_clicks = argc > 2 ? std::atoll(argv[2]) : 600;
  const std::string missing = tivorn::test::SwayRig::missing_programs();
  if (!missing.empty()) {
    std::fprintf(stderr, "wlr_clicks: missing %s\n", missing.c_str());
    return 2;
  }
  try {
    tivorn::test::SwayRig rig;
    rig.export_environment();
    ProbeProcess probe("tivorn-probe");
    if (!probe.wait_for_line("ready 640 480")) throw std::runtime_error("the probe window did not show");
    tivorn::SystemInputBackend backend(tivorn::input::wlr::make_wlr_facility());
    backend.move(800 + 320, 240);  // on the probe, far from the fail-safe corner

    engine_run(probe, backend, 200, 1);  // warm-up
    const auto fast = engine_run(probe, backend, fast_clicks, 1);
    const auto paced = engine_run(probe, backend, paced_clicks, 10);
    std::printf("%s\n", tivorn::bench::figures_line(tivorn::bench::figures(fast, paced)).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wlr_clicks: %s\n", e.what());
    return 1;
  }
}
