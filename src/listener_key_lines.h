// Key presses and releases as lines of the hotkey listener process's
// channel, next to its combo lines, for a recording that wants the keys
// themselves; and the two requests by which the program turns them on and
// off. Nothing else travels to the child, and the child sends keys only
// between the two, so that what is typed crosses the channel only while a
// recording asks for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "input/facility.h"

namespace tivorn {

inline constexpr std::string_view KEYS_ON_REQUEST = "keys on\n";
inline constexpr std::string_view KEYS_OFF_REQUEST = "keys off\n";

// One line without its line break. It begins with a control character,
// which no combo holds, and carries every text hex-encoded, so that no
// character of a key can end the line or be taken for a combo.
std::string key_line(const KeyEvent& key, bool pressed);
// A line made by key_line, as (pressed, key); nothing for any other line
// (a combo, or a line that is damaged).
std::optional<std::pair<bool, KeyEvent>> parse_key_line(std::string_view line);

}  // namespace tivorn
