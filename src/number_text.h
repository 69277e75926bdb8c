// Doubles to and from decimal text, the same on every system and under any
// locale: "." is the decimal point whatever LC_NUMERIC says.
//
// The standard library's floating-point from_chars/to_chars are missing from
// the C++ libraries of older macOS releases and of LLVM before 20, so
// fast_float reads and {fmt} writes; both are header-only.
#pragma once

#include <string>
#include <string_view>

namespace tivorn::number_text {

enum class Reading {
  ok,
  invalid,    // not a decimal number, or not the whole text
  too_large,  // beyond the largest double; value is ±infinity
  too_small,  // not zero, yet below the smallest double; value is ±0.0
};

struct Parsed {
  double value = 0.0;
  Reading reading = Reading::invalid;
};

// Reads the whole text as a decimal number, rounded to the nearest double:
//   [+-] digits [. [digits]] [(e|E) [+-] digits]   or   [+-] . digits [...]
// No white space, no "inf", "nan" or hexadecimal; any number of digits and
// any exponent length. The sign is kept on zero, infinity and underflow.
Parsed parse_double(std::string_view text);

// The fewest significant digits that read back as the same double, and
// where the point goes: |value| = 0.d₁d₂… × 10^(point), i.e. with
// digits "125" and point 1 the number is 1.25. Only for finite values;
// zero gives digits "0" and point 1.
struct Digits {
  std::string digits;
  int point = 0;
};
Digits shortest(double magnitude);

// Fixed notation with exactly `decimals` digits after the point (0 to 17),
// rounded from the exact binary value with an exact tie going to the even
// digit, as printf does in the "C" locale: fixed(0.25, 1) == "0.2".
// Non-finite values give "nan", "inf" or "-inf".
std::string fixed(double value, int decimals);

}  // namespace tivorn::number_text
