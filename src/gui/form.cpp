// Form binding and profiles. Placeholder until the form is bound: the form
// collects as the current configuration.
#include "gui/app.h"

namespace tivorn {

std::string TivornApp::_key_for(const LabelTable& mapping, const std::string& value) {
  for (const auto& [label, stored] : mapping)
    if (stored == value) return label;
  return mapping.empty() ? std::string() : mapping.front().first;
}

std::string TivornApp::_fmt(double value) { return std::to_string(value); }

double TivornApp::_num(const tk::StringVar& variable, const std::string&, double, bool) {
  return std::stod(variable.get());
}

void TivornApp::_load(const AppConfig& config) {
  cfg.hotkeys = config.hotkeys;
  _sync_state();
}

AppConfig TivornApp::_collect() {
  AppConfig collected = cfg;
  collected.window_geometry = root.call({"wm", "geometry", "."});
  return collected;
}

void TivornApp::_profile_save() {}
void TivornApp::_profile_load() {}
void TivornApp::_reset() {}
void TivornApp::_apply_on_top() {}

}  // namespace tivorn
