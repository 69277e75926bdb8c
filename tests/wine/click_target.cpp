// A plain Win32 window that logs every mouse button press and release it
// receives, in client coordinates, to a file: the target on which tivorn.exe
// clicks under Wine. Usage: click_target.exe LOG
//
// The log's first line is "ready X Y W H": the client area's top-left corner
// in screen coordinates and its size. Then one line per event:
// "down left 150 100", "up left 150 100" (left/right/middle).
#include <windows.h>

#include <cstdio>

namespace {

std::FILE* log_file = nullptr;

void log_line(const char* kind, const char* button, LPARAM position) {
  std::fprintf(log_file, "%s %s %d %d\n", kind, button, static_cast<int>(static_cast<short>(LOWORD(position))),
               static_cast<int>(static_cast<short>(HIWORD(position))));
  std::fflush(log_file);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN: log_line("down", "left", lparam); return 0;
    case WM_LBUTTONUP: log_line("up", "left", lparam); return 0;
    case WM_RBUTTONDOWN: log_line("down", "right", lparam); return 0;
    case WM_RBUTTONUP: log_line("up", "right", lparam); return 0;
    case WM_MBUTTONDOWN: log_line("down", "middle", lparam); return 0;
    case WM_MBUTTONUP: log_line("up", "middle", lparam); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: click_target.exe LOG\n");
    return 2;
  }
  log_file = std::fopen(argv[1], "wb");  // plain \n for the shell that reads it
  if (!log_file) {
    std::fprintf(stderr, "click_target: cannot write %s\n", argv[1]);
    return 1;
  }
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = L"TivornClickTarget";
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, window_class.lpszClassName, L"Klickziel",
                                WS_OVERLAPPEDWINDOW, 600, 300, 400, 300, nullptr, nullptr,
                                window_class.hInstance, nullptr);
  if (!window) {
    std::fprintf(stderr, "click_target: no window\n");
    return 1;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  RECT client{};
  GetClientRect(window, &client);
  std::fprintf(log_file, "ready %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  std::fflush(log_file);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::fclose(log_file);
  return 0;
}
