// macOS: configuration folder, font, the permissions card, the picker's
// overlays, one per display, threads, and the hotkey listener that must run
// on a main thread of its own.
#include <mach-o/dyld.h>
#include <pthread.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "input/quartz/quartz_screen.h"
#include "platform/config_dir.h"
#include "platform/platform.h"

namespace tivorn {

std::filesystem::path config_dir() {
  return platform::home_dir() / "Library" / "Application Support" / "Tivorn";
}

void _enable_dpi_awareness() {}

}  // namespace tivorn

namespace tivorn::platform {

BaseFont base_font() { return {"Menlo", 12}; }

// The Mac's card also says why a hotkey on an F-key may seem dead: Apple
// keyboards send brightness, volume and the like from the top row unless
// Fn is held or the system setting says otherwise.
std::optional<PermissionHint> input_permission_hint() {
  return PermissionHint{
      "macOS",
      "Geht nichts? Datenschutz & Sicherheit → „Bedienungshilfen“ und „Eingabeüberwachung“ "
      "für Tivorn erlauben.\n\n"
      "F-Tasten auf Apple-Tastaturen brauchen fn, außer unter Tastatur ist „F1, F2 usw. als "
      "Standard-Funktionstasten verwenden“ an."};
}

std::vector<ScreenArea> picker_areas() {
  std::vector<ScreenArea> areas;
  for (const CGRect& r : input::quartz::display_bounds()) {
    // Whole pixels that cover the display, also where a scaled mode gives
    // it fractional bounds.
    const double left = std::floor(r.origin.x), top = std::floor(r.origin.y);
    areas.push_back({static_cast<int>(left), static_cast<int>(top),
                     static_cast<int>(std::ceil(r.origin.x + r.size.width - left)),
                     static_cast<int>(std::ceil(r.origin.y + r.size.height - top))});
  }
  return areas;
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
