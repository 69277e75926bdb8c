#include "gui/run.h"
#include "hotkeys.h"
#include "platform/platform.h"

namespace tivorn {

// Windows only: coordinates of window, picker and input facility are
// physical pixels on scaled displays. Nothing elsewhere.
void _enable_dpi_awareness() { platform::enable_dpi_awareness(); }

}  // namespace tivorn

int main(int argc, char** argv) {
  // The hotkey listener process is this same program started with a marker.
  if (auto status = tivorn::run_hotkey_listener_if_requested(argc, argv)) return *status;
  tivorn::_enable_dpi_awareness();
  return tivorn::run();
}
