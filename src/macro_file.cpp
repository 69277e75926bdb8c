// The macro model and the macro file: writing it in the fixed text form and
// reading it back with lenient, but never silently overflowing, conversions.

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "input/held_input.h"
#include "input_backend.h"
#include "json.h"
#include "macro.h"
#include "number_text.h"

namespace tivorn {
namespace {

constexpr std::string_view FORMAT_TAG = "tivorn-macro";
constexpr std::int64_t FORMAT_VERSION = 1;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  const std::size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// A decimal number as people write it: optional sign, digits with an
// optional fraction (".5" and "5." included), optional exponent. Gives
// nothing for any other text. A value too large for a double is infinite
// and one too small is zero, the nearest values a double has.
std::optional<double> parse_decimal(std::string_view text) {
  const number_text::Parsed number = number_text::parse_double(text);
  if (number.reading == number_text::Reading::invalid) return std::nullopt;
  return number.value;
}

double to_double(const json::Value& value, std::string_view name) {
  if (value.is_number()) return value.as_number();
  if (value.is_bool()) return value.as_bool() ? 1.0 : 0.0;
  if (value.is_string()) {
    if (const auto parsed = parse_decimal(trim_blanks(value.as_string()))) return *parsed;
  }
  fail(quoted(name) + ": keine Zahl");
}

std::string out_of_range(std::string_view name) {
  return quoted(name) + ": Zahl außerhalb des erlaubten Bereichs";
}

int checked_int(long long number, std::string_view name) {
  if (number < INT_MIN || number > INT_MAX) fail(out_of_range(name));
  return static_cast<int>(number);
}

int to_int(const json::Value& value, std::string_view name) {
  if (value.is_int()) return checked_int(value.as_int(), name);
  if (value.is_double()) {
    const double number = value.as_double();
    if (!std::isfinite(number)) fail(quoted(name) + ": keine endliche Zahl");
    const double truncated = std::trunc(number);
    if (truncated < static_cast<double>(INT_MIN) || truncated > static_cast<double>(INT_MAX)) {
      fail(out_of_range(name));
    }
    return static_cast<int>(truncated);
  }
  if (value.is_bool()) return value.as_bool() ? 1 : 0;
  if (value.is_string()) {
    // A whole number in decimal, optionally signed; from_chars itself takes
    // no plus sign.
    std::string_view text = trim_blanks(value.as_string());
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    const bool second_sign = plus && !text.empty() && text.front() == '-';
    if (!text.empty() && !second_sign) {
      long long number = 0;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
      if (result.ptr == text.data() + text.size()) {
        if (result.ec == std::errc::result_out_of_range) fail(out_of_range(name));
        if (result.ec == std::errc()) return checked_int(number, name);
      }
    }
  }
  fail(quoted(name) + ": keine ganze Zahl");
}

// Compact text of any value, for messages about a kind or button that was
// not a text in the file. It can never equal one of the accepted words.
std::string describe(const json::Value& value) {
  switch (value.type()) {
    case json::Type::null:
      return "null";
    case json::Type::boolean:
      return value.as_bool() ? "true" : "false";
    case json::Type::integer:
      return std::to_string(value.as_int());
    case json::Type::floating:
      return json::format_double(value.as_double());
    case json::Type::string: {
      std::string out = "\"";
      for (char c : value.as_string()) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      return out + "\"";
    }
    case json::Type::array: {
      std::string out = "[";
      for (const json::Value& element : value.as_array()) {
        if (out.size() > 1) out += ", ";
        out += describe(element);
      }
      return out + "]";
    }
    case json::Type::object: {
      std::string out = "{";
      for (const auto& [key, member] : value.as_object()) {
        if (out.size() > 1) out += ", ";
        out += describe(json::Value(key)) + ": " + describe(member);
      }
      return out + "}";
    }
  }
  return {};
}

std::string to_text(const json::Value& value) {
  return value.is_string() ? value.as_string() : describe(value);
}

const json::Value& required(const json::Value& object, std::string_view name) {
  const json::Value* member = object.find(name);
  if (!member) fail(quoted(name));
  return *member;
}

MacroEvent read_event(const json::Value& object, std::size_t number) {
  if (!object.is_object()) fail("Ereignis " + std::to_string(number) + " ist kein JSON-Objekt.");
  MacroEvent event;
  event.delay = to_double(required(object, "delay"), "delay");
  // Negative and NaN delays cannot be waited; -0.0 becomes a plain 0 too.
  if (!(event.delay > 0.0)) event.delay = 0.0;
  event.kind = to_text(required(object, "kind"));
  event.x = to_int(required(object, "x"), "x");
  event.y = to_int(required(object, "y"), "y");
  if (const json::Value* button = object.find("button")) event.button = to_text(*button);
  if (const json::Value* dx = object.find("dx")) event.dx = to_int(*dx, "dx");
  if (const json::Value* dy = object.find("dy")) event.dy = to_int(*dy, "dy");

  const bool mouse = event.kind == "press" || event.kind == "release" || event.kind == "move" ||
                     event.kind == "scroll";
  if (!mouse && !is_key_event(event)) fail("Unbekannter Ereignistyp: " + event.kind);
  if (event.button != "left" && event.button != "right" && event.button != "middle") {
    fail("Unbekannte Maustaste: " + event.button);
  }
  if (is_key_event(event)) {
    // A key that is not a text could only be pressed as whatever its
    // number happens to spell; a blank one names no key at all, by the
    // same measure of white space as playback's.
    const json::Value& key = required(object, "key");
    if (!key.is_string()) throw input::unknown_key(describe(key));
    event.key = key.as_string();
    if (!key_is_valid(event.key, nullptr)) throw input::unknown_key(event.key);
  }
  return event;
}

}  // namespace

bool is_key_event(const MacroEvent& event) {
  return event.kind == "key_down" || event.kind == "key_up";
}

Macro::Macro(std::vector<MacroEvent> events) : events_(std::move(events)) {}

double Macro::duration() const {
  double total = 0.0;
  for (const MacroEvent& event : events_) total += event.delay;
  return total;
}

long long Macro::click_count() const {
  long long presses = 0;
  for (const MacroEvent& event : events_) presses += event.kind == "press" ? 1 : 0;
  return presses;
}

long long Macro::key_count() const {
  long long strokes = 0;
  std::set<std::string> held;
  for (const MacroEvent& event : events_) {
    if (event.kind == "key_down") strokes += held.insert(event.key).second ? 1 : 0;
    if (event.kind == "key_up") held.erase(event.key);
  }
  return strokes;
}

void Macro::save(const std::filesystem::path& path) const {
  json::Array events;
  events.reserve(events_.size());
  for (const MacroEvent& event : events_) {
    json::Object object{
        {"delay", json::Value(event.delay)},
        {"kind", json::Value(event.kind)},
        {"x", json::Value(event.x)},
        {"y", json::Value(event.y)},
        {"button", json::Value(event.button)},
        {"dx", json::Value(event.dx)},
        {"dy", json::Value(event.dy)},
    };
    // Only key events carry a key, so a macro of mouse events alone is
    // written exactly as before keys could be recorded.
    if (is_key_event(event)) object.emplace_back("key", json::Value(event.key));
    events.emplace_back(std::move(object));
  }
  const json::Value document(json::Object{
      {"format", json::Value(FORMAT_TAG)},
      {"version", json::Value(static_cast<long long>(FORMAT_VERSION))},
      {"events", json::Value(std::move(events))},
  });
  json::write_text_file(path, json::write_macro(document));
}

Macro Macro::load(const std::filesystem::path& path) { return from_json(json::read_file(path)); }

Macro Macro::from_json(const json::Value& document) {
  const json::Value* format = document.find("format");
  if (!format || !format->is_string() || format->as_string() != FORMAT_TAG) {
    fail("Keine gültige Tivorn-Makrodatei.");
  }

  std::vector<MacroEvent> events;
  const json::Value* list = document.find("events");
  if (!list) return Macro();
  if (list->is_array()) {
    events.reserve(list->as_array().size());
    for (const json::Value& element : list->as_array()) {
      events.push_back(read_event(element, events.size() + 1));
    }
  } else {
    const bool empty = (list->is_object() && list->as_object().empty()) ||
                       (list->is_string() && list->as_string().empty());
    if (!empty) fail("'events': keine Liste von Ereignissen");
  }
  return Macro(std::move(events));
}

}  // namespace tivorn
