// The form's number reading on arbitrary text. Either a German message or a
// finite number at or above the minimum; whole-number fields give whole
// numbers that fit 64 bits; plain number texts read as strtod reads them; and
// the number written back with fixed decimals is printf's text.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "gui/number_field.h"
#include "number_text.h"

using namespace tivorn;

namespace {

// Texts made only of these characters need no trimming, so the result can be
// compared with the C library's reading of the same text.
bool plain(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789+-.eE,") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the kind of field: integer or not, and one of the
  // minimums the form uses.
  const bool integer = data[0] & 1;
  static const double minimums[] = {0.0, 0.001, 0.05, 0.1, 1.0, -1000000.0};
  const double minimum = minimums[(data[0] >> 1) % std::size(minimums)];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  double value;
  try {
    value = read_field_number(text, "Feld", minimum, integer);
  } catch (const std::runtime_error& failure) {
    const std::string message = failure.what();
    fuzz::check(message.rfind("\u201EFeld\u201C", 0) == 0, "a message that does not name the field");
    return 0;
  }
  fuzz::check(std::isfinite(value), "a number that is not finite");
  if (integer) {
    fuzz::check(value == std::nearbyint(value), "a whole-number field gave a fraction");
    fuzz::check(value < INT64_END, "a whole number beyond 64 bits");
    fuzz::check(value >= std::floor(minimum) - 1.0, "a whole number far below the minimum");
  } else {
    fuzz::check(value >= minimum, "a number below the minimum");
  }

  // Every value a field can hold, in the fixed notation of the form and the
  // status line: the same text as printf's in the "C" locale.
  for (const int decimals : {1, 3}) {
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
    fuzz::check(number_text::fixed(value, decimals) == expected, "fixed notation unlike printf's");
  }

  if (plain(text) && !integer) {
    std::string dotted = text;
    for (char& c : dotted)
      if (c == ',') c = '.';
    errno = 0;
    char* end = nullptr;
    const double expected = std::strtod(dotted.c_str(), &end);
    fuzz::check(end == dotted.c_str() + dotted.size(), "a number strtod does not read whole");
    // Below the normal range the reading may flush to zero.
    fuzz::check(value == expected || (std::fabs(expected) < DBL_MIN && value == 0.0),
                "a number read differently from strtod");
  }
  return 0;
}
