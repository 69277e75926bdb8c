// Sends a program's windows what Windows sends them when the user closes the
// window or ends the session. Usage: window_tool.exe close|end-session TITLE
//   close        WM_CLOSE to the window with the title, as its close button
//   end-session  as a log-off does (ENDSESSION_LOGOFF): WM_QUERYENDSESSION to
//                every top-level window of the process that owns the window
//                with the title, visible or not, then WM_ENDSESSION with the
//                answer to those that still exist
// Exit status 0 when the windows took the messages and agreed to end, 1 when
// no window has the title, 2 for wrong usage, 3 when a message was not
// answered in time, 4 when a window refused the end of the session.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::wstring wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(length > 0 ? length - 1 : 0, L'\0');
  if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
  return result;
}

struct Search {
  DWORD process;
  std::vector<HWND> windows;
};

BOOL CALLBACK collect(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process) search->windows.push_back(window);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "close") != 0 && std::strcmp(argv[1], "end-session") != 0)) {
    std::fprintf(stderr, "usage: window_tool.exe close|end-session TITLE\n");
    return 2;
  }
  HWND window = FindWindowW(nullptr, wide(argv[2]).c_str());
  if (!window) {
    std::fprintf(stderr, "window_tool: no window titled %s\n", argv[2]);
    return 1;
  }
  if (std::strcmp(argv[1], "close") == 0) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }

  Search search{0, {}};
  GetWindowThreadProcessId(window, &search.process);
  EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
  constexpr UINT wait_ms = 20000;
  bool may_end = true;
  for (HWND each : search.windows) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(each, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, wait_ms,
                             &answer)) {
      std::fprintf(stderr, "window_tool: WM_QUERYENDSESSION not answered\n");
      return 3;
    }
    if (!answer) may_end = false;
  }
  std::printf("%zu windows asked, the session %s end\n", search.windows.size(), may_end ? "may" : "may not");
  for (HWND each : search.windows) {
    // The first window's answer may have taken the others with it.
    if (!IsWindow(each)) continue;
    if (!SendMessageTimeoutW(each, WM_ENDSESSION, may_end ? TRUE : FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                             wait_ms, nullptr) &&
        IsWindow(each)) {
      std::fprintf(stderr, "window_tool: WM_ENDSESSION not answered\n");
      return 3;
    }
  }
  return may_end ? 0 : 4;
}
