// UTF-8 inside the program, UTF-16 at the Windows API.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tivorn::platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// The same for UTF-16 as char16_t, as keyboard hooks and window messages
// give it. An unpaired surrogate becomes U+FFFD.
std::string narrow(std::u16string_view utf16);
// The system's own text for an error code, as UTF-8, without the trailing
// line break.
std::string system_message(DWORD code);

// A module from the system folder only, never from the program's folder or
// the current one, where a planted DLL of the same name could wait.
HMODULE system_library(const wchar_t* name);

}  // namespace tivorn::platform::win32
