// win_probe.exe [X Y WIDTH HEIGHT]: the probe window as a program of its
// own, for tests that drive a whole program under Wine and watch what it
// clicks and types. Prints "ready", then one line per event as it arrives
// (see describe() in win_probe.h), and after every release a line
// "held keys=… buttons=…" with what the system still holds down (virtual
// key codes, empty when nothing is held). Runs until it is ended.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win_probe.h"
#include "win_tools.h"

namespace {

std::string joined(const std::vector<unsigned>& codes) {
  std::string out;
  for (unsigned c : codes) {
    if (!out.empty()) out += ',';
    out += std::to_string(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using tivorn::wintest::ProbeEvent;
  using tivorn::wintest::WinProbe;
  const auto screen = tivorn::wintest::main_screen();
  WinProbe::Area area{0, 0, screen.width, screen.height};
  if (argc == 5) {
    area = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: win_probe.exe [X Y WIDTH HEIGHT]\n");
    return 2;
  }
  WinProbe probe(area);
  std::printf("ready\n");
  std::fflush(stdout);
  std::size_t shown = 0;
  for (;;) {
    probe.wait_until([&](const auto& events) { return events.size() > shown; }, std::chrono::hours(24));
    const auto events = probe.events();
    for (; shown < events.size(); ++shown) {
      const ProbeEvent& e = events[shown];
      std::printf("%s\n", tivorn::wintest::describe(e).c_str());
      if (e.kind == ProbeEvent::Kind::button_up || e.kind == ProbeEvent::Kind::key_up)
        std::printf("held keys=%s buttons=%s\n", joined(WinProbe::held_keys()).c_str(),
                    joined(WinProbe::held_buttons()).c_str());
    }
    std::fflush(stdout);
  }
}
