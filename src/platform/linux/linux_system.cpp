// Linux (X11): configuration folder after the XDG rules, Tk's fixed font,
// worker threads and the hotkey listener's tie to its parent.
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/config_dir.h"
#include "platform/platform.h"

namespace tivorn {

std::filesystem::path config_dir() {
  // The XDG rules: an empty or relative value counts as unset.
  if (auto xdg = platform::environment("XDG_CONFIG_HOME");
      xdg && std::filesystem::path(*xdg).is_absolute())
    return std::filesystem::path(*xdg) / "tivorn";
  return platform::home_dir() / ".config" / "tivorn";
}

void _enable_dpi_awareness() {}

}  // namespace tivorn

namespace tivorn::platform {

BaseFont base_font() { return {"", 10}; }

std::optional<PermissionHint> input_permission_hint() { return std::nullopt; }

std::vector<ScreenArea> picker_areas() { return {}; }

InputPermissions input_permissions() { return {}; }

void request_input_permissions(const InputPermissions&) {}

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

// The timer slack is the thread's own; 1 µs keeps 1 ms waits at 1 ms.
FineTimer::FineTimer() {
  const int previous = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
  if (previous >= 0 && prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0) {
    previous_ = static_cast<unsigned long>(previous);
    changed_ = true;
  }
}

FineTimer::~FineTimer() {
  if (changed_) prctl(PR_SET_TIMERSLACK, previous_, 0UL, 0UL, 0UL);
}

bool hotkeys_need_child_process() { return false; }

std::string own_executable() { return "/proc/self/exe"; }

bool follow_parent(std::optional<long> parent_id) {
  // The signal comes when the thread that started us ends, which for the
  // window is its UI thread, the thread that lives as long as the program.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Already orphaned before the line above: our parent is no longer the
  // program that started us.
  return !parent_id || *parent_id == ::getppid();
}

}  // namespace tivorn::platform
