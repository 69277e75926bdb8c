// What the window shows ↔ what is stored, in the order the combo boxes list.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tivorn {

// Display label → stored value, in table order.
using LabelTable = std::vector<std::pair<std::string, std::string>>;

inline const LabelTable BUTTON_LABELS = {{"Links", "left"}, {"Rechts", "right"}, {"Mitte", "middle"}};
inline const LabelTable CLICK_LABELS = {
    {"Einfach", "single"}, {"Doppelt", "double"}, {"Dreifach", "triple"}};
inline const LabelTable UNIT_LABELS = {{"Millisekunden", "ms"},
                                       {"Sekunden", "s"},
                                       {"Minuten", "min"},
                                       {"Klicks pro Sekunde", "cps"}};
// The labels of a table, in order.
inline std::vector<std::string> labels_of(const LabelTable& table) {
  std::vector<std::string> out;
  for (const auto& entry : table) out.push_back(entry.first);
  return out;
}

// The stored value for a label, or nothing.
inline const std::string* value_for(const LabelTable& table, const std::string& label) {
  for (const auto& entry : table)
    if (entry.first == label) return &entry.second;
  return nullptr;
}

}  // namespace tivorn
