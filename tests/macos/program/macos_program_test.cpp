// The Mac program as a user meets it, on the simulated system: the real
// main (tivorn_macos: src/main.cpp with the Mac core and the simulated
// Quartz, Tk on this test's Xvfb in place of Aqua) started as a process with
// a home and a temporary folder of its own, driven by later starts of the
// same program from a "terminal", ended by SIGTERM. What the simulated
// window server receives comes back through a log file (sim_setup.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "polling.h"
#include "settings.h"
#include "temp_dir.h"

extern char** environ;

namespace tivorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

constexpr auto GENEROUS = std::chrono::milliseconds(test::SLOW_PROCESS);
// The fixed point the configuration clicks at, on the simulation's main
// display and away from the window.
constexpr int CLICK_X = 1500, CLICK_Y = 700;
// kCGEventLeftMouseDown and kCGEventLeftMouseUp.
constexpr int LEFT_DOWN = 1, LEFT_UP = 2;

// One start of the program with the test's environment; standard input is
// /dev/null as for a start from Finder, the output goes to a file.
class Start {
 public:
  Start(const std::vector<std::string>& environment, const fs::path& output,
        const std::vector<std::string>& args = {}) {
    std::string program = TIVORN_MACOS_PROGRAM;
    std::vector<std::string> words = args;
    std::vector<char*> argv = {program.data()};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Start() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Start(const Start&) = delete;
  Start& operator=(const Start&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int number) const { kill(pid_, number); }
  // The exit status, or -1 for an end by a signal; nothing at the deadline.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = GENEROUS) {
    test::wait_until([this] {
      int status = 0;
      if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return status_.has_value();
    }, timeout);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MacProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp);
    fs::create_directories(config_file.parent_path());
    environment = {"HOME=" + home.path().string(), "TMPDIR=" + tmp.string(),
                   "TIVORN_SIM_POSTED_LOG=" + (home / "posted.txt").string(),
                   "TIVORN_SIM_REPORT=" + (home / "report.txt").string(),
                   // Input Monitoring withheld: the hotkeys cannot listen,
                   // the commands from the terminal are the way in.
                   "TIVORN_SIM_REFUSE=listen", "LANG=de_DE.UTF-8"};
    // The sanitizers' settings (make asan, make tsan) reach the program too.
    for (const char* name :
         {"DISPLAY", "PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);

    AppConfig config;
    config.click.position_mode = "fixed";
    config.click.fixed_x = CLICK_X;
    config.click.fixed_y = CLICK_Y;
    config.click.interval_ms = 40;
    config.click.failsafe = false;
    config.window_geometry = "+10+10";
    save_config(config, config_file);
  }

  // A later start from the terminal; its exit status.
  std::optional<int> run(const std::vector<std::string>& args) {
    Start later(environment, home / "later-output.txt", args);
    if (!later.started()) return std::nullopt;
    return later.wait_exit();
  }

  // Presses and releases of the left button at the fixed point so far.
  std::pair<int, int> clicks() const {
    std::istringstream lines(read_text(home / "posted.txt"));
    int type = 0;
    double x = 0, y = 0;
    std::pair<int, int> counted{0, 0};
    while (lines >> type >> x >> y) {
      if (x != CLICK_X || y != CLICK_Y) continue;
      if (type == LEFT_DOWN) ++counted.first;
      if (type == LEFT_UP) ++counted.second;
    }
    return counted;
  }

  std::string output() const { return read_text(home / "output.txt"); }

  TempDir home;
  fs::path tmp = home / "tmp";
  fs::path config_file = home / "Library" / "Application Support" / "Tivorn" / "config.json";
  fs::path socket_file = tmp / ("tivorn-" + std::to_string(getuid()) + ".socket");
  std::vector<std::string> environment;
};

TEST_F(MacProgram, StartsTakesCommandsFromTheTerminalAndSavesOnSigterm) {
  Start program(environment, home / "output.txt");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(socket_file); }, GENEROUS))
      << "the instance never listened; output:\n" << output();
  struct stat info {};
  ASSERT_EQ(lstat(socket_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A second plain start hands over to the first and ends.
  EXPECT_EQ(run({}), 0) << read_text(home / "later-output.txt");

  EXPECT_EQ(run({"--toggle"}), 0) << read_text(home / "later-output.txt");
  EXPECT_TRUE(test::wait_until([&] { return clicks().first >= 3; }, GENEROUS))
      << "no clicks at the fixed point; output:\n" << output();

  EXPECT_EQ(run({"--panic"}), 0) << read_text(home / "later-output.txt");
  // Stopped: the count stays put for a while, and every press was released.
  std::pair<int, int> seen = clicks();
  auto still_since = std::chrono::steady_clock::now();
  EXPECT_TRUE(test::wait_until([&] {
    const auto now = clicks();
    if (now != seen) {
      seen = now;
      still_since = std::chrono::steady_clock::now();
    }
    return std::chrono::steady_clock::now() - still_since >= 1500ms;
  }, GENEROUS)) << "the clicks go on after --panic";
  EXPECT_EQ(seen.first, seen.second);

  // SIGTERM closes the window as its close button does, configuration saved.
  fs::remove(config_file);
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << output();
  ASSERT_TRUE(fs::exists(config_file)) << "nothing saved on SIGTERM; output:\n" << output();
  const AppConfig saved = read_config(config_file).config;
  EXPECT_EQ(saved.click.position_mode, "fixed");
  EXPECT_EQ(saved.click.fixed_x, CLICK_X);
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_file))) << "the socket outlived the program";

  // The program asked once for the withheld Input Monitoring, at its start.
  const std::string report = read_text(home / "report.txt");
  EXPECT_NE(report.find(" post_requests 0 listen_requests 1\n"), std::string::npos) << report;

  // Nobody left to take a command.
  EXPECT_EQ(run({"--toggle"}), 1);
  EXPECT_NE(read_text(home / "later-output.txt").find("kein laufendes Tivorn"), std::string::npos);
}

}  // namespace
}  // namespace tivorn
