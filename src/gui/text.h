// Text helpers of the window.
#pragma once

#include <string>
#include <string_view>

namespace tivorn {

// Upper case by Unicode rules with full case mapping ("Läuft" → "LÄUFT",
// "ß" → "SS"); text that is not valid UTF-8 comes back with U+FFFD.
std::string upper(std::string_view text);

}  // namespace tivorn
