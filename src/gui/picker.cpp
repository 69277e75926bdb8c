// Position picker and point list. Placeholder.
#include "gui/app.h"

namespace tivorn {

void TivornApp::_pick(const std::string&) {}
void TivornApp::_use_position(const std::string&, int, int) {}
void TivornApp::capture_cursor() {}
void TivornApp::_refresh_sequence() {}
std::optional<int> TivornApp::_selected() { return std::nullopt; }
void TivornApp::_seq_remove() {}
void TivornApp::_seq_move(int) {}
void TivornApp::_seq_clear() {}

}  // namespace tivorn
