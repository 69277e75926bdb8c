// macOS: configuration folder, font, the permissions card, threads, and the
// hotkey listener that must run on a main thread of its own.
#include <mach-o/dyld.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace tivorn::platform {

std::filesystem::path config_dir() {
  return home_dir() / "Library" / "Application Support" / "Tivorn";
}

void enable_dpi_awareness() {}

BaseFont base_font() { return {"Menlo", 12}; }

std::optional<PermissionHint> input_permission_hint() {
  return PermissionHint{
      "macOS",
      "Geht nichts? Datenschutz & Sicherheit → „Bedienungshilfen“ und „Eingabeüberwachung“ "
      "für Tivorn erlauben."};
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
