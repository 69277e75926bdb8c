// The numbers of the form's text fields: reading a field's text and writing
// a number back. Free of Tk, so that the reading can be tested and fuzzed on
// plain text.
#pragma once

#include <string>
#include <string_view>

namespace tivorn {

// 2^63: the first whole number that no longer fits an int64 field. Every
// double below it converts without overflow.
inline constexpr double INT64_END = 9223372036854775808.0;

// A field's label in German quotation marks, „Intervall“, as the messages
// about the form's fields name it.
std::string in_quotes(const std::string& text);

// Nearest whole number, an exact half going to the even neighbour.
double round_half_even(double value);

// Three decimal places, then trailing zeros and a trailing point removed
// ("100", "1.5", "333.333", "0").
std::string format_field_number(double value);

// The number in a field's text: trimmed, "," read as ".", then
// [+-] digits [. digits] [(e|E) [+-] digits]. Whole-number fields are
// rounded half to even after the minimum test. Fails with a
// std::runtime_error carrying the German message that names the field by
// its label.
double read_field_number(std::string_view text, const std::string& label, double minimum,
                         bool integer);

}  // namespace tivorn
