// The system's POSIX header, plus what macOS's adds for the Mac files:
// getpeereid, the user of the process at the other end of a Unix socket
// (the BSDs have it; Linux asks SO_PEERCRED instead). Off a Mac the
// simulated Quartz serves it.
#pragma once

#include_next <unistd.h>

extern "C" int getpeereid(int socket, uid_t* uid, gid_t* gid);
