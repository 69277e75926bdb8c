#include <cstdio>

#include "hotkeys.h"

int main(int argc, char** argv) {
  // The hotkey listener process is this same program started with a marker.
  if (auto status = tivorn::run_hotkey_listener_if_requested(argc, argv)) return *status;
  std::puts("Tivorn 1.0.0: the window is not built yet.");
  return 0;
}
