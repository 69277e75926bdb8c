// The current keyboard layout as every thread may use it. Newer macOS stops
// a program that asks the Text Input Sources anything off the main thread,
// yet keys are typed on the clicker's worker and described on an event
// tap's thread. So the main thread keeps a copy of the layout's key data:
// taken when the watch starts and again whenever the user selects another
// input source (a distributed notification, which arrives on the main
// thread's run loop). UCKeyTranslate works on such a copy from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tivorn::input::quartz {

struct LayoutCopy {
  std::vector<uint8_t> key_data;  // the layout's 'uchr' data; empty when it has none
  uint8_t keyboard_type = 0;      // LMGetKbdType() when the copy was taken
};

// On the main thread: takes a copy now and keeps it current from then on
// (once per process; later calls only take a fresh copy). Elsewhere it does
// nothing.
void watch_keyboard_layout();

// The layout: on the main thread the one current at this moment, elsewhere
// the main thread's last copy; null when no copy has been taken yet.
std::shared_ptr<const LayoutCopy> current_layout();

}  // namespace tivorn::input::quartz
