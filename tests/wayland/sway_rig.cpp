#include "sway_rig.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "polling.h"

namespace tivorn::test {

namespace {

constexpr uid_t NOBODY = 65534;

const char* SWAY_CONFIG = R"(output HEADLESS-1 resolution 800x600 position 0 0
output HEADLESS-2 resolution 640x480 position 800 0
xwayland force
default_border none
default_floating_border none
focus_follows_mouse no
workspace 1 output HEADLESS-1
workspace 2 output HEADLESS-2
assign [app_id="^tivorn-probe$"] workspace 2
assign [title="^Tivorn$"] workspace 1
no_focus [title="^Tivorn$"]
exec sh -c 'echo "$DISPLAY" > "$XDG_RUNTIME_DIR/x-display.new" && mv "$XDG_RUNTIME_DIR/x-display.new" "$XDG_RUNTIME_DIR/x-display"'
)";

bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Becomes nobody for good (in a child only).
void become_nobody() {
  if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(126);
}

}  // namespace

std::string SwayRig::missing_programs() {
  std::string missing;
  for (const char* program : {"sway", "swaymsg", "Xwayland"})
    if (!on_path(program)) missing += (missing.empty() ? "" : " ") + std::string(program);
  return missing;
}

SwayRig::SwayRig() {
  char pattern[] = "/tmp/tivorn-sway-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
  folder_ = pattern;
  runtime_ = folder_ / "run";
  std::filesystem::create_directory(runtime_);
  const bool root = geteuid() == 0;
  ::chmod(folder_.c_str(), 0755);
  ::chmod(runtime_.c_str(), 0700);
  if (root && ::chown(runtime_.c_str(), NOBODY, NOBODY) != 0) throw std::runtime_error("chown failed");
  {
    std::ofstream config(folder_ / "sway.conf");
    config << SWAY_CONFIG;
  }
  ::chmod((folder_ / "sway.conf").c_str(), 0644);

  const std::string log = (folder_ / "sway.log").string();
  const std::string config = (folder_ / "sway.conf").string();
  const pid_t rig = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // A process group of its own, which stop() ends whole (XWayland stays
    // in it), set on both sides of the fork so that neither can miss it.
    setpgid(0, 0);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    if (root) become_nobody();
    // sway dies with the test process however that ends. Set after the
    // change of user, which clears it; a rig that is already gone by then
    // is caught by the parent check.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != rig) _exit(1);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::setenv("WLR_BACKENDS", "headless", 1);
    ::setenv("WLR_HEADLESS_OUTPUTS", "2", 1);
    ::setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    ::setenv("WLR_RENDERER", "pixman", 1);
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK", "I3SOCK"}) ::unsetenv(name);
    execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("fork failed");
  setpgid(pid_, pid_);

  // Ready once the IPC socket, the Wayland socket and XWayland's display
  // number are all there and sway answers.
  const bool ready = wait_until([&] {
    if (socket_.empty()) {
      for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("sway-ipc.", 0) == 0) socket_ = entry.path().string();
        else if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
          wayland_display_ = name;
      }
      if (socket_.empty() || wayland_display_.empty()) {
        socket_.clear();
        return false;
      }
    }
    if (!std::filesystem::exists(runtime_ / "x-display")) return false;
    x_display_ = read_file(runtime_ / "x-display");
    while (!x_display_.empty() && (x_display_.back() == '\n' || x_display_.back() == ' ')) x_display_.pop_back();
    return !x_display_.empty() && swaymsg("-t get_version");
  });
  if (!ready) {
    const std::string text = this->log();
    stop();
    throw std::runtime_error("sway did not start:\n" + text);
  }
  if (root) grant_x_to_root();
}

SwayRig::~SwayRig() { stop(); }

// sway starts XWayland itself, through a double fork that leaves it no
// parent of the rig's but sway's process group: the process of that name in
// the group. /proc/N/stat reads "pid (comm) state ppid pgrp ...".
pid_t SwayRig::xwayland_pid() const {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = read_file(entry.path() / "stat");
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (stat.substr(open + 1, close - open - 1) != "Xwayland") continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = -1, group = -1;
    if (rest >> state >> parent >> group && group == pid_) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

void SwayRig::stop() {
  if (pid_ > 0) {
    ::kill(-pid_, SIGTERM);
    ::kill(pid_, SIGTERM);
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                                  std::chrono::seconds(10));
    if (!ended) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    // While sway ends it may still start XWayland anew (it restarts one that
    // died, here of the SIGTERM), through a forked copy of itself that waits
    // for the server; both would outlive it in its group.
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  folder_.clear();
}

// XWayland lets in only sway's user; sway's user adds root to the server's
// list of local users.
void SwayRig::grant_x_to_root() const {
  const pid_t child = fork();
  if (child == 0) {
    become_nobody();
    Display* display = XOpenDisplay(x_display_.c_str());
    if (!display) _exit(1);
    char type[] = "localuser";
    char value[] = "root";
    XServerInterpretedAddress address;
    address.type = type;
    address.typelength = static_cast<int>(std::strlen(type));
    address.value = value;
    address.valuelength = static_cast<int>(std::strlen(value));
    XHostAddress host;
    host.family = FamilyServerInterpreted;
    host.length = static_cast<int>(sizeof address);
    host.address = reinterpret_cast<char*>(&address);
    XAddHost(display, &host);
    XSync(display, False);
    XCloseDisplay(display);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("could not let root into XWayland " + x_display_);
}

void SwayRig::export_environment() const {
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  ::setenv("WAYLAND_DISPLAY", wayland_display_.c_str(), 1);
  ::setenv("DISPLAY", x_display_.c_str(), 1);
  ::setenv("SWAYSOCK", socket_.c_str(), 1);
  ::setenv("XDG_SESSION_TYPE", "wayland", 1);
}

bool SwayRig::swaymsg(const std::string& arguments) const {
  const std::string command = "SWAYSOCK='" + socket_ + "' swaymsg " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string SwayRig::log() const { return read_file(folder_ / "sway.log"); }

}  // namespace tivorn::test
