// Windows: display scaling, the font, worker threads and the system timer.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_text.h"

namespace tivorn {

void _enable_dpi_awareness() {
  // Looked up at run time: systems before Windows 8.1 lack shcore, and
  // both results are ignored (a second setting is refused, not harmful).
  if (HMODULE shcore = platform::win32::system_library(L"shcore.dll")) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (auto set = reinterpret_cast<SetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")))) {
      set(2);  // per-monitor aware
      return;
    }
  }
  if (HMODULE user32 = platform::win32::system_library(L"user32.dll")) {
    using SetAware = BOOL(WINAPI*)();
    if (auto set = reinterpret_cast<SetAware>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware"))))
      set();
  }
}

}  // namespace tivorn

namespace tivorn::platform {

BaseFont base_font() { return {"Consolas", 10}; }

std::optional<PermissionHint> input_permission_hint() { return std::nullopt; }

std::vector<ScreenArea> picker_areas() { return {}; }

InputPermissions input_permissions() { return {}; }

void request_input_permissions(const InputPermissions&) {}

void name_this_thread(const char* name) {
  // Windows 10 1607 and later; older systems simply show no name.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set) set(GetCurrentThread(), win32::widen(name).c_str());
}

namespace {

// winmm's timer functions, resolved at run time so that the program's
// link line needs nothing beyond the default libraries.
struct TimerPeriod {
  using Call = UINT(WINAPI*)(UINT);
  Call begin = nullptr;
  Call end = nullptr;
};

const TimerPeriod& timer_period() {
  static const TimerPeriod period = [] {
    TimerPeriod p;
    if (HMODULE winmm = win32::system_library(L"winmm.dll")) {
      p.begin = reinterpret_cast<TimerPeriod::Call>(
          reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
      p.end = reinterpret_cast<TimerPeriod::Call>(
          reinterpret_cast<void*>(GetProcAddress(winmm, "timeEndPeriod")));
    }
    if (!p.begin || !p.end) p = {};
    return p;
  }();
  return period;
}

}  // namespace

// The system timer ticks every 15.6 ms unless a program asks for more; the
// request is process-wide and costs power, so it lasts only for a run.
FineTimer::FineTimer() {
  const TimerPeriod& period = timer_period();
  changed_ = period.begin && period.begin(1) == 0;  // TIMERR_NOERROR
}

FineTimer::~FineTimer() {
  if (changed_) timer_period().end(1);
}

bool hotkeys_need_child_process() { return false; }

std::string own_executable() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return win32::narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace tivorn::platform
