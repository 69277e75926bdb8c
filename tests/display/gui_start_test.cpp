// Starting the program: a failed start shows its box and exits non-zero;
// without a display the program says so on one line.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "gui/run.h"
#include "gui_fixture.h"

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

// The top-level window titled `title`, searched below `window`.
Window find_titled(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) return window;
  }
  Window root_return, parent_return, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root_return, &parent_return, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = find_titled(display, children[i], title);
  if (children) XFree(children);
  return found;
}

// What a window manager sends when the user clicks the close button.
void send_delete_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

TEST_F(Start, TheProgramOpensItsWindowAndWritesTheConfigurationWhenClosed) {
  const std::string xdg = "XDG_CONFIG_HOME=" + home_.path().string();
  const std::string display_env = std::string("DISPLAY=") + std::getenv("DISPLAY");
  char* const program_argv[] = {const_cast<char*>(TIVORN_PROGRAM), nullptr};
  char* const program_env[] = {const_cast<char*>(xdg.c_str()), const_cast<char*>(display_env.c_str()),
                               nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, TIVORN_PROGRAM, nullptr, nullptr, program_argv, program_env), 0);

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Window window = 0;
  while (!window && std::chrono::steady_clock::now() < deadline) {
    window = find_titled(display, DefaultRootWindow(display), "Tivorn");
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int status = -1;
  if (window) {
    send_delete_window(display, window);
    while (std::chrono::steady_clock::now() < deadline && waitpid(pid, &status, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(display);
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << (window ? "the program did not end after the close request" : "no window titled Tivorn");
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(std::filesystem::exists(home_.path() / "tivorn" / "config.json"));
}

}  // namespace
}  // namespace tivorn
