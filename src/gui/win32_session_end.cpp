// Windows ends a session in two steps: WM_QUERYENDSESSION asks every
// top-level window whether it may end, WM_ENDSESSION tells them the answer,
// and after WM_ENDSESSION returns the process may be ended at any moment.
// Unlike an X server, Windows does not release the keys and buttons that a
// dead process pressed through SendInput, so the program stops, releases
// and saves while it handles WM_ENDSESSION.
//
// Tk's own window procedure turns WM_QUERYENDSESSION into the protocol
// WM_SAVE_YOURSELF, but a handler that destroys the window there makes the
// answer "no" and holds the log-off up. A hidden window of our own takes both
// messages instead: it always says "yes" and quits when the end is certain
// (a log-off that another program refused goes on running).
#include "gui/session_end.h"

#include <windows.h>

#include <stdexcept>
#include <utility>

namespace tivorn {

namespace {

constexpr wchar_t WATCH_CLASS[] = L"TivornSessionEnd";

// Owned by the hidden window; deleted with it.
struct Watch {
  std::function<void()> quit;
};

LRESULT CALLBACK watch_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* watch = reinterpret_cast<Watch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam && watch && watch->quit) {
        // quit destroys Tk's root and with it this window and its Watch, so
        // the function is taken out first and nothing of the window is
        // touched afterwards.
        std::function<void()> quit = std::exchange(watch->quit, nullptr);
        try {
          quit();
        } catch (...) {
          // The session ends in any case; nobody is left to tell.
        }
      }
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete watch;
      return DefWindowProcW(window, message, wparam, lparam);
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

void quit_at_session_end(tk::Interp&, tk::Callbacks& callbacks, std::function<void()> quit) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = watch_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = WATCH_CLASS;
  if (!RegisterClassW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Das Ende der Windows-Sitzung lässt sich nicht beobachten.");
  auto* watch = new Watch{std::move(quit)};
  // A top-level window, never shown: message-only windows are not asked
  // when the session ends.
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, WATCH_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, instance, watch);
  if (!window) {
    delete watch;
    throw std::runtime_error("Das Ende der Windows-Sitzung lässt sich nicht beobachten.");
  }
  // The hidden window lives as long as the main window.
  callbacks.bind(".", "<Destroy>", {"%W"}, [window](const tk::Args& fields) {
    if (fields.at(0) == ".") DestroyWindow(window);
  });
}

}  // namespace tivorn
