// Which clicks a recording leaves out on Windows: those on our own windows
// (Tk's main window here), not those on another program's window lying over
// ours. The other program is win_probe.exe, started as a process of its own.
// Runs from the unpacked zip, whose Tcl/Tk the window needs.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gui/own_window.h"
#include "input/null/null.h"
#include "macro.h"
#include "tk/tk.h"
#include "tk_wait.h"

namespace tivorn {

void PrintTo(const MacroEvent& e, std::ostream* out) {
  *out << e.kind << " " << e.button << " (" << e.x << ", " << e.y << ")";
}

namespace {

// The probe program over an area of the screen, ended with the test.
class OtherProgram {
 public:
  OtherProgram(int x, int y, int width, int height) {
    std::string path = TIVORN_WIN_PROBE;
    // Built on Linux, run under Wine: its drive Z: is the Linux root.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
      if (c == '/') c = '\\';
    std::string command = "\"" + path + "\" " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(width) + " " + std::to_string(height);
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != 0;
  }
  ~OtherProgram() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 30000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  bool started() const { return started_; }
  // Whether the window the system finds at the point is this program's.
  bool owns_window_at(int x, int y) const {
    const HWND hit = WindowFromPoint(POINT{x, y});
    DWORD owner = 0;
    if (hit) GetWindowThreadProcessId(GetAncestor(hit, GA_ROOT), &owner);
    return started_ && owner == process_.dwProcessId;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

MacroEvent event(const char* kind, int x, int y) {
  MacroEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  return e;
}

TEST(OwnWindow, AnotherProgramsWindowOverOursTakesItsClicks) {
  tk::Interp tk;
  tk.call({"wm", "geometry", ".", "400x300+100+100"});
  ASSERT_TRUE(test::pump_until(tk, [&] { return tk.call_bool({"winfo", "viewable", "."}); }));
  test::settle(tk);
  const int left = static_cast<int>(tk.call_int({"winfo", "rootx", "."}));
  const int top = static_cast<int>(tk.call_int({"winfo", "rooty", "."}));
  const int right = left + static_cast<int>(tk.call_int({"winfo", "width", "."})) - 1;
  const int bottom = top + static_cast<int>(tk.call_int({"winfo", "height", "."})) - 1;
  const int split = (left + right) / 2;

  OtherProgram other(split, top + 20, 400, 100);
  ASSERT_TRUE(other.started()) << "win_probe.exe did not start";
  ASSERT_TRUE(test::pump_until(tk, [&] { return other.owns_window_at(split + 10, top + 50); }))
      << "the other program's window never showed over ours";

  auto input = std::make_shared<input::NullFacility>();
  MacroRecorder recorder(own_window_test(tk), input);
  recorder.start();
  struct Case {
    int x, y;
    bool recorded;
  };
  const Case cases[] = {
      {left + 5, top + 5, false},     {right, bottom, false},     // ours
      {split - 1, top + 50, false},                               // ours, beside the other window
      {split + 10, top + 50, true},   {right + 50, top + 50, true},  // the other window, over ours and beyond
      {split + 10, top + 130, false},                             // ours, below the other window
      {right + 1, bottom, true},                                  // beyond ours: the desktop
  };
  std::vector<MacroEvent> expected;
  for (const Case& c : cases) {
    input->send_click(c.x, c.y, std::string("left"), true);
    input->send_click(c.x, c.y, std::string("left"), false);
    if (c.recorded) {
      expected.push_back(event("press", c.x, c.y));
      expected.push_back(event("release", c.x, c.y));
    }
  }
  std::vector<MacroEvent> got = recorder.stop().events();
  for (MacroEvent& e : got) e.delay = 0.0;
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace tivorn
