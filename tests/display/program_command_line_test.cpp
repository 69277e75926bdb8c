// The real program's own options, run the way a user types them: answered
// without a display, on the right stream, with the right exit status; the
// hidden marker of the hotkey listener process still goes first.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hotkey_manager.h"
#include "temp_dir.h"
#include "version.h"

namespace tivorn {
namespace {

using test::TempDir;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the program with fixed test arguments, without a display and with a
// configuration folder of its own.
Outcome run_without_display(const std::string& args) {
  TempDir dir;
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" +
                              dir.path().string() + " HOME=" + dir.path().string() + " " +
                              TIVORN_PROGRAM + " " + args + " >" + (dir / "out").string() +
                              " 2>" + (dir / "err").string() + " </dev/null";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = dir.read("out");
  outcome.err = dir.read("err");
  // Answering an option never creates the configuration folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "tivorn")) << args;
  return outcome;
}

TEST(ProgramCommandLine, VersionAndHelpAnswerWithoutADisplay) {
  const Outcome version = run_without_display("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Tivorn " + std::string(VERSION) + "\n");
  EXPECT_EQ(version.err, "");

  for (const char* help_option : {"--help", "-h"}) {
    SCOPED_TRACE(help_option);
    const Outcome help = run_without_display(help_option);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Aufruf: tivorn [OPTION]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
  }
}

TEST(ProgramCommandLine, AnUnusableArgumentGivesOneGermanLineAndStatusTwo) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--bogus", "tivorn: unbekannte Option „--bogus“ (Hilfe: tivorn --help)\n"},
      {"--version --bogus", "tivorn: unbekannte Option „--bogus“ (Hilfe: tivorn --help)\n"},
      {"datei.json", "tivorn: unerwartetes Argument „datei.json“ (Hilfe: tivorn --help)\n"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(args);
    const Outcome outcome = run_without_display(args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, line);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(ProgramCommandLine, ACommandWithoutADisplayFindsNoInstance) {
  for (const char* word : {"toggle", "panic", "capture", "record", "play"}) {
    SCOPED_TRACE(word);
    const Outcome outcome = run_without_display(std::string("--") + word);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, std::string("tivorn: kein laufendes Tivorn auf diesem Bildschirm, „--") +
                               word + "“ bleibt ohne Wirkung\n");
    EXPECT_EQ(outcome.out, "");
  }
  // Still two at once, or one misspelt, is refused before anything is sent.
  EXPECT_EQ(run_without_display("--toggle --panic").status, 2);
  EXPECT_EQ(run_without_display("--togle").status, 2);
}

TEST(ProgramCommandLine, AnAnswerToAFullDiskEndsWithStatusOne) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const std::string command = "env -u DISPLAY " + std::string(TIVORN_PROGRAM) +
                              " --version >/dev/full 2>" + (dir / "err").string();
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(dir.read("err"), "tivorn: Ausgabe geht nicht\n");
}

TEST(ProgramCommandLine, TheListenerMarkerIsNotTakenForAnUnknownOption) {
  // Without its channel number the listener refuses quietly (status 2),
  // before the options are looked at: no "unbekannte Option" line.
  const Outcome listener = run_without_display(std::string(HOTKEY_LISTENER_MARKER));
  EXPECT_EQ(listener.status, 2);
  EXPECT_EQ(listener.err, "");
  // With a channel whose parent is gone it ends at once with 0.
  const Outcome orphan = run_without_display(std::string(HOTKEY_LISTENER_MARKER) + " 3 1");
  EXPECT_EQ(orphan.status, 0);
  EXPECT_EQ(orphan.err, "");
}

}  // namespace
}  // namespace tivorn
