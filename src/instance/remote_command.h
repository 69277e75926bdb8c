// Commands that a later start ("tivorn --toggle") hands to the running
// instance, which runs them as if their hotkey had been pressed.
#pragma once

#include <string_view>

namespace tivorn {

// The names of the five hotkeys in the configuration, in their order.
inline constexpr std::string_view REMOTE_COMMANDS[] = {"toggle", "panic", "capture", "record",
                                                       "play"};

// Whether word is exactly one of REMOTE_COMMANDS.
bool is_remote_command(std::string_view word);

// Hands command (one of REMOTE_COMMANDS) to the instance running on this
// display for this user, without Tk and without claiming anything; it comes
// back at once. False when there is none to take it.
bool send_to_instance(std::string_view command);

}  // namespace tivorn
