#include "gui/app.h"

namespace tivorn {

tk::Widget TivornApp::_tab_click(const tk::Widget& nb) { return _scrollable(nb).first; }
tk::Widget TivornApp::_tab_position(const tk::Widget& nb) { return _scrollable(nb).first; }
tk::Widget TivornApp::_tab_macro(const tk::Widget& nb) { return _scrollable(nb).first; }
tk::Widget TivornApp::_tab_settings(const tk::Widget& nb) { return _scrollable(nb).first; }

}  // namespace tivorn
