// Windows: ICU from the system's icu.dll (Windows 10 1903 and later, ICU's
// C functions under their plain names), else the system's own mappings.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/win32/win32_text.h"
#include "unicode_backend.h"

namespace tivorn::unicode::detail {

namespace {

std::unique_ptr<Mappings> load_icu() {
  // Only from the system folder: a planted icu.dll beside the program
  // must not be used.
  HMODULE module = platform::win32::system_library(L"icu.dll");
  if (!module) return nullptr;
  auto mappings = icu_mappings_by_name([module](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
  });
  // Found, the module stays loaded for the life of the program.
  if (!mappings) FreeLibrary(module);
  return mappings;
}

// Expansions that a one-to-one mapping cannot make: "ß" and the Latin
// ligatures, which German and many other texts meet.
struct Expansion {
  char16_t from;
  const char16_t* upper;
  const char16_t* title;
};
constexpr Expansion EXPANSIONS[] = {
    {u'\u00DF', u"SS", u"Ss"},   {u'\u0149', u"\u02BCN", u"\u02BCN"},
    {u'\uFB00', u"FF", u"Ff"},   {u'\uFB01', u"FI", u"Fi"},
    {u'\uFB02', u"FL", u"Fl"},   {u'\uFB03', u"FFI", u"Ffi"},
    {u'\uFB04', u"FFL", u"Ffl"}, {u'\uFB05', u"ST", u"St"},
    {u'\uFB06', u"ST", u"St"},
};

const Expansion* expansion(char16_t unit) {
  for (const Expansion& e : EXPANSIONS)
    if (e.from == unit) return &e;
  return nullptr;
}

// Unicode's White_Space property; the system has no such table.
bool white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Format characters (Cf) in use today; the system does not tell them apart.
bool format_character(char32_t cp) {
  static constexpr std::pair<char32_t, char32_t> RANGES[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  return std::any_of(std::begin(RANGES), std::end(RANGES),
                     [cp](const auto& r) { return r.first <= cp && cp <= r.second; });
}

bool letter(wchar_t unit) {
  WORD type = 0;
  return GetStringTypeW(CT_CTYPE1, &unit, 1, &type) && (type & C1_ALPHA);
}

// Combining marks and the apostrophes do not end or begin a word.
bool ignorable(char16_t unit) {
  return (unit >= 0x0300 && unit <= 0x036F) || unit == u'\'' || unit == u'\u2019' ||
         unit == u'\u00B7';
}

// Unicode's Final_Sigma condition at text[at]: a letter before it and none
// after it, looking past ignorable characters.
bool ends_word(std::u16string_view text, std::size_t at) {
  std::size_t before = at;
  while (before > 0 && ignorable(text[before - 1])) --before;
  if (before == 0 || !letter(static_cast<wchar_t>(text[before - 1]))) return false;
  std::size_t after = at + 1;
  while (after < text.size() && ignorable(text[after])) ++after;
  return after == text.size() || !letter(static_cast<wchar_t>(text[after]));
}

class SystemMappings final : public Mappings {
 public:
  std::u16string upper(std::u16string_view text) const override {
    std::u16string out;
    std::size_t plain = 0;  // start of the text not yet mapped
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (const Expansion* e = expansion(text[i])) {
        out += map(text.substr(plain, i - plain), LCMAP_UPPERCASE);
        out += e->upper;
        plain = i + 1;
      }
    }
    out += map(text.substr(plain), LCMAP_UPPERCASE);
    return out;
  }
  std::u16string lower(std::u16string_view text) const override {
    // Two mappings the one-to-one table lacks: "\u0130" keeps its dot as a
    // combining mark, and a capital sigma that ends a word becomes the
    // final sigma.
    std::u16string out;
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'\u0130' && text[i] != u'\u03A3') continue;
      out += map(text.substr(plain, i - plain), LCMAP_LOWERCASE);
      if (text[i] == u'\u0130')
        out += u"i\u0307";
      else
        out += ends_word(text, i) ? u'\u03C2' : u'\u03C3';
      plain = i + 1;
    }
    out += map(text.substr(plain), LCMAP_LOWERCASE);
    return out;
  }
  std::u16string title(std::u16string_view one) const override {
    if (one.size() == 1) {
      if (const Expansion* e = expansion(one[0])) return e->title;
      // The digraphs DŽ, LJ, NJ and DZ have a title form of their own, the
      // middle one of each triple.
      const char16_t c = one[0];
      if (c >= 0x01C4 && c <= 0x01CC) return std::u16string(1, static_cast<char16_t>(c - (c - 0x01C4) % 3 + 1));
      if (c >= 0x01F1 && c <= 0x01F3) return u"\u01F2";
    }
    return map(one, LCMAP_UPPERCASE);
  }
  bool is_white_space(char32_t cp) const override { return white_space(cp); }
  bool is_printable(char32_t cp) const override {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;  // controls
    if (white_space(cp)) return false;                            // separators
    if (format_character(cp)) return false;
    if ((cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000) return false;  // private use
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp >= 0x10000) return true;  // the system's classes cover the BMP only
    const wchar_t unit = static_cast<wchar_t>(cp);
    WORD type = 0;
    if (!GetStringTypeW(CT_CTYPE1, &unit, 1, &type)) return true;
    return (type & C1_DEFINED) != 0;  // unassigned
  }

 private:
  // Linguistic casing in the invariant locale: Unicode's simple mappings,
  // the same for every user.
  static std::u16string map(std::u16string_view text, DWORD how) {
    if (text.empty()) return {};
    const auto* source = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const DWORD flags = how | LCMAP_LINGUISTIC_CASING;
    const int needed = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, source, length, nullptr, 0,
                                     nullptr, nullptr, 0);
    if (needed <= 0) return std::u16string(text);
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    const int written = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, source, length,
                                      reinterpret_cast<wchar_t*>(out.data()), needed, nullptr,
                                      nullptr, 0);
    if (written <= 0) return std::u16string(text);
    out.resize(static_cast<std::size_t>(written));
    return out;
  }
};

}  // namespace

const Mappings* icu() {
  static const std::unique_ptr<Mappings> mappings = load_icu();
  return mappings.get();
}

const Mappings* system() {
  static const SystemMappings mappings;
  return &mappings;
}

}  // namespace tivorn::unicode::detail
