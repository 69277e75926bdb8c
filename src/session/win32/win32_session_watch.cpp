// Windows ends a session in two steps: WM_QUERYENDSESSION asks every
// top-level window whether it may end, WM_ENDSESSION tells them the answer,
// and after WM_ENDSESSION returns the process may be ended at any moment.
// Unlike an X server, Windows does not release the keys and buttons that a
// dead process pressed through SendInput, so the window's quit function
// stops, releases and saves while WM_ENDSESSION is handled, and the input
// facility then lets go of anything a worker still held.
//
// Tk's own window procedure turns WM_QUERYENDSESSION into the protocol
// WM_SAVE_YOURSELF, but a handler that destroys the window there makes the
// answer "no" and holds the log-off up. A hidden window of the watch's own
// takes both messages instead: it always says "yes" and quits when the end
// is certain (a log-off that another program refused goes on running).
//
// There are no quit signals and no display connection to lose here.
#include "session/session_watch.h"

#include <windows.h>

#include <stdexcept>
#include <utility>

#include "input/facility.h"

namespace tivorn {

namespace {

constexpr wchar_t WATCH_CLASS[] = L"TivornSessionEnd";

// The hidden window; the watch's reports live in its user data.
HWND watch_window = nullptr;

LRESULT CALLBACK watch_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* reports = reinterpret_cast<SessionWatch::Reports*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam && reports && reports->quit) {
        // Once only: the session ends after this, whatever comes next.
        std::function<void()> quit = std::exchange(reports->quit, nullptr);
        try {
          quit();
        } catch (...) {
          // The session ends in any case; nobody is left to tell.
        }
        // A worker that quit could not join in time may still hold a key.
        input::release_system_input(RELEASE_WAIT);
      }
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete reports;
      return DefWindowProcW(window, message, wparam, lparam);
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

SessionWatch::SessionWatch(tk::Interp&) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = watch_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = WATCH_CLASS;
  if (!RegisterClassW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Das Ende der Windows-Sitzung lässt sich nicht beobachten.");
  auto* reports = new Reports;
  // A top-level window, never shown: message-only windows are not asked
  // when the session ends.
  watch_window = CreateWindowExW(WS_EX_TOOLWINDOW, WATCH_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr, instance, reports);
  if (!watch_window) {
    delete reports;
    throw std::runtime_error("Das Ende der Windows-Sitzung lässt sich nicht beobachten.");
  }
}

SessionWatch::~SessionWatch() { DestroyWindow(std::exchange(watch_window, nullptr)); }

void SessionWatch::report_to(Reports reports) {
  auto* current = reinterpret_cast<Reports*>(GetWindowLongPtrW(watch_window, GWLP_USERDATA));
  if (current) *current = std::move(reports);
}

}  // namespace tivorn
