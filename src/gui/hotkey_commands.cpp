// Hotkey assignment and dispatch. Placeholder.
#include "gui/app.h"

namespace tivorn {

void TivornApp::_capture_hotkey(const std::string&) {}
void TivornApp::_handle_hotkey(const std::string&) {}
void TivornApp::_refresh_hotkeys() {}

}  // namespace tivorn
