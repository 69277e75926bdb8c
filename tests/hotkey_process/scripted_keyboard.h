// A keyboard for the hotkey listener process in tests: its listener plays a
// fixed list of presses and releases when run() begins, then listens until
// stopped, the way a real keyboard listener sits in its run loop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/null/null.h"

namespace tivorn::test {

struct ScriptedKey {
  bool press;
  KeyEvent key;
};

// "+ctrl_l +s -s -ctrl_l": + presses, - releases; a one-character name is
// the key that types it, a longer one a named key.
std::vector<ScriptedKey> parse_key_script(std::string_view script);

class ScriptedKeyboard : public input::NullFacility {
 public:
  explicit ScriptedKeyboard(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}
  std::unique_ptr<input::Listener> keyboard_listener(input::KeyboardHandlers handlers) override;

  // Listeners of this keyboard that are inside run() now.
  int running() const;

 private:
  class Listener;
  std::vector<ScriptedKey> keys_;
};

}  // namespace tivorn::test
