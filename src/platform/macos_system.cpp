// macOS: configuration folder, font, the permissions card, the picker's
// area over all displays, threads, and the hotkey listener that must run
// on a main thread of its own.
#include <mach-o/dyld.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "input/quartz_screen.h"
#include "platform/platform.h"
#include "settings.h"

namespace tivorn {

std::filesystem::path config_dir() {
  return platform::home_dir() / "Library" / "Application Support" / "Tivorn";
}

void _enable_dpi_awareness() {}

}  // namespace tivorn

namespace tivorn::platform {

BaseFont base_font() { return {"Menlo", 12}; }

std::optional<PermissionHint> input_permission_hint() {
  return PermissionHint{
      "macOS",
      "Geht nichts? Datenschutz & Sicherheit → „Bedienungshilfen“ und „Eingabeüberwachung“ "
      "für Tivorn erlauben."};
}

std::optional<ScreenArea> picker_area() {
  const auto displays = input::quartz::display_bounds();
  if (displays.empty()) return std::nullopt;
  double left = displays[0].origin.x, top = displays[0].origin.y;
  double right = left + displays[0].size.width, bottom = top + displays[0].size.height;
  for (const CGRect& r : displays) {
    left = std::min(left, r.origin.x);
    top = std::min(top, r.origin.y);
    right = std::max(right, r.origin.x + r.size.width);
    bottom = std::max(bottom, r.origin.y + r.size.height);
  }
  return ScreenArea{static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                    static_cast<int>(std::ceil(right - left)),
                    static_cast<int>(std::ceil(bottom - top))};
}

void name_this_thread(const char* name) { pthread_setname_np(name); }

// macOS keeps short waits short without being asked.
FineTimer::FineTimer() {}
FineTimer::~FineTimer() {}

bool hotkeys_need_child_process() { return true; }

std::string own_executable() {
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  return buffer.data();
}

// No signal on the parent's death here: the listener process learns of it
// from the program's end of the channel closing (ParentWatch), and the
// program terminates it in stop().
bool follow_parent(std::optional<long> parent_id) {
  return !parent_id || *parent_id == ::getppid();
}

}  // namespace tivorn::platform
