// The macro file reader on arbitrary text. A macro it returns holds only
// events the player can replay: known kinds and buttons, and a key for
// every key event.
#include <cmath>
#include <stdexcept>

#include "fuzz_support.h"
#include "json.h"
#include "macro.h"

using namespace tivorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  json::Value document;
  try {
    document = json::parse(fuzz::as_text(data, size));
  } catch (const json::ParseError&) {
    return 0;
  }
  Macro macro;
  try {
    macro = Macro::from_json(document);
  } catch (const std::runtime_error&) {
    return 0;
  }
  long long presses = 0;
  long long key_downs = 0;
  for (const MacroEvent& event : macro.events()) {
    fuzz::check(event.delay >= 0.0, "an event waits a negative or NaN time");
    const bool key = event.kind == "key_down" || event.kind == "key_up";
    fuzz::check(key || event.kind == "press" || event.kind == "release" || event.kind == "move" ||
                    event.kind == "scroll",
                "an event of an unknown kind");
    fuzz::check(key == is_key_event(event), "is_key_event");
    fuzz::check(event.button == "left" || event.button == "right" || event.button == "middle",
                "an event with an unknown button");
    fuzz::check(key ? event.key.find_first_not_of(" \t\n\v\f\r") != std::string::npos
                    : event.key.empty(),
                "a key event without a key, or a mouse event with one");
    presses += event.kind == "press";
    key_downs += event.kind == "key_down";
  }
  fuzz::check(macro.click_count() == presses, "click count");
  fuzz::check(macro.key_count() >= 0 && macro.key_count() <= key_downs, "key count");
  fuzz::check(!std::isnan(macro.duration()), "duration is NaN");
  return 0;
}
