#include "gui/number_field.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "number_text.h"
#include "unicode.h"

namespace tivorn {

std::string in_quotes(const std::string& text) { return "\u201E" + text + "\u201C"; }

// Written out so that it does not depend on the floating-point rounding mode.
double round_half_even(double value) {
  const double floor = std::floor(value);
  const double rest = value - floor;
  if (rest < 0.5) return floor;
  if (rest > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::string format_field_number(double value) {
  std::string text = number_text::fixed(value, 3);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

double read_field_number(std::string_view field_text, const std::string& label, double minimum,
                         bool integer) {
  // Fields are trimmed of every Unicode white space, so that a pasted
  // no-break space does not make a number unreadable.
  std::string text(unicode::trim(field_text));
  for (char& c : text)
    if (c == ',') c = '.';
  // Beyond the double range the value is infinite and refused below; under
  // it the value is zero.
  const number_text::Parsed number = number_text::parse_double(text);
  const double value = number.reading == number_text::Reading::invalid ? NAN : number.value;
  if (!std::isfinite(value)) throw std::runtime_error(in_quotes(label) + " ist keine Zahl.");
  if (value < minimum) {
    throw std::runtime_error(in_quotes(label) + ": mindestens " + format_field_number(minimum) + ".");
  }
  if (!integer) return value;
  const double rounded = round_half_even(value);
  // Whole-number fields are 64 bits wide; a larger number must not wrap.
  if (!(rounded < INT64_END)) throw std::runtime_error(in_quotes(label) + " ist zu groß.");
  return rounded;
}

}  // namespace tivorn
