// The macro file reader on arbitrary text. A macro it returns holds only
// events the player can replay.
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
  for (const MacroEvent& event : macro.events()) {
    fuzz::check(event.delay >= 0.0, "an event waits a negative or NaN time");
    fuzz::check(event.kind == "press" || event.kind == "release" || event.kind == "move" ||
                    event.kind == "scroll",
                "an event of an unknown kind");
    fuzz::check(event.button == "left" || event.button == "right" || event.button == "middle",
                "an event with an unknown button");
    presses += event.kind == "press";
  }
  fuzz::check(macro.click_count() == presses, "click count");
  fuzz::check(!std::isnan(macro.duration()), "duration is NaN");
  return 0;
}
