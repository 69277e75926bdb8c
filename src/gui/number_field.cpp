#include "gui/number_field.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "unicode.h"

namespace tivorn {

namespace {

std::string in_quotes(const std::string& text) { return "\u201E" + text + "\u201C"; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of a number text, as the field grammar allows it:
// [+-] digits [. digits] [(e|E) [+-] digits], with at least one digit before
// or after the point.
struct NumberText {
  bool negative = false;
  std::string_view whole, fraction, exponent;  // exponent with its sign
};

std::optional<NumberText> split_number(std::string_view text) {
  NumberText out;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
  std::size_t start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  out.whole = text.substr(start, i - start);
  if (i < text.size() && text[i] == '.') {
    start = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    out.fraction = text.substr(start, i - start);
  }
  if (out.whole.empty() && out.fraction.empty()) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    start = ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == digits) return std::nullopt;
    out.exponent = text.substr(start, i - start);
  }
  if (i != text.size()) return std::nullopt;
  return out;
}

// Whether a number that the double range cannot hold is tiny (true) or huge.
// Decided from the decimal exponent of its first significant digit; a long
// exponent is clamped so that reading it cannot overflow.
bool is_tiny(const NumberText& n) {
  const std::string digits = std::string(n.whole) + std::string(n.fraction);
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return true;
  long long exponent = 0;
  std::string_view e = n.exponent;
  bool negative = false;
  if (!e.empty() && (e[0] == '+' || e[0] == '-')) {
    negative = e[0] == '-';
    e.remove_prefix(1);
  }
  for (char c : e) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
  if (negative) exponent = -exponent;
  const long long lead = static_cast<long long>(n.whole.size()) - 1 - static_cast<long long>(first);
  return exponent + lead < 0;
}

// The value of a text that matched the grammar; infinite when it is too
// large for a double.
double to_double(const NumberText& n, std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = is_tiny(n) ? 0.0 : HUGE_VAL;
    return n.negative ? -value : value;
  }
  if (error != std::errc() || end != text.data() + text.size()) return NAN;
  return value;
}

}  // namespace

// Written out so that it does not depend on the floating-point rounding mode.
double round_half_even(double value) {
  const double floor = std::floor(value);
  const double rest = value - floor;
  if (rest < 0.5) return floor;
  if (rest > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::string format_field_number(double value) {
  // A double's fixed form has at most 309 digits before the point.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  std::string text(buffer, result.ptr);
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
  const auto parts = split_number(text);
  const double value = parts ? to_double(*parts, text) : NAN;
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
