#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "instance/remote_command.h"
#include "gui/session_notice.h"
#include "platform/config_dir.h"
#include "settings.h"
#include "version.h"

namespace tivorn {
namespace {

using Request = CommandLine::Request;

struct ParseCase {
  std::vector<std::string> args;
  Request request;
  std::string named;  // refuse: the argument the line must quote
};

TEST(CommandLine, EachArgumentListAsksForOneThing) {
  const std::vector<ParseCase> cases = {
      {{}, Request::open_window, ""},
      {{"--help"}, Request::show_help, ""},
      {{"-h"}, Request::show_help, ""},
      {{"--version"}, Request::show_version, ""},
      {{"-V"}, Request::show_version, ""},
      // Help wins over version, in either order.
      {{"--version", "--help"}, Request::show_help, ""},
      {{"-h", "-V"}, Request::show_help, ""},
      // A typo is never hidden behind a request that could be answered.
      {{"--help", "--bogus"}, Request::refuse, "--bogus"},
      {{"--versio"}, Request::refuse, "--versio"},
      {{"-v"}, Request::refuse, "-v"},
      {{"--HELP"}, Request::refuse, "--HELP"},
      {{"--help=1"}, Request::refuse, "--help=1"},
      {{"-"}, Request::refuse, "-"},
      {{"--"}, Request::refuse, "--"},
      // The program opens no files from its command line.
      {{"profil.json"}, Request::refuse, "profil.json"},
      {{""}, Request::refuse, ""},
      // Commands for the running instance: the five hotkey names, exactly.
      {{"--toggle"}, Request::send_command, ""},
      {{"--play"}, Request::send_command, ""},
      {{"--toggle", "--toggle"}, Request::send_command, ""},
      {{"--help", "--panic"}, Request::show_help, ""},
      {{"--record", "-V"}, Request::show_version, ""},
      {{"--toggle", "--panic"}, Request::refuse, "--panic"},
      {{"--Toggle"}, Request::refuse, "--Toggle"},
      {{"-toggle"}, Request::refuse, "-toggle"},
      {{"--toggle=1"}, Request::refuse, "--toggle=1"},
      {{"toggle"}, Request::refuse, "toggle"},
      {{"--toggle", "x"}, Request::refuse, "x"},
      // What macOS adds when Finder opens the program is not the user's.
      {{"-psn_0_1234567"}, Request::open_window, ""},
      {{"-psn_0_1234567", "--toggle"}, Request::send_command, ""},
      {{"--version", "-psn_0_98"}, Request::show_version, ""},
      {{"-psn"}, Request::refuse, "-psn"},
      {{"--psn_0_1"}, Request::refuse, "--psn_0_1"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.request, c.request);
    EXPECT_EQ(line.command.empty(), c.request != Request::send_command);
    if (c.request == Request::refuse) {
      EXPECT_NE(line.problem.find("„" + c.named + "“"), std::string::npos) << line.problem;
      EXPECT_NE(line.problem.find("tivorn --help"), std::string::npos) << line.problem;
      EXPECT_EQ(line.problem.find('\n'), std::string::npos) << "one line: " << line.problem;
    } else {
      EXPECT_TRUE(line.problem.empty());
    }
  }
}

TEST(CommandLine, OptionsAndUnknownArgumentsAreNamedApart) {
  EXPECT_EQ(parse_command_line({"--bogus"}).problem,
            "tivorn: unbekannte Option „--bogus“ (Hilfe: tivorn --help)");
  EXPECT_EQ(parse_command_line({"datei"}).problem,
            "tivorn: unerwartetes Argument „datei“ (Hilfe: tivorn --help)");
}

struct Answer {
  std::optional<int> status;
  std::string out, err;
};

Answer answer(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Answer a;
  a.status = answer_command_line(args, out, err);
  a.out = out.str();
  a.err = err.str();
  return a;
}

TEST(CommandLine, AnswersGoToTheRightStreamWithTheRightStatus) {
  const Answer version = answer({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Tivorn " + std::string(VERSION) + "\n");
  EXPECT_EQ(version.err, "");

  const Answer help = answer({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usage_text());
  EXPECT_EQ(help.err, "");

  const Answer wrong = answer({"--bogus"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, parse_command_line({"--bogus"}).problem + "\n");

  const Answer window = answer({});
  EXPECT_EQ(window.status, std::nullopt);
  EXPECT_EQ(window.out + window.err, "");
}

TEST(CommandLine, EachCommandGoesToTheSenderByItsHotkeyName) {
  for (const CommandEntry& entry : COMMANDS) {
    const std::string_view word = entry.word;
    SCOPED_TRACE(word);
    std::vector<std::string> sent;
    std::ostringstream out, err;
    const auto status = answer_command_line({"--" + std::string(word)}, out, err,
                                            [&](std::string_view command) {
                                              sent.emplace_back(command);
                                              return true;
                                            });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sent, std::vector<std::string>{std::string(word)});
    EXPECT_EQ(out.str() + err.str(), "");
  }
}

TEST(CommandLine, ACommandNobodyTakesGivesOneGermanLineAndStatusOne) {
  std::ostringstream out, err;
  const auto status =
      answer_command_line({"--panic"}, out, err, [](std::string_view) { return false; });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "tivorn: kein laufendes Tivorn auf diesem Bildschirm, „--panic“ bleibt ohne Wirkung\n");
}

TEST(CommandLine, TheRunningInstanceTakesOnlyTheFiveWords) {
  for (const CommandEntry& entry : COMMANDS)
    EXPECT_EQ(command_named(entry.word), entry.command) << entry.word;
  for (std::string_view word : {"", "Toggle", "toggle ", "--toggle", "quit", "togglex", "pla"})
    EXPECT_FALSE(command_named(word)) << word;
  // Bytes beyond the word (a channel that carries more) make it another word.
  EXPECT_FALSE(command_named(std::string_view("play\0x", 6)));
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);  // as std::cout after a failed write
    EXPECT_EQ(answer_command_line({option}, out, err), 1);
    EXPECT_EQ(err.str(), "tivorn: Ausgabe geht nicht\n");
  }
}

TEST(CommandLine, HelpNamesBothOptionsAndTheConfigurationFileInUse) {
  const std::string text = usage_text();
  const std::u8string file = (config_dir() / "config.json").u8string();

  EXPECT_EQ(text.rfind("Aufruf: tivorn", 0), 0u) << text;
  EXPECT_NE(text.find("--help"), std::string::npos);
  EXPECT_NE(text.find("--version"), std::string::npos);
  for (const CommandEntry& entry : COMMANDS)
    EXPECT_NE(text.find("--" + std::string(entry.word) + " "), std::string::npos) << entry.word;
  EXPECT_NE(text.find(std::string(file.begin(), file.end())), std::string::npos) << text;
  // Short enough for a terminal: no line wider than 80 columns.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::size_t columns = 0;
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << line;
  }
}

struct SessionCase {
  const char* session_type;
  const char* wayland_display;
  bool wayland;
};

TEST(WaylandSession, EitherVariableMarksTheSession) {
  const std::vector<SessionCase> cases = {
      {nullptr, nullptr, false},
      {"x11", nullptr, false},
      {"tty", "", false},
      {"", "", false},
      {"wayland", nullptr, true},
      {"Wayland", nullptr, true},
      {nullptr, "wayland-0", true},
      // XWayland programs see x11 here, yet the desktop is Wayland.
      {"x11", "wayland-0", true},
      {"waylandish", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.session_type ? c.session_type : "(unset)") + " / " +
                 (c.wayland_display ? c.wayland_display : "(unset)"));
    EXPECT_EQ(wayland_session(c.session_type, c.wayland_display), c.wayland);
  }
}

}  // namespace
}  // namespace tivorn
