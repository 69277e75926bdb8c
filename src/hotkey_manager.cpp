#include "hotkeys.h"

namespace tivorn {

std::optional<int> run_hotkey_listener_if_requested(int, char**) { return std::nullopt; }

}  // namespace tivorn
