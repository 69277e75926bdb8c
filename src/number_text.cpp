#include "number_text.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace tivorn::number_text {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether text (without its sign) follows the grammar parse_double accepts.
// fast_float alone would also take "inf", "nan" and a leading part of
// "1e" or "0x1", and its versions differ in what they say about them.
bool decimal_grammar(std::string_view text) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size() || !is_digit(text[i])) return false;
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  return i == text.size();
}

// The power of ten of the first significant digit of a number that matched
// decimal_grammar and is not zero; a long exponent is clamped while read.
long long leading_power_of_ten(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view rest = text.substr(e + 1);
    const bool negative = rest[0] == '-';
    if (rest[0] == '-' || rest[0] == '+') rest.remove_prefix(1);
    for (char c : rest) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const std::string_view mantissa = text.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  return exponent + (first < point ? static_cast<long long>(point - first) - 1
                                   : -static_cast<long long>(first - point));
}

}  // namespace

Parsed parse_double(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (!decimal_grammar(text)) return {};

  // NaN marks a value the library left alone.
  double magnitude = std::numeric_limits<double>::quiet_NaN();
  const char* const last = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), last, magnitude);
  const bool out_of_range = result.ec == std::errc::result_out_of_range;
  if ((result.ec != std::errc() && !out_of_range) || result.ptr != last) return {};

  const double sign = negative ? -1.0 : 1.0;
  const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
  const bool nonzero = mantissa.find_first_of("123456789") != std::string_view::npos;
  // Older fast_float releases give ±inf or 0 without an error for a number
  // beyond the range, newer ones say result_out_of_range, with or without a
  // value. Without one, the side is plain from the exponent's sign alone:
  // every number that is too large has its first digit at 10^308 or above,
  // every one too small at 10^-324 or below.
  if (out_of_range && std::isnan(magnitude)) {
    magnitude = leading_power_of_ten(text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (std::isinf(magnitude)) return {sign * magnitude, Reading::too_large};
  if (magnitude == 0.0 && nonzero) return {sign * 0.0, Reading::too_small};
  return {sign * magnitude, Reading::ok};
}

Digits shortest(double magnitude) {
  magnitude = std::fabs(magnitude);
  // {fmt}'s default presentation is the shortest text that reads back as
  // the same double; whether it chose plain or exponent form is undone
  // here, so that only its digits and their place count.
  char buffer[64];
  const auto end = fmt::format_to_n(buffer, sizeof buffer, "{}", magnitude).out;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));

  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view rest = text.substr(e + 1);
    const bool negative = !rest.empty() && rest[0] == '-';
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) rest.remove_prefix(1);
    for (char c : rest) exponent = exponent * 10 + (c - '0');
    if (negative) exponent = -exponent;
  }

  Digits out;
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  out.point = static_cast<int>(point) + exponent;
  for (char c : mantissa)
    if (is_digit(c)) out.digits += c;
  const std::size_t first = out.digits.find_first_not_of('0');
  if (first == std::string::npos) return {"0", 1};
  out.digits.erase(0, first);
  out.point -= static_cast<int>(first);
  out.digits.erase(out.digits.find_last_not_of('0') + 1);
  return out;
}

std::string fixed(double value, int decimals) {
  // {fmt} rounds the exact binary value to nearest with ties to even and
  // never looks at the locale unless asked to ("L").
  return fmt::format("{:.{}f}", value, std::max(decimals, 0));
}

}  // namespace tivorn::number_text
