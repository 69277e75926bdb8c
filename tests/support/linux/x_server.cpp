#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "polling.h"

extern char** environ;

namespace tivorn::test {

PrivateXServer::PrivateXServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  // Xvfb writes its display number to the descriptor given by -displayfd.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "Xvfb";
  std::string displayfd = "3";
  char arg_displayfd[] = "-displayfd";
  char arg_screen[] = "-screen";
  char arg_zero[] = "0";
  char arg_size[] = "1024x768x24";
  char arg_nolisten[] = "-nolisten";
  char arg_tcp[] = "tcp";
  char* argv[] = {program.data(), arg_displayfd, displayfd.data(), arg_screen, arg_zero,
                  arg_size,       arg_nolisten,  arg_tcp,          nullptr};
  pid_t pid = -1;
  const bool spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (!spawned) {
    close(fds[0]);
    return;
  }
  pid_ = pid;
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  // Generous: a loaded machine takes its time to start a server.
  while (poll(&ready, 1, 30000) > 0) {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() { kill(); }

// SIGTERM ends the server without a goodbye to its clients, as a crash
// does, but lets it remove its lock and socket files.
void PrivateXServer::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const bool ended = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
  if (!ended) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

}  // namespace tivorn::test
