// A word at start-up when the desktop session is one where Tivorn's clicks
// and hotkeys reach only part of the desktop.
#pragma once

namespace tivorn {

class TivornApp;

// Fits the status line of both views (upper-cased, 26 characters).
inline constexpr const char* WAYLAND_NOTICE = "Wayland: nur X11-Programme";

// Whether the session is Wayland, from the values of XDG_SESSION_TYPE and
// WAYLAND_DISPLAY (either may be null). X11 input through XWayland reaches
// only programs that run on XWayland themselves.
bool wayland_session(const char* session_type, const char* wayland_display);

// Shows WAYLAND_NOTICE in the status line when this process runs in a
// Wayland session, unless an earlier start-up status (a failure) is already
// showing.
void announce_wayland_session(TivornApp& app);

}  // namespace tivorn
