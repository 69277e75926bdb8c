// A headless sway for the tests: two outputs side by side (HEADLESS-1
// 800x600 at 0,0 and HEADLESS-2 640x480 at 800,0), XWayland running, no
// borders. Windows with the app id tivorn-probe go to the second output,
// Tivorn's window to the first, without taking the focus. sway refuses to run as root, so under root it runs as nobody in
// a runtime folder of nobody's, and root is let into its XWayland.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace tivorn::test {

class SwayRig {
 public:
  // The commands the rig needs that are missing, separated by spaces; empty
  // when it can run.
  static std::string missing_programs();

  // Starts sway and waits until it answers and XWayland is up; fails with
  // std::runtime_error and sway's log.
  SwayRig();
  // Ends sway and removes its folder.
  ~SwayRig();
  SwayRig(const SwayRig&) = delete;
  SwayRig& operator=(const SwayRig&) = delete;

  // Sets WAYLAND_DISPLAY, DISPLAY (XWayland), XDG_RUNTIME_DIR and SWAYSOCK
  // in this process, for itself and every child it starts.
  void export_environment() const;
  // Runs swaymsg with these arguments (one shell word each is up to the
  // caller); true when it succeeded.
  bool swaymsg(const std::string& arguments) const;
  std::string log() const;
  // The process id of sway's XWayland; -1 when it has none (any more).
  pid_t xwayland_pid() const;

 private:
  void grant_x_to_root() const;
  void stop();

  std::filesystem::path folder_;
  std::filesystem::path runtime_;
  std::string wayland_display_, x_display_, socket_;
  pid_t pid_ = -1;
};

}  // namespace tivorn::test
