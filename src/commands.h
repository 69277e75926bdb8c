// The five commands a user can give without the window: by hotkey, by a
// later start's command line ("tivorn --toggle") and by the desktop's own
// shortcuts. Everything that names them takes the names from COMMANDS.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace tivorn {

// In the order of COMMANDS, which is also the matching order of hotkeys:
// when two hold the same combo (only a hand-edited file can do that), the
// first one wins.
enum class Command { toggle, panic, capture, record, play };

struct CommandEntry {
  Command command;
  // Its one name: the option without its dashes, its hotkey's key in the
  // configuration file and in Hotkeys, and its id on the desktop's bus.
  std::string_view word;
  std::string_view default_hotkey;
  // The row on the SETUP page.
  std::string_view label;
  // What it does, for --help and for the desktop's list of shortcuts.
  std::string_view description;
};

inline constexpr CommandEntry COMMANDS[] = {
    {Command::toggle, "toggle", "f6", "Start / Stopp", "Klicken starten oder stoppen"},
    {Command::panic, "panic", "f8", "Not-Aus", "Not-Aus: alles stoppen"},
    {Command::capture, "capture", "f7", "Position merken", "Position merken"},
    {Command::record, "record", "f9", "Aufnehmen", "Aufnahme starten oder beenden"},
    {Command::play, "play", "f10", "Abspielen", "Makro abspielen oder stoppen"},
};

constexpr const CommandEntry& entry_of(Command command) {
  return COMMANDS[static_cast<std::size_t>(command)];
}

// The command named exactly word, or nothing. Every word from outside (the
// command line, the instance channel, the desktop's bus) passes here once,
// where it enters; inside, commands travel as Command.
constexpr std::optional<Command> command_named(std::string_view word) {
  for (const CommandEntry& entry : COMMANDS)
    if (entry.word == word) return entry.command;
  return std::nullopt;
}

// entry_of indexes COMMANDS by the enumerator.
constexpr bool commands_in_enum_order() {
  for (std::size_t i = 0; i < std::size(COMMANDS); ++i)
    if (static_cast<std::size_t>(COMMANDS[i].command) != i) return false;
  return true;
}
static_assert(commands_in_enum_order());

}  // namespace tivorn
