// Starting the program: a failed start shows its box and exits non-zero;
// without a display the program says so on one line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gui/run.h"
#include "gui_fixture.h"
#include "polling.h"
#include "program_runner.h"
#include "x_desktop.h"

namespace tivorn {
namespace {

using test::ConfigHome;
using test::ScriptedDialogs;
using test::TempDir;

class Start : public ::testing::Test {
 protected:
  TempDir home_;
  ConfigHome config_home_{home_.path()};
};

TEST_F(Start, FailingConstructionShowsTheBoxAndEndsNonZero) {
  ScriptedDialogs dialogs;
  RunParts parts;
  parts.dialogs = &dialogs;
  bool constructed = false;
  parts.make_app = [&](tk::Interp&, AppConfig) -> std::unique_ptr<TivornApp> {
    constructed = true;
    throw std::runtime_error("Eingabe geht nicht: kein XTest");
  };
  EXPECT_NE(run(parts), 0);
  EXPECT_TRUE(constructed);
  ASSERT_EQ(dialogs.calls().size(), 1u);
  EXPECT_EQ(dialogs.calls()[0].kind, "error");
  EXPECT_EQ(dialogs.calls()[0].title, "Tivorn");
  EXPECT_EQ(dialogs.calls()[0].text, "Start fehlgeschlagen:\nEingabe geht nicht: kein XTest");
}

TEST_F(Start, FailingConstructionUsesTksErrorBox) {
  // The real box is modal; a timer reads it and presses OK.
  std::string title, message, icon;
  std::unique_ptr<tk::Callbacks> timers;
  RunParts parts;
  parts.make_app = [&](tk::Interp& tk, AppConfig) -> std::unique_ptr<TivornApp> {
    timers = std::make_unique<tk::Callbacks>(tk);
    std::function<void()> answer = [&, &tk = tk] {
      const std::string box = ".__tk__messagebox";
      if (!tk.call_bool({"winfo", "exists", box}) || !tk.call_bool({"winfo", "ismapped", box})) {
        timers->after(20, answer);
        return;
      }
      title = tk.call({"wm", "title", box});
      message = tk.call({box + ".msg", "cget", "-text"});
      icon = tk.call({"winfo", "exists", box + ".bitmap"});
      tk.call({box + ".ok", "invoke"});
    };
    timers->after(20, answer);
    throw std::runtime_error("kaputt");
  };
  EXPECT_EQ(run(parts), 1);
  EXPECT_EQ(title, "Tivorn");
  EXPECT_EQ(message, "Start fehlgeschlagen:\nkaputt");
  EXPECT_EQ(icon, "1");
  timers.reset();  // after the interpreter: must not touch it
}

// Runs the program with a shell command line; returns exit status and stderr.
std::pair<int, std::string> run_program(const std::string& env) {
  const std::string command = env + " " + TIVORN_PROGRAM + " 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 256> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = pipe ? pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(Start, WithoutADisplayTheProgramEndsWithOneLineOnStderr) {
  auto [status, output] = run_program("env -u DISPLAY XDG_CONFIG_HOME=" + home_.path().string());
  EXPECT_NE(status, 0);
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.find('\n'), output.size() - 1) << output;  // exactly one line
  EXPECT_NE(output.find("display"), std::string::npos) << output;
}

TEST_F(Start, TheProgramOpensItsWindowAndWritesTheConfigurationWhenClosed) {
  test::XDesktop desktop;
  ASSERT_TRUE(desktop.usable());
  test::ProgramRun program(home_.path(), home_.path() / "program-output.txt");
  ASSERT_TRUE(program.started());

  Window window = 0;
  ASSERT_TRUE(test::wait_until([&] {
    window = desktop.find_window("Tivorn").value_or(0);
    return window != 0 || !program.running();
  }));
  ASSERT_NE(window, 0u) << "no window titled Tivorn; program output:\n" << program.output();
  // What a window manager sends when the user clicks the close button.
  desktop.request_close(window);
  const auto status = program.wait_exit(test::SLOW_PROCESS);
  ASSERT_TRUE(status.has_value()) << "the program did not end after the close request";
  EXPECT_EQ(*status, 0) << program.output();
  EXPECT_TRUE(std::filesystem::exists(home_.path() / "tivorn" / "config.json"));
}

}  // namespace
}  // namespace tivorn
