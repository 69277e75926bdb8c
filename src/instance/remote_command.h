// Commands that a later start ("tivorn --toggle") hands to the running
// instance, which runs them as if their hotkey had been pressed.
#pragma once

#include <string_view>

#include "commands.h"

namespace tivorn {

// Hands command (the word of one of COMMANDS) to the instance running on this
// display for this user, without Tk and without claiming anything; it comes
// back at once. False when there is none to take it.
bool send_to_instance(std::string_view command);

}  // namespace tivorn
