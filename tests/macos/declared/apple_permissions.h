// Off the Mac: the permission functions that macos_permissions.cpp calls,
// declared from their documented signatures and defined by the simulation
// in tests/macos/sim/. Only what the program uses is here.
#pragma once

extern "C" {

// The classic Mac OS truth value, an unsigned byte.
typedef unsigned char Boolean;

// Whether this process is a trusted accessibility client (ApplicationServices).
Boolean AXIsProcessTrusted(void);

// CoreGraphics, macOS 10.15 and later: whether this process may post
// events / listen to events, and the requests that let the system ask the
// user for that access.
bool CGPreflightPostEventAccess(void);
bool CGRequestPostEventAccess(void);
bool CGPreflightListenEventAccess(void);
bool CGRequestListenEventAccess(void);

}  // extern "C"
