// The folder that holds config.json: %APPDATA%\Tivorn on Windows,
// ~/Library/Application Support/Tivorn on macOS, $XDG_CONFIG_HOME/tivorn or
// ~/.config/tivorn elsewhere. Computes the path only. Defined per system in
// src/platform/; a header of its own, so that the files defining it need
// nothing of the configuration record (settings.h).
#pragma once

#include <filesystem>

namespace tivorn {

std::filesystem::path config_dir();

}  // namespace tivorn
