#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "gui/run.h"
#include "hotkey_manager.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // The hotkey listener process is this same program started with a marker.
  if (auto status = tivorn::run_hotkey_listener_if_requested(argc, argv)) return *status;
  // --help, --version and unusable arguments are answered before Tk starts,
  // so they work without a display.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto status = tivorn::answer_command_line(args, std::cout, std::cerr)) return *status;
  tivorn::_enable_dpi_awareness();
  tivorn::RunParts parts;
  parts.argv0 = argc > 0 ? argv[0] : nullptr;
  return tivorn::run(parts);
}
