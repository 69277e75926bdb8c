// The JSON reader on arbitrary bytes. Whatever it accepts, the two writers
// must turn into text that reads back and writes again unchanged.
#include "fuzz_support.h"
#include "json.h"

using namespace tivorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  json::Value value;
  try {
    value = json::parse(fuzz::as_text(data, size));
  } catch (const json::ParseError&) {
    return 0;
  }
  for (auto write : {json::write_config, json::write_macro}) {
    const std::string text = write(value);
    json::Value again;
    try {
      again = json::parse(text);
    } catch (const json::ParseError&) {
      fuzz::broken("written JSON does not read back");
    }
    fuzz::check(again.type() == value.type(), "a value changed its kind on the way through a file");
    fuzz::check(write(again) == text, "written JSON does not write back the same");
  }
  return 0;
}
