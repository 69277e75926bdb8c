// The real tivorn program as a child process of the test, started the way a
// user starts it, with a private configuration folder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tivorn::test {

class ProgramRun {
 public:
  // Starts the program (TIVORN_PROGRAM) with args on $DISPLAY with
  // XDG_CONFIG_HOME and HOME set to home; its standard output and error go
  // to output_file.
  ProgramRun(const std::filesystem::path& home, const std::filesystem::path& output_file,
             const std::vector<std::string>& args = {});
  // A program still running then is killed and reaped, so no test leaves
  // one behind.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  // Whether the process has not ended yet (reaps it when it has).
  bool running();
  // Waits for the process to end; its exit status, or nullopt at the
  // deadline (or when it was ended by a signal).
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  // What the program wrote to standard output and error so far.
  std::string output() const;

 private:
  void reap(int status);

  pid_t pid_ = -1;
  bool ended_ = false;
  std::optional<int> exit_status_;
  std::filesystem::path output_file_;
};

}  // namespace tivorn::test
