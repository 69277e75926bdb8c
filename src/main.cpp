#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "gui/run.h"
#include "hotkeys.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tivorn {

// Windows only: coordinates of window, picker and input facility are
// physical pixels on scaled displays. Both functions are looked up at run
// time because older systems lack shcore; their results are ignored.
void _enable_dpi_awareness() {
#if defined(_WIN32)
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (auto set = reinterpret_cast<SetAwareness>(GetProcAddress(shcore, "SetProcessDpiAwareness"))) {
      set(2);  // per-monitor aware
      return;
    }
  }
  if (HMODULE user32 = LoadLibraryW(L"user32.dll")) {
    using SetAware = BOOL(WINAPI*)();
    if (auto set = reinterpret_cast<SetAware>(GetProcAddress(user32, "SetProcessDPIAware"))) set();
  }
#endif
}

}  // namespace tivorn

int main(int argc, char** argv) {
  // The hotkey listener process is this same program started with a marker.
  if (auto status = tivorn::run_hotkey_listener_if_requested(argc, argv)) return *status;
  // --help, --version and unusable arguments are answered before Tk starts,
  // so they work without a display.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto status = tivorn::answer_command_line(args, std::cout, std::cerr)) return *status;
  tivorn::_enable_dpi_awareness();
  return tivorn::run();
}
