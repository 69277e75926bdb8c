// UTF-8 and Unicode text helpers shared by the JSON files, the key names and
// the window. Decoding is strict: overlong forms, encoded surrogates and code
// points beyond U+10FFFF are not UTF-8. Case mapping uses ICU's root locale
// with full mappings, so the user's locale never changes a result ("ß"
// upper-cases to "SS", and a Turkish locale gives no dotless i).
//
// ICU is linked on Linux and is the system's icu.dll on Windows 10 1903 and
// later. Where Windows has none (older systems, Wine), the system's own
// case mapping serves instead: its mappings are one to one, so this module
// adds what German and Greek need on top ("ß" and the Latin ligatures
// expand, "\u0130" keeps its dot, a word-final capital sigma becomes "ς");
// other expansions (Armenian ligatures, Greek with iota subscript) stay
// one to one, and the character classes come from a smaller table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "utf.h"

namespace tivorn::unicode {

// Number of code points, where each ill-formed sequence counts as the one
// U+FFFD that the case mappings below put in its place.
std::size_t length(std::string_view text);

// Full case mappings; ill-formed sequences come back as U+FFFD.
std::string lower(std::string_view text);
std::string upper(std::string_view text);
// The first code point in title case and the rest lower-cased, mapped as one
// word so that context still counts (a final sigma); the first code point is
// titled even when it is no letter ("1ABC" gives "1abc").
std::string title(std::string_view text);

// White space as Python's str.strip() sees it: Unicode's White_Space plus the
// information separators U+001C to U+001F.
bool is_white_space(char32_t code_point);

// The text without white space at both ends. Ill-formed bytes are no white
// space, so trimming stops at them.
std::string_view trim(std::string_view text);

// The source of case mappings and character classes.
enum class Backend { icu, system };
// The one in use: ICU where it exists, else the system's own.
Backend backend();
// Switches to a back end (for tests); false, changing nothing, when this
// system lacks it. Call it before other threads use the module.
bool use_backend(Backend chosen);

// True when no code point is a control, format, surrogate, private-use,
// unassigned or separator character, except that the plain space counts as
// printable. Ill-formed UTF-8 is not printable.
bool is_printable(std::string_view text);

}  // namespace tivorn::unicode
