#include "input/win32/win32_screen.h"

#include <algorithm>

namespace tivorn::input::win32 {

namespace {

using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

SetContext set_thread_context() {
  static const SetContext function = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<SetContext>(
                        reinterpret_cast<void*>(GetProcAddress(user32, "SetThreadDpiAwarenessContext")))
                  : nullptr;
  }();
  return function;
}

}  // namespace

PhysicalPixels::PhysicalPixels() {
  if (auto set = set_thread_context()) {
    DPI_AWARENESS_CONTEXT previous = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (!previous) previous = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);  // before 10 1703
    previous_ = previous;
  }
}

PhysicalPixels::~PhysicalPixels() {
  if (previous_) set_thread_context()(static_cast<DPI_AWARENESS_CONTEXT>(previous_));
}

VirtualScreen virtual_screen() {
  VirtualScreen screen;
  screen.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  screen.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  screen.width = std::max(1, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  screen.height = std::max(1, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  return screen;
}

POINT clamp_to_desktop(int x, int y) {
  const VirtualScreen screen = virtual_screen();
  POINT p;
  p.x = std::clamp<long>(x, screen.left, static_cast<long>(screen.left) + screen.width - 1);
  p.y = std::clamp<long>(y, screen.top, static_cast<long>(screen.top) + screen.height - 1);
  HMONITOR monitor = MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoW(monitor, &info)) {
    const RECT& r = info.rcMonitor;
    if (r.right > r.left && r.bottom > r.top) {
      p.x = std::clamp<long>(p.x, r.left, r.right - 1);
      p.y = std::clamp<long>(p.y, r.top, r.bottom - 1);
    }
  }
  return p;
}

long normalized(int pixel, int origin, int extent) {
  const long long offset = static_cast<long long>(pixel) - origin;
  const long long n = (offset * 65536 + extent - 1) / extent;
  return static_cast<long>(std::clamp<long long>(n, 0, 65535));
}

}  // namespace tivorn::input::win32
