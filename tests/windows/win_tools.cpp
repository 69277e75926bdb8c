#include "win_tools.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace tivorn::wintest {

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool xdotool_available() { return exists("Z:\\usr\\bin\\xdotool") && exists("Z:\\bin\\sh"); }

// Wine starts Linux programs, but its handle of such a process cannot be
// waited for: a shell runs xdotool and leaves its exit status in a file
// under /tmp (Wine's drive Z: is the Linux root), which appears complete
// through a rename once xdotool has finished.
bool xdotool(const std::string& arguments) {
  static std::atomic<int> counter{0};
  const std::string name = "tivorn-xdotool-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++counter);
  const std::string unix_status = "/tmp/" + name + ".status";
  const std::string windows_status = "Z:\\tmp\\" + name + ".status";
  std::string command = "/bin/sh -c \"/usr/bin/xdotool " + arguments + "; echo $? > " + unix_status +
                        ".part && mv " + unix_status + ".part " + unix_status + "\"";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!exists(windows_status)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int status = -1;
  {
    std::ifstream in(windows_status);
    in >> status;
  }
  DeleteFileA(windows_status.c_str());
  return status == 0;
}

ScreenSize main_screen() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace tivorn::wintest
