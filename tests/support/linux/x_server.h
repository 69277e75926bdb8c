// An X server of the test's own (Xvfb), for tests that must take a server
// away from a program while the test itself goes on.
#pragma once

#include <sys/types.h>

#include <string>

namespace tivorn::test {

class PrivateXServer {
 public:
  // Starts Xvfb on a display number it picks itself; started() tells
  // whether it came up.
  PrivateXServer();
  // Kills the server if it still runs.
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool started() const { return pid_ > 0 && !display_.empty(); }
  // The display name (":7"), for DISPLAY.
  const std::string& display() const { return display_; }
  // Ends the server, which drops every client's connection as a crash
  // would, and reaps it.
  void kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
};


}  // namespace tivorn::test
