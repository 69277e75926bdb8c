// Our declaration of the one dyld function the Mac platform file uses
// (dyld(3)): the path of the running executable. The simulated Quartz
// serves it from /proc/self/exe.
#pragma once

#include <cstdint>

extern "C" int _NSGetExecutablePath(char* buf, uint32_t* bufsize);
