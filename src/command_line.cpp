#include "command_line.h"

#include <algorithm>

#include "instance/remote_command.h"
#include "platform/config_dir.h"
#include "settings.h"
#include "version.h"

namespace tivorn {

namespace {

bool is_help(const std::string& arg) { return arg == "--help" || arg == "-h"; }
bool is_version(const std::string& arg) { return arg == "--version" || arg == "-V"; }
// macOS may hand an application opened from Finder its process serial
// number as "-psn_0_12345", notably on the first start after a download.
bool is_process_serial_number(const std::string& arg) { return arg.rfind("-psn_", 0) == 0; }

// "--toggle" → "toggle"; nothing for anything else.
std::optional<std::string> command_of(const std::string& arg) {
  if (arg.rfind("--", 0) != 0) return std::nullopt;
  const std::string word = arg.substr(2);
  if (!command_named(word)) return std::nullopt;
  return word;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  // Every argument must be understood before anything is answered, so that
  // "--help --bogus" reports the typo instead of hiding it.
  bool help = false;
  bool version = false;
  std::optional<std::string> command;
  for (const std::string& arg : args) {
    if (is_process_serial_number(arg)) {
      continue;
    } else if (is_help(arg)) {
      help = true;
    } else if (is_version(arg)) {
      version = true;
    } else if (auto word = command_of(arg)) {
      // Two commands at once have no order the user could rely on.
      if (command && *command != *word)
        return {CommandLine::Request::refuse,
                "tivorn: nur ein Befehl auf einmal: „--" + *command + "“ oder „" + arg +
                    "“ (Hilfe: tivorn --help)",
                {}};
      command = word;
    } else if (!arg.empty() && arg[0] == '-') {
      return {CommandLine::Request::refuse,
              "tivorn: unbekannte Option „" + arg + "“ (Hilfe: tivorn --help)",
              {}};
    } else {
      return {CommandLine::Request::refuse,
              "tivorn: unerwartetes Argument „" + arg + "“ (Hilfe: tivorn --help)",
              {}};
    }
  }
  if (help) return {CommandLine::Request::show_help, {}, {}};
  if (version) return {CommandLine::Request::show_version, {}, {}};
  if (command) return {CommandLine::Request::send_command, {}, *command};
  return {};
}

std::string version_text() { return std::string("Tivorn ") + VERSION + "\n"; }

std::string usage_text() {
  const std::u8string config_file = (config_dir() / "config.json").u8string();
  // The descriptions start in one column, after the longest option.
  constexpr std::size_t OPTION_WIDTH = 16;
  std::string commands;
  for (const CommandEntry& entry : COMMANDS) {
    std::string option = "--" + std::string(entry.word);
    option.resize(std::max(OPTION_WIDTH, option.size() + 1), ' ');
    commands += "  " + option + std::string(entry.description) + "\n";
  }
  return "Aufruf: tivorn [OPTION]\n"
         "Auto-Klicker: wiederholt Mausklicks oder Tastendrücke, nimmt Makros auf\n"
         "und spielt sie ab; gesteuert über sein Fenster und globale Hotkeys.\n"
         "\n"
         "  -h, --help      diese Hilfe zeigen\n"
         "  -V, --version   die Version zeigen\n"
         "\n"
         "Befehle an das laufende Tivorn, wie seine Hotkeys (Tastenkürzel des\n"
         "Desktops können sie aufrufen):\n" +
         commands +
         "\n"
         "Ohne Option öffnet Tivorn sein Fenster. Die Einstellungen liegen in\n" +
         std::string(config_file.begin(), config_file.end()) + "\n";
}

std::optional<int> answer_command_line(const std::vector<std::string>& args, std::ostream& out,
                                       std::ostream& err, const CommandSender& send) {
  const CommandLine line = parse_command_line(args);
  if (line.request == CommandLine::Request::open_window) return std::nullopt;
  if (line.request == CommandLine::Request::refuse) {
    err << line.problem << '\n' << std::flush;
    return 2;
  }
  if (line.request == CommandLine::Request::send_command) {
    const bool taken = send ? send(line.command) : send_to_instance(line.command);
    if (taken) return 0;
    err << "tivorn: kein laufendes Tivorn auf diesem Bildschirm, „--" << line.command
        << "“ bleibt ohne Wirkung\n"
        << std::flush;
    return 1;
  }
  out << (line.request == CommandLine::Request::show_help ? usage_text() : version_text())
      << std::flush;
  // An answer that never arrived (full disk, closed pipe) is a failure,
  // not a success.
  if (!out) {
    err << "tivorn: Ausgabe geht nicht\n" << std::flush;
    return 1;
  }
  return 0;
}

}  // namespace tivorn
