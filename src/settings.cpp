#include <algorithm>

#include "settings.h"

namespace tivorn {
namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The white space Python-style strip() would remove from a key name typed
// into the form; what is left must name a key.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  });
}

}  // namespace

std::optional<int> click_pairs(const std::string& click_type) {
  for (const auto& [name, pairs] : CLICK_TYPES)
    if (name == click_type) return pairs;
  return std::nullopt;
}

std::vector<std::string> ClickSettings::validate() const {
  std::vector<std::string> errors;
  if (!contains(ACTIONS, action)) errors.emplace_back("Unbekannte Aktion.");
  if (action == "key" && blank(key)) errors.emplace_back("Welche Taste? Feld ist leer.");
  if (!contains(BUTTONS, button)) errors.emplace_back("Unbekannte Maustaste.");
  if (!click_pairs(click_type)) errors.emplace_back("Unbekannte Klickart.");
  if (interval_ms < 1) errors.emplace_back("Intervall: mindestens 1 ms.");
  if (jitter_ms < 0 || hold_ms < 0 || position_jitter_px < 0)
    errors.emplace_back("Keine negativen Werte.");
  if (repeat_mode == "count" && repeat_count < 1) errors.emplace_back("Anzahl: mindestens 1.");
  // Written so that NaN fails too: a run with a NaN duration or delay would
  // never end or never start.
  if (repeat_mode == "duration" && !(duration_s > 0)) errors.emplace_back("Sekunden: mehr als 0.");
  if (!(start_delay_s >= 0)) errors.emplace_back("Warten: nicht negativ.");
  if (position_mode == "sequence" && sequence.empty())
    errors.emplace_back("Noch keine Punkte gesetzt.");
  return errors;
}

std::string& Hotkeys::operator[](Command command) {
  switch (command) {
    case Command::toggle:
      return toggle;
    case Command::panic:
      return panic;
    case Command::capture:
      return capture;
    case Command::record:
      return record;
    case Command::play:
      break;
  }
  return play;
}

const std::string& Hotkeys::operator[](Command command) const {
  return const_cast<Hotkeys&>(*this)[command];
}

}  // namespace tivorn
