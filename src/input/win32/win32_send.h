// Synthesized input as SendInput records: building them, and handing a
// sequence to Windows in one piece so that no other input comes between.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tivorn::input::win32 {

using Inputs = std::vector<INPUT>;

INPUT mouse_input(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0);
// A key by virtual key code, with its scan code in `layout` and the
// extended flag where Windows needs it.
INPUT key_input(WORD vk, bool up, HKL layout);
// One UTF-16 code unit typed without any key (KEYEVENTF_UNICODE).
INPUT unit_input(char16_t unit, bool up);

// Sends all of `inputs`; fails with input::Error("Windows hat {what}
// abgelehnt.") when Windows takes fewer (another program's input blocked,
// or a window of higher integrity in front).
void send(const Inputs& inputs, const char* what);

}  // namespace tivorn::input::win32
