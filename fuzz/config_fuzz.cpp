// The configuration and profile reader: from_dict over whatever JSON the
// text holds. A configuration it returns must survive a save and a load.
#include <stdexcept>

#include "fuzz_support.h"
#include "json.h"
#include "settings.h"

using namespace tivorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  json::Value document;
  try {
    document = json::parse(fuzz::as_text(data, size));
  } catch (const json::ParseError&) {
    return 0;
  }
  AppConfig config;
  try {
    config = AppConfig::from_dict(document);
  } catch (const std::runtime_error&) {
    return 0;  // a number that no integer field can hold
  }
  const std::string text = json::write_config(config.to_dict());
  AppConfig again;
  try {
    again = AppConfig::from_dict(json::parse(text));
  } catch (const std::runtime_error&) {
    fuzz::broken("a saved configuration does not load");
  }
  // Compared as text: a NaN duration is legal and never equal to itself.
  fuzz::check(json::write_config(again.to_dict()) == text, "a saved configuration loads differently");
  return 0;
}
