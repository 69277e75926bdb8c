#include "unicode.h"

#include <atomic>
#include <stdexcept>

#include "unicode_backend.h"

namespace tivorn::unicode {
namespace {

const detail::Mappings* best_available() {
  if (const detail::Mappings* icu = detail::icu()) return icu;
  if (const detail::Mappings* system = detail::system()) return system;
  throw std::runtime_error("Keine Unicode-Tabellen (weder ICU noch System)");
}

std::atomic<const detail::Mappings*> chosen{nullptr};

const detail::Mappings& mappings() {
  const detail::Mappings* in_use = chosen.load(std::memory_order_acquire);
  if (!in_use) {
    const detail::Mappings* best = best_available();
    // Two first callers find the same answer; either store wins.
    chosen.compare_exchange_strong(in_use, best, std::memory_order_acq_rel);
    in_use = chosen.load(std::memory_order_acquire);
  }
  return *in_use;
}

}  // namespace

Backend backend() {
  return &mappings() == detail::icu() ? Backend::icu : Backend::system;
}

bool use_backend(Backend wanted) {
  const detail::Mappings* m = wanted == Backend::icu ? detail::icu() : detail::system();
  if (!m) return false;
  chosen.store(m, std::memory_order_release);
  return true;
}

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) next_or_replacement(text, pos);
  return count;
}

std::string lower(std::string_view text) { return to_utf8(mappings().lower(to_utf16(text))); }

std::string upper(std::string_view text) { return to_utf8(mappings().upper(to_utf16(text))); }

std::string title(std::string_view text) {
  // The first code point titled, then the rest as the whole text lowers:
  // lowering the whole keeps the context (a final sigma), and since the
  // first code point has nothing before it, its own lowering is the start
  // of that.
  const std::u16string whole = to_utf16(text);
  if (whole.empty()) return {};
  const std::size_t first_units =
      (whole[0] >= 0xD800 && whole[0] <= 0xDBFF && whole.size() > 1) ? 2 : 1;
  const std::u16string_view first = std::u16string_view(whole).substr(0, first_units);
  const detail::Mappings& m = mappings();
  std::u16string lowered = m.lower(whole);
  const std::u16string first_lowered = m.lower(first);
  std::u16string rest = lowered.compare(0, first_lowered.size(), first_lowered) == 0
                            ? lowered.substr(first_lowered.size())
                            : m.lower(std::u16string_view(whole).substr(first_units));
  return to_utf8(m.title(first) + rest);
}

bool is_white_space(char32_t cp) {
  return (cp >= 0x1C && cp <= 0x1F) || mappings().is_white_space(cp);
}

std::string_view trim(std::string_view text) {
  // One pass forwards: begin is the first code point that is not white
  // space, end the end of the last one.
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = next(text, pos);
    if (cp != INVALID && is_white_space(cp)) continue;
    if (begin == text.size()) begin = start;
    end = pos;
  }
  if (begin >= end) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

bool is_printable(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = next(text, pos);
    if (cp == INVALID) return false;
    if (cp == U' ') continue;
    if (!mappings().is_printable(cp)) return false;
  }
  return true;
}

}  // namespace tivorn::unicode
