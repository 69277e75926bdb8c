// Click speed of the real engine through the wlroots back end against the
// floor the protocol allows, both in one headless sway of its own and
// measured by the same native Wayland window of ours. The floor is a bare
// virtual pointer on a connection of its own that clicks where the pointer
// already is: press, release (each with its frame), flush, then the same
// wait as the engine. The engine runs with the default settings but a fixed
// point on that window, so every click also moves the pointer there. Both
// give the figures of bench/clicks.cpp (clicks per second at 1 ms, median
// and 99th percentile of the gaps at 10 ms); times are those at which the
// window's report of each press reached this process.
//
//   build/bench/wlr_clicks [--figures FILE] [clicks at 1 ms] [clicks at 10 ms]
//
// prints both side by side; FILE receives the back end's figures for
// `clicks --wlroots FILE` (make bench does both).
#include <linux/input-event-codes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "click_figures.h"
#include "input/wlroots/wlr_connection.h"
#include "input/wlroots/wlr_devices.h"
#include "input/wlroots/wlr_facility.h"
#include "input_backend.h"
#include "probe_process.h"
#include "stop_event.h"
#include "sway_rig.h"

namespace {

using tivorn::bench::ClickFigures;
using tivorn::bench::Clock;
using tivorn::test::ProbeProcess;
namespace wlr = tivorn::input::wlr;

// On the probe, which fills the second output (640x480 at 800,0), far from
// the fail-safe corner.
constexpr int POINT_X = 800 + 320, POINT_Y = 240;
// Runs of each kind, alternating which goes first, so that a change of the
// machine's load during the benchmark falls on both alike.
constexpr int ROUNDS = 2;

bool is_press(const std::string& line) { return line.rfind("button 272 pressed", 0) == 0; }

// The gaps between the `clicks` presses that arrive from index `from` on.
std::vector<double> gaps_since(ProbeProcess& probe, std::size_t from, long long clicks) {
  auto presses_since = [&](const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (std::size_t i = from; i < lines.size(); ++i) n += is_press(lines[i]);
    return n;
  };
  probe.wait_for([&](const auto& lines) { return presses_since(lines) >= static_cast<std::size_t>(clicks); },
                 std::chrono::minutes(5));
  const auto lines = probe.lines();
  const auto arrivals = probe.arrivals();
  std::vector<Clock::time_point> presses;
  for (std::size_t i = from; i < lines.size() && i < arrivals.size(); ++i)
    if (is_press(lines[i])) presses.push_back(arrivals[i]);
  return tivorn::bench::gaps_ms(presses);
}

std::vector<double> engine_run(ProbeProcess& probe, tivorn::InputBackend& backend, long long clicks,
                               long long interval_ms) {
  const std::size_t from = probe.size();
  tivorn::bench::run_engine(backend, clicks, interval_ms, std::pair{POINT_X, POINT_Y});
  return gaps_since(probe, from, clicks);
}

// The bare loop: nothing but the protocol's requests and the engine's wait.
class Floor {
 public:
  Floor() {
    pointer_.move(wlr::absolute_motion(connection_.layout(), POINT_X, POINT_Y));
    connection_.roundtrip();
  }

  std::vector<double> run(ProbeProcess& probe, long long clicks, long long interval_ms) {
    const std::size_t from = probe.size();
    // Never set: a wait on it is the engine's wait between clicks.
    tivorn::StopEvent never;
    for (long long i = 0; i < clicks; ++i) {
      pointer_.button(BTN_LEFT, true);
      pointer_.button(BTN_LEFT, false);
      connection_.flush();
      if (i + 1 < clicks) never.wait(static_cast<double>(interval_ms) / 1000.0);
    }
    return gaps_since(probe, from, clicks);
  }

 private:
  wlr::Connection connection_;
  wlr::VirtualPointer pointer_{connection_};
};

void append(std::vector<double>& to, const std::vector<double>& gaps) {
  to.insert(to.end(), gaps.begin(), gaps.end());
}

void print_row(const char* label, const char* format, double back_end, double floor,
               const std::string& against_floor, const char* aim) {
  std::printf("%-30s ", label);
  std::printf(format, back_end);
  std::printf(" ");
  std::printf(format, floor);
  std::printf(" %10s   %s\n", against_floor.c_str(), aim);
}

std::string formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string figures_file;
  if (args.size() >= 2 && args[0] == "--figures") {
    figures_file = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const long long fast_clicks = args.size() > 0 ? std::atoll(args[0].c_str()) : 3000;
  const long long paced_clicks = args.size() > 1 ? std::atoll(args[1].c_str()) : 600;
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
    tivorn::SystemInputBackend backend(wlr::make_wlr_facility());
    Floor floor;

    engine_run(probe, backend, 200, 1);  // warm-up
    floor.run(probe, 200, 1);
    std::vector<double> engine_fast, floor_fast, engine_paced, floor_paced;
    for (int round = 0; round < ROUNDS; ++round) {
      const long long fast = fast_clicks / ROUNDS, paced = paced_clicks / ROUNDS;
      if (round % 2 == 0) {
        append(engine_fast, engine_run(probe, backend, fast, 1));
        append(floor_fast, floor.run(probe, fast, 1));
        append(engine_paced, engine_run(probe, backend, paced, 10));
        append(floor_paced, floor.run(probe, paced, 10));
      } else {
        append(floor_fast, floor.run(probe, fast, 1));
        append(engine_fast, engine_run(probe, backend, fast, 1));
        append(floor_paced, floor.run(probe, paced, 10));
        append(engine_paced, engine_run(probe, backend, paced, 10));
      }
    }
    const ClickFigures engine = tivorn::bench::figures(engine_fast, engine_paced);
    const ClickFigures bare = tivorn::bench::figures(floor_fast, floor_paced);

    if (!figures_file.empty()) {
      std::ofstream out(figures_file);
      out << tivorn::bench::figures_line(engine) << "\n";
      if (!out) throw std::runtime_error("cannot write " + figures_file);
    }
    std::printf("wlroots back end under a headless sway against a bare virtual-pointer loop in the\n"
                "same sway: %lld clicks at 1 ms, %lld clicks at 10 ms, in %d rounds each, at a\n"
                "fixed point; times as received by a native Wayland window\n\n",
                fast_clicks, paced_clicks, ROUNDS);
    std::printf("%-30s %10s %10s %10s   %s\n", "", "back end", "floor", "vs floor", "aim");
    print_row("clicks/s at 1 ms", "%10.0f", engine.clicks_per_s, bare.clicks_per_s,
              bare.clicks_per_s > 0 ? formatted("%.2f x", engine.clicks_per_s / bare.clicks_per_s) : "-",
              ">= 0.9 x");
    print_row("median gap at 10 ms (ms)", "%10.3f", engine.median_ms, bare.median_ms,
              formatted("%+.3f", engine.median_ms - bare.median_ms), "<= +0.3");
    print_row("99th percentile at 10 ms (ms)", "%10.3f", engine.p99_ms, bare.p99_ms,
              formatted("%+.3f", engine.p99_ms - bare.p99_ms), "");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wlr_clicks: %s\n", e.what());
    return 1;
  }
}
