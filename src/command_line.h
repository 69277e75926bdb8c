// The program's own command-line options, answered before any window or
// display is touched.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tivorn {

// What the arguments after the program name ask for.
struct CommandLine {
  enum class Request { open_window, show_help, show_version, refuse };
  Request request = Request::open_window;
  std::string problem;  // for refuse: the German line that explains it
};

CommandLine parse_command_line(const std::vector<std::string>& args);

// The German usage text shown by --help.
std::string usage_text();
// The line shown by --version.
std::string version_text();

// Answers --help, --version and unusable arguments on out and err and
// returns the exit status (0; 1 when the answer could not be written; 2 for
// an unusable argument); nullopt when the window is to open.
std::optional<int> answer_command_line(const std::vector<std::string>& args, std::ostream& out,
                                       std::ostream& err);

}  // namespace tivorn
