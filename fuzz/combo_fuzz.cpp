// Key names and combinations on arbitrary text: normalize_combo must be
// idempotent, pretty_combo and key_name must cope with anything a listener
// or a hand-edited file delivers, and the combo tracker must survive any
// order of presses and releases.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "key_names.h"

using namespace tivorn;

namespace {

// One key event from the front of the input: a byte of flags, a byte of
// virtual-key code and a length byte for the character or name text.
KeyEvent take_event(std::string_view& in) {
  KeyEvent event;
  if (in.size() < 3) {
    in = {};
    return event;
  }
  const unsigned flags = static_cast<unsigned char>(in[0]);
  const long vk = static_cast<unsigned char>(in[1]);
  const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(in[2]) % 8, in.size() - 3);
  const std::string text(in.substr(3, length));
  in.remove_prefix(3 + length);
  if (flags & 1) event.vk = (flags & 8) ? -vk * 1000 : vk;
  if (flags & 2) event.char_ = text;
  if (flags & 4) event.name = text;
  return event;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  const std::string combo = normalize_combo(text);
  fuzz::check(normalize_combo(combo) == combo, "normalize_combo is not idempotent");
  fuzz::check(combo.empty() || (combo.front() != '+' && combo.back() != '+'),
              "a combo starts or ends with the separator");
  fuzz::check(!pretty_combo(text).empty(), "pretty_combo gave nothing");
  pretty_combo(combo);

  std::vector<std::string> emitted;
  detail::ComboTracker tracker([&](const std::string& c) { emitted.push_back(c); });
  std::string_view rest = text;
  while (!rest.empty()) {
    const bool release = static_cast<unsigned char>(rest[0]) & 16;
    const KeyEvent event = take_event(rest);
    if (const auto name = key_name(event)) fuzz::check(!name->empty(), "an empty key name");
    if (release) {
      tracker.release(event);
    } else {
      tracker.press(event);
    }
  }
  for (const std::string& c : emitted) fuzz::check(!c.empty(), "an empty combo was emitted");
  return 0;
}
