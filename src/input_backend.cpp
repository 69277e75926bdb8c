#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "input_backend.h"
#include "input/held_input.h"
#include "unicode.h"

namespace tivorn {

namespace {

// A key name with white space removed at both ends, and its one character
// when that is all it holds.
struct TrimmedName {
  std::string text;
  std::optional<char32_t> single;
};

TrimmedName trim_name(std::string_view name) {
  const std::string_view text = unicode::trim(name);
  return {std::string(text), unicode::single_code_point(text)};
}

int to_pixel(double coordinate) {
  if (std::isnan(coordinate)) throw input::PositionUnknown("Die Mausposition ist unbekannt.");
  const double whole = std::trunc(coordinate);
  if (whole <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (whole >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(whole);
}

}  // namespace

SystemInputBackend::SystemInputBackend() : SystemInputBackend(input::system_facility()) {}

SystemInputBackend::SystemInputBackend(std::shared_ptr<input::Facility> facility)
    : facility_(std::move(facility)),
      _buttons{{"left", input::Button::left},
               {"right", input::Button::right},
               {"middle", input::Button::middle}} {
  if (!facility_) throw input::Error("Keine Eingabe-Schnittstelle vorhanden.");
}

Point SystemInputBackend::position() {
  const auto [x, y] = facility_->pointer_position();
  return {to_pixel(x), to_pixel(y)};
}

void SystemInputBackend::move(int x, int y) { facility_->move_pointer(x, y); }

input::Button SystemInputBackend::button_for(const std::string& name) const {
  auto it = _buttons.find(name);
  if (it == _buttons.end()) throw input::Error("'" + name + "'");
  return it->second;
}

void SystemInputBackend::press(const std::string& button) {
  facility_->press_button(button_for(button));
}

void SystemInputBackend::release(const std::string& button) {
  facility_->release_button(button_for(button));
}

void SystemInputBackend::scroll(int dx, int dy) { facility_->scroll(dx, dy); }

input::Key SystemInputBackend::_key(const std::string& name) const {
  const TrimmedName trimmed = trim_name(name);
  if (trimmed.single) return input::Key::of_char(*trimmed.single);
  if (!trimmed.text.empty()) {
    std::string lower = unicode::lower(trimmed.text);
    if (facility_->has_named_key(lower)) {
      if (auto refusal = facility_->key_refusal(lower)) throw input::Error(*refusal);
      return input::Key::named(std::move(lower));
    }
  }
  throw input::unknown_key(trimmed.text);
}

void SystemInputBackend::key_down(const std::string& key) { facility_->press_key(_key(key)); }

void SystemInputBackend::key_up(const std::string& key) { facility_->release_key(_key(key)); }

bool key_is_valid(std::string_view name, const input::Facility* facility) {
  const TrimmedName trimmed = trim_name(name);
  if (trimmed.single) return true;
  if (trimmed.text.empty()) return false;
  if (facility == nullptr) return true;
  return facility->has_named_key(unicode::lower(trimmed.text));
}

std::optional<std::string> key_refusal(std::string_view name, const input::Facility* facility) {
  const TrimmedName trimmed = trim_name(name);
  if (trimmed.single || trimmed.text.empty() || facility == nullptr) return std::nullopt;
  return facility->key_refusal(unicode::lower(trimmed.text));
}

std::optional<std::string> key_refusal(std::string_view name) {
  try {
    return key_refusal(name, input::system_facility().get());
  } catch (const input::Error&) {
    return std::nullopt;  // without a facility the run reports the problem
  }
}

bool key_is_valid(std::string_view name) {
  std::shared_ptr<input::Facility> facility;
  try {
    facility = input::system_facility();
  } catch (const input::Error&) {
    // Without a facility every non-empty name passes; the run reports it.
  }
  return key_is_valid(name, facility.get());
}

}  // namespace tivorn
