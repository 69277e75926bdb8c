// The named special keys of the Windows facility: lower-case name ↔ virtual
// key code, with the extended-key flag that Windows needs to tell the right
// Ctrl/Alt and the navigation block from their twins. The listeners report
// keys by the same names that the facility presses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tivorn::input::win32 {

struct NamedKey {
  std::string_view name;
  unsigned short vk;
  bool extended;
};

// The table entry of a name, or nullptr when the table lacks it.
const NamedKey* named_key(std::string_view lower_name);

// Preferred name of a virtual key code as a low-level hook reports it (sided
// codes for modifiers: "ctrl_r", never the bare alias "ctrl"). Nothing for
// codes outside the table (ordinary character keys).
std::optional<std::string> name_for_vk(unsigned vk);

// Whether Windows expects the extended-key flag with this code.
bool is_extended(unsigned vk);

}  // namespace tivorn::input::win32
