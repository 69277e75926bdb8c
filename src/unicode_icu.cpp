// Case mappings and properties through ICU's C functions, whether linked or
// loaded: only the table of functions differs.
#include <stdexcept>

#include "unicode_backend.h"

namespace tivorn::unicode::detail {

namespace {

// UErrorCode values used here.
constexpr int U_ZERO_ERROR = 0;
constexpr int U_BUFFER_OVERFLOW_ERROR = 15;

// UCharCategory values that are not printable.
constexpr std::int8_t U_UNASSIGNED = 0;
constexpr std::int8_t U_SPACE_SEPARATOR = 12;
constexpr std::int8_t U_LINE_SEPARATOR = 13;
constexpr std::int8_t U_PARAGRAPH_SEPARATOR = 14;
constexpr std::int8_t U_CONTROL_CHAR = 15;
constexpr std::int8_t U_FORMAT_CHAR = 16;
constexpr std::int8_t U_PRIVATE_USE_CHAR = 17;
constexpr std::int8_t U_SURROGATE = 18;

// The root locale: the user's locale never changes a mapping (no dotless i
// in a Turkish session).
constexpr const char* ROOT = "";

// Runs an ICU string function, growing the buffer once if it was short.
template <typename Call>
std::u16string run(std::u16string_view text, Call call) {
  // Full case mappings grow a text at most threefold.
  std::u16string out(text.size() * 3 + 1, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    int error = U_ZERO_ERROR;
    const std::int32_t length = call(out.data(), static_cast<std::int32_t>(out.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length) + 1, u'\0');
      continue;
    }
    if (error > U_ZERO_ERROR) throw std::runtime_error("ICU-Fehler " + std::to_string(error));
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  throw std::runtime_error("ICU: Puffer zu klein");
}

class IcuMappings final : public Mappings {
 public:
  explicit IcuMappings(const IcuFunctions& f) : f_(f) {}

  std::u16string upper(std::u16string_view text) const override {
    return run(text, [&](char16_t* out, std::int32_t capacity, int* error) {
      return f_.to_upper(out, capacity, text.data(), static_cast<std::int32_t>(text.size()), ROOT,
                         error);
    });
  }
  std::u16string lower(std::u16string_view text) const override {
    return run(text, [&](char16_t* out, std::int32_t capacity, int* error) {
      return f_.to_lower(out, capacity, text.data(), static_cast<std::int32_t>(text.size()), ROOT,
                         error);
    });
  }
  std::u16string title(std::u16string_view one) const override {
    // Without a break iterator ICU uses its word breaks; one code point is
    // one word.
    return run(one, [&](char16_t* out, std::int32_t capacity, int* error) {
      return f_.to_title(out, capacity, one.data(), static_cast<std::int32_t>(one.size()),
                         nullptr, ROOT, error);
    });
  }
  bool is_white_space(char32_t cp) const override {
    if (!f_.is_white_space)
      return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 ||
             cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
             cp == 0x202F || cp == 0x205F || cp == 0x3000;
    return f_.is_white_space(static_cast<std::int32_t>(cp)) != 0;
  }
  bool is_printable(char32_t cp) const override {
    switch (f_.char_type(static_cast<std::int32_t>(cp))) {
      case U_CONTROL_CHAR:
      case U_FORMAT_CHAR:
      case U_SURROGATE:
      case U_PRIVATE_USE_CHAR:
      case U_UNASSIGNED:
      case U_SPACE_SEPARATOR:
      case U_LINE_SEPARATOR:
      case U_PARAGRAPH_SEPARATOR:
        return false;
      default:
        return true;
    }
  }

 private:
  IcuFunctions f_;
};

}  // namespace

std::unique_ptr<Mappings> icu_mappings(const IcuFunctions& functions) {
  return std::make_unique<IcuMappings>(functions);
}

std::unique_ptr<Mappings> icu_mappings_by_name(const std::function<void*(const char*)>& lookup) {
  const auto find = [&lookup]<typename Function>(Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(lookup(name));
  };
  IcuFunctions f;
  find(f.to_upper, "u_strToUpper");
  find(f.to_lower, "u_strToLower");
  find(f.to_title, "u_strToTitle");
  find(f.char_type, "u_charType");
  find(f.is_white_space, "u_isUWhiteSpace");  // optional: a fixed table stands in
  if (!f.to_upper || !f.to_lower || !f.to_title || !f.char_type) return nullptr;
  return icu_mappings(f);
}

}  // namespace tivorn::unicode::detail
