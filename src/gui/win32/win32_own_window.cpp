// Windows: the window the system would give a click at the point
// (WindowFromPoint, which skips hidden windows and those that let clicks
// through), taken up to its top-level; ours when this process made it. The
// listener reports physical pixels of the virtual desktop and the process is
// per-monitor DPI aware, so the point needs no conversion.
#include <windows.h>

#include "gui/own_window.h"

namespace tivorn {

std::function<bool(int, int)> own_window_test(tk::Interp&) {
  const DWORD ours = GetCurrentProcessId();
  return [ours](int x, int y) {
    const HWND hit = WindowFromPoint(POINT{x, y});
    if (!hit) return false;
    const HWND top = GetAncestor(hit, GA_ROOT);
    DWORD owner = 0;
    GetWindowThreadProcessId(top ? top : hit, &owner);
    return owner == ours;
  };
}

}  // namespace tivorn
