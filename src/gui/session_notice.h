// A word at start-up when the desktop session is one where Tivorn's clicks
// and hotkeys reach only part of the desktop.
#pragma once

#include <optional>
#include <string>

#include "input/facility.h"

namespace tivorn {

class TivornApp;

// The notices by input back end; each fits the status line of both views
// (upper-cased, 26 characters). X11 input through XWayland reaches only
// programs that run on XWayland themselves.
inline constexpr const char* WAYLAND_NOTICE_X11 = "Wayland: Klicks nur in X11";
inline constexpr const char* WAYLAND_NOTICE_WLROOTS = "Wayland: wlroots-Eingabe";
inline constexpr const char* WAYLAND_NOTICE_UINPUT = "Wayland: uinput-Eingabe";

// What Wayland keeps from every back end: reading the pointer and
// listening desktop-wide work only over X11 windows, so the hotkeys reach
// everywhere only as desktop shortcuts (the portal's, or the commands bound
// by the user). For the setup tab.
inline constexpr const char* WAYLAND_LIMITS =
    "Unter Wayland hört Tivorn Tasten nur, solange ein X11-Fenster vorn ist; überall wirken die "
    "Befehle als Tastenkürzel des Desktops (unten). Die X/Y-Anzeige, „Position merken“, die Ecke "
    "oben links und die Makro-Aufnahme wirken nur über X11-Fenstern.";

// The back end the window's input goes through; the X11 one where no
// facility can be had.
input::BackEnd back_end_in_use(const TivornApp& app);

// The back end in use in words, for the setup tab's Wayland card, where it
// stays while the status line changes.
std::string back_end_text(input::BackEnd back_end, const std::optional<std::string>& fallback);

// Whether the session is Wayland, from the values of XDG_SESSION_TYPE and
// WAYLAND_DISPLAY (either may be null). X11 input through XWayland reaches
// only programs that run on XWayland themselves.
bool wayland_session(const char* session_type, const char* wayland_display);

// Whether this process runs in a Wayland session, from its environment.
bool in_wayland_session();

// Shows the notice of the input facility's back end in the status line when
// this process runs in a Wayland session, unless an earlier start-up status
// (a failure) is already showing.
void announce_wayland_session(TivornApp& app);

}  // namespace tivorn
