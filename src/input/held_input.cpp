#include "input/held_input.h"

#include "utf.h"

namespace tivorn::input {

Error unknown_key(std::string_view name) {
  return Error("Unbekannte Taste: '" + std::string(name) + "'");
}

Error untypable(char32_t character) {
  return Error("Das Zeichen " + unicode::code_point_text(character) + " lässt sich nicht tippen.");
}

Error untypable_in_layout(char32_t character) {
  const std::string code = unicode::code_point_text(character);
  // A printable character is shown as well, so that the user sees which one
  // of the text it is; a control character would garble the message.
  const std::string shown = is_typable(character) ? "„" + unicode::encode(character) + "“ (" + code + ")" : code;
  return Error("Das Zeichen " + shown + " lässt sich mit der aktiven Tastaturbelegung nicht tippen.");
}

bool is_typable(char32_t c) {
  return !(c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF);
}

}  // namespace tivorn::input
