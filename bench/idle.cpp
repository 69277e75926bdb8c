// What Tivorn costs while it only sits there, next to a bare Tk window with
// the same widgets (bare_window), measured in one run under one X server:
//   - idle CPU: user + system time from /proc/PID/stat over 20 s of rest;
//   - time from the start of the process until its window is mapped (the
//     MapNotify an X client of ours sees);
//   - resident memory (VmRSS) after the rest;
// and for Tivorn the time from an F6 press to the first click arriving at an
// X client of ours: 20 tries, 1000 ms apart, median and worst.
//
//   make bench             (runs this under a throwaway Xvfb)
//   tests/with-xvfb build/bench/idle [seconds of rest] [tries]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_environment.h"
#include "settings.h"
#include "xprobe.h"

namespace {

using Clock = std::chrono::steady_clock;
using tivorn::support::ProbeEvent;
using tivorn::support::XProbe;
using tivorn::test::ChildEnvironment;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A program under measurement, started with a configuration folder of its own.
class Program {
 public:
  Program(const std::string& path, const std::filesystem::path& home) {
    ChildEnvironment environment(home);
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    started_ = Clock::now();
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environment.envp()) != 0)
      throw std::runtime_error("cannot start " + path);
  }
  ~Program() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

  // User plus system CPU time so far, in milliseconds.
  double cpu_ms() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  double rss_mib() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
  }

 private:
  pid_t pid_ = -1;
  Clock::time_point started_;
};

// Waits for the MapNotify of a top-level window titled "Tivorn"; the time
// it arrived.
Clock::time_point wait_mapped(Display* d) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type != MapNotify) continue;
      const auto seen = Clock::now();
      char* name = nullptr;
      if (XFetchName(d, event.xmap.window, &name) && name) {
        const bool ours = std::string(name) == "Tivorn";
        XFree(name);
        if (ours) return seen;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  throw std::runtime_error("no window titled Tivorn was mapped");
}

struct Figures {
  double idle_ms_per_s = 0;
  double visible_ms = 0;
  double rss_mib = 0;
};

Figures measure_idle(const std::string& path, Display* d, int rest_s) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                     ("tivorn-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  Figures figures;
  {
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True);
    Program program(path, home);
    figures.visible_ms = ms_between(program.started(), wait_mapped(d));
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
    // Start-up work (fonts, layout, the first redraws) settles first.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double before = program.cpu_ms();
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(rest_s));
    const double used = program.cpu_ms() - before;
    figures.idle_ms_per_s = used / (ms_between(from, Clock::now()) / 1000.0);
    figures.rss_mib = program.rss_mib();
  }
  std::filesystem::remove_all(home);
  return figures;
}

// Presses F6 the way a user's test script does.
void press_f6() {
  if (std::system("xdotool key F6") != 0) throw std::runtime_error("xdotool key F6 failed");
}

std::vector<double> measure_latency(const std::string& path, Display* d, int tries) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                     ("tivorn-bench-latency-" + std::to_string(getpid()));
  // One click per F6 at a point on the probe. The probe has the keyboard
  // focus, so it sees the F6 too (Tivorn's listener hears it wherever the
  // focus is): both times come from the X server's clock, and the start of
  // the xdotool process is not part of the figure.
  XProbe probe(XProbe::Area{800, 200, 200, 200}, XProbe::Focus::take);
  tivorn::AppConfig config;
  config.click.position_mode = "fixed";
  config.click.fixed_x = 900;
  config.click.fixed_y = 300;
  config.click.repeat_mode = "count";
  config.click.repeat_count = 1;
  config.window_geometry = "660x520+10+10";
  tivorn::save_config(config, home / "tivorn" / "config.json");

  std::vector<double> latencies;
  {
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True);
    Program program(path, home);
    wait_mapped(d);
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
    // The keyboard listener starts a moment after the window shows: press
    // until a click comes back.
    auto presses = [&] { return probe.count(ProbeEvent::Kind::button_press, 1); };
    for (int i = 0; i < 30 && presses() == 0; ++i) {
      press_f6();
      probe.wait_until(
          [](const auto& events) {
            for (const auto& e : events)
              if (e.kind == ProbeEvent::Kind::button_press) return true;
            return false;
          },
          std::chrono::seconds(1));
    }
    if (presses() == 0) throw std::runtime_error("F6 brings no click");
    probe.wait_quiet(std::chrono::milliseconds(500));

    for (int i = 0; i < tries; ++i) {
      probe.clear();
      const auto started = Clock::now();
      press_f6();
      const auto key_and_click = [](const std::vector<ProbeEvent>& events) {
        std::optional<unsigned long> key, click;
        for (const auto& e : events) {
          if (e.kind == ProbeEvent::Kind::key_press && !key) key = e.server_time;
          if (e.kind == ProbeEvent::Kind::button_press && !click) click = e.server_time;
        }
        return std::make_pair(key, click);
      };
      if (!probe.wait_until(
              [&](const auto& events) {
                auto [key, click] = key_and_click(events);
                return key && click;
              },
              std::chrono::seconds(20)))
        throw std::runtime_error("an F6 brought no click");
      auto [key, click] = key_and_click(probe.events());
      latencies.push_back(static_cast<double>(static_cast<long>(*click - *key)));
      std::this_thread::sleep_until(started + std::chrono::milliseconds(1000));
    }
  }
  std::filesystem::remove_all(home);
  return latencies;
}

}  // namespace

int main(int argc, char** argv) {
  const int rest_s = argc > 1 ? std::atoi(argv[1]) : 20;
  const int tries = argc > 2 ? std::atoi(argv[2]) : 20;
  try {
    Display* d = XOpenDisplay(nullptr);
    if (!d) throw std::runtime_error("no X display");
    // A first start fills the file system cache for both (Tk's library,
    // fonts); the figures below are those of warm starts.
    measure_idle(BARE_WINDOW_PROGRAM, d, 0);
    const Figures bare = measure_idle(BARE_WINDOW_PROGRAM, d, rest_s);
    const Figures tivorn = measure_idle(TIVORN_PROGRAM, d, rest_s);
    std::vector<double> latencies = measure_latency(TIVORN_PROGRAM, d, tries);
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    const double worst = latencies.back();

    std::printf("idle over %d s, %d F6 presses 1000 ms apart\n\n", rest_s, tries);
    std::printf("%-34s %10s %10s   %s\n", "", "bare Tk", "Tivorn", "aim");
    std::printf("%-34s %10.2f %10.2f   %s\n", "idle CPU (ms per s)", bare.idle_ms_per_s,
                tivorn.idle_ms_per_s, "<= 3");
    std::printf("%-34s %9.3f%% %9.3f%%   %s\n", "idle CPU (share of a core)",
                bare.idle_ms_per_s / 10.0, tivorn.idle_ms_per_s / 10.0, "<= 0.3 %");
    std::printf("%-34s %10.0f %10.0f\n", "window mapped after start (ms)", bare.visible_ms,
                tivorn.visible_ms);
    std::printf("%-34s %10.1f %10.1f\n", "resident memory (MiB)", bare.rss_mib, tivorn.rss_mib);
    std::printf("%-34s %10s %10.0f\n", "F6 to first click, median (ms)", "", median);
    std::printf("%-34s %10s %10.0f   %s\n", "F6 to first click, worst (ms)", "", worst, "<= 5");
    std::printf("\nF6 to first click, every try, sorted (ms):");
    for (double l : latencies) std::printf(" %.0f", l);
    std::printf("\n(F6 to click: X server times of the key press and of the button press,\n"
                " whole milliseconds)\n");
    XCloseDisplay(d);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "idle: %s\n", e.what());
    return 1;
  }
}
