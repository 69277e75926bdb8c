// The simulated Quartz: a stand-in for the window server behind the declared
// Apple functions (tests/macos/declared/apple_quartz.h), so that the Mac
// input facility runs on Linux. It records every event posted to it, keeps a
// pointer, held keys and buttons, a layout of displays and a keyboard layout,
// and feeds posted and injected events to the event taps that listen.
//
// This header is the tests' side: reset the world, look at what was posted,
// inject input as if it came from the hardware, and play the system's part
// in disabling taps and withholding permissions.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apple_quartz.h"

namespace tivorn::quartz_sim {

// One event as posted (or injected), with every field the facility sets.
struct Event {
  CGEventType type = kCGEventNull;
  CGEventTapLocation tap = kCGHIDEventTap;
  double x = 0, y = 0;
  CGMouseButton button = kCGMouseButtonLeft;  // as created; the field below for other buttons
  int64_t button_number = 0;
  int64_t click_state = 0;
  CGEventFlags flags = 0;
  bool flags_set = false;  // CGEventSetFlags was called on it
  int keycode = -1;
  bool autorepeat = false;
  std::u16string text;  // from CGEventKeyboardSetUnicodeString
  CGScrollEventUnit scroll_unit = kCGScrollEventUnitLine;
  int32_t wheel1 = 0, wheel2 = 0;
};

struct Display {
  CGDirectDisplayID id;
  CGRect bounds;
};

// One window on screen as the window server lists it.
struct Window {
  pid_t owner = 0;
  CGRect bounds{};
};

enum class Layout { us, german };

// Back to the start: two displays (the main one 1920×1080 at the origin, a
// second one 1280×1024 to its left and higher up, at (-1280, -300)), the US
// layout, the pointer at (100, 100), nothing held, nothing posted, taps
// allowed, no window on screen. Taps that are still alive stay alive.
void reset();

// Every event posted since the last reset/clear, in order.
std::vector<Event> posted();
void clear_posted();
// Waits until at least n events were posted.
bool wait_for_posted(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20));

void set_displays(std::vector<Display> displays);
// The windows on screen, front-most first, as CGWindowListCopyWindowInfo
// lists them; without_window_server: it answers NULL, as outside a login
// session.
void set_windows(std::vector<Window> front_to_back);
void without_window_server();
std::vector<Display> displays();
// On the main thread, like the user's choice in the input menu: observers of
// the selected input source hear of it there.
void set_layout(Layout layout);

// What the window server thinks: the pointer, the held buttons
// (CGMouseButton numbers), the held key codes and the modifier flags.
std::pair<double, double> pointer();
std::set<int64_t> held_buttons();
std::set<int> held_keys();
CGEventFlags modifier_flags();
bool caps_lock();

// Input from the hardware: goes to the taps like a posted event, and moves
// the pointer or changes the held state in the same way, but is not recorded
// as posted. Key events on modifier keys arrive as kCGEventFlagsChanged.
void inject(const Event& event);
// Helpers for the common hardware events.
void inject_key(int keycode, bool down);
void inject_click(double x, double y, int64_t button_number, bool down);
void inject_move(double x, double y);
void inject_scroll(double x, double y, int32_t lines_up, int32_t lines_left);

// Taps: how many exist (created and not invalidated), how many are enabled.
int taps_alive();
int taps_enabled();
bool wait_for_taps(int enabled, std::chrono::milliseconds timeout = std::chrono::seconds(20));
// The system disables every enabled tap (as after a callback that took too
// long, or at the user's request) and tells each through its callback.
void disable_taps(CGEventType reason);
// Whether the system makes new taps at all (see also the Input Monitoring
// permission in permissions_sim.h, without which taps hear no keys).
void allow_taps(bool allowed);

// The system's own libraries behind dlopen: a path a Mac program opens
// (such as /usr/lib/libicucore.A.dylib) is served by a shared library built
// for the tests (stand_in; empty: the system lacks it). Other paths go to
// this system's dlopen as they are. Served from the start:
// /usr/lib/libicucore.A.dylib by icucore_stand_in().
void serve_library(const std::string& mac_path, const std::string& stand_in);
// Every path given to dlopen since the program started, in order.
std::vector<std::string> opened_libraries();
// The stand-ins for libicucore: ICU's C functions under their plain names,
// forwarding to this system's ICU; the lean one lacks u_isUWhiteSpace.
std::string icucore_stand_in();
std::string lean_icucore_stand_in();

// Also appends every posted event to the file at path as one line, "type x y"
// with the event's type number and place; an empty path ends that.
void log_posted_to(const std::string& path);

// getpeereid reports uid for every peer (a socket from another account);
// nothing: the peer's real user.
void show_peers_as_user(std::optional<uid_t> uid);

}  // namespace tivorn::quartz_sim
