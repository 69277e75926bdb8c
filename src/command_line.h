// The program's own command-line options, answered before any window or
// display is touched.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tivorn {

// What the arguments after the program name ask for.
struct CommandLine {
  enum class Request { open_window, show_help, show_version, send_command, refuse };
  Request request = Request::open_window;
  std::string problem;  // for refuse: the German line that explains it
  std::string command;  // for send_command: the word without its dashes ("toggle")
};

CommandLine parse_command_line(const std::vector<std::string>& args);

// The German usage text shown by --help.
std::string usage_text();
// The line shown by --version.
std::string version_text();

// Hands a command to the running instance; false when none took it.
using CommandSender = std::function<bool(std::string_view)>;

// Answers --help, --version, the commands for the running instance and
// unusable arguments on out and err and returns the exit status (0; 1 when
// the answer could not be written or no instance took the command; 2 for
// an unusable argument); nullopt when the window is to open. Commands go
// through send (without one: send_to_instance).
std::optional<int> answer_command_line(const std::vector<std::string>& args, std::ostream& out,
                                       std::ostream& err, const CommandSender& send = {});

}  // namespace tivorn
