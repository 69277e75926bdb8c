// Text helpers of the window.
#pragma once

#include "unicode.h"

namespace tivorn {

// Upper case by Unicode rules with full case mapping ("Läuft" → "LÄUFT",
// "ß" → "SS"); text that is not valid UTF-8 comes back with U+FFFD.
using unicode::upper;

}  // namespace tivorn
