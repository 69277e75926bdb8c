// Writes a PNG of each tab page and of the compact view (side by side and
// stacked) into the folder given as the only argument. Runs the real window
// on the null input facility with a throwaway configuration folder; needs a
// display (make screenshots starts a private Xvfb) and ImageMagick's import.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui/app.h"
#include "gui_fixture.h"
#include "input/null.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "tk_wait.h"

namespace {

using namespace tivorn;

// Runs ImageMagick's import with an argument vector, so that no folder name
// can be read as shell syntax.
bool run_import(const std::string& window, const std::string& file) {
  std::string arg0 = "import", arg1 = "-window", arg2 = window, arg3 = file;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "import", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool shoot(tk::Interp& tk, const std::filesystem::path& file) {
  test::settle(tk);
  // The window manager's frame if there is one, else the toplevel itself.
  const std::string window = tk.call({"wm", "frame", "."});
  if (!run_import(window, file.string())) {
    std::fprintf(stderr, "screenshots: import -window %s %s failed\n", window.c_str(),
                 file.c_str());
    return false;
  }
  std::printf("%s\n", file.c_str());
  return true;
}

bool show(tk::Interp& tk, TivornApp& app, int width, int height) {
  tk.call({"wm", "geometry", ".", std::to_string(width) + "x" + std::to_string(height) + "+0+0"});
  const bool mini = width < FULL_MIN_W || height < FULL_MIN_H;
  return test::pump_until(tk, [&] {
    return tk.call_int({"winfo", "width", "."}) == width && tk.call_int({"winfo", "height", "."}) == height &&
           app._mini == mini && tk.call_bool({"winfo", "viewable", mini ? app.mini : app.full});
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screenshots FOLDER\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  try {
    test::TempDir home;
    test::ConfigHome config_home(home.path());
    tk::Interp tk;
    auto facility = std::make_shared<input::NullFacility>();
    test::ScriptedDialogs dialogs;
    TivornApp app(tk, AppConfig{}, nullptr, facility, &dialogs);

    bool ok = show(tk, app, 720, 860);
    const char* names[] = {"1-klicken", "2-position", "3-makro", "4-setup"};
    auto tabs = tk.call_list({app.notebook, "tabs"});
    for (std::size_t i = 0; ok && i < tabs.size() && i < 4; ++i) {
      app.notebook.call("select", {tabs[i]});
      ok = test::pump_until(tk, [&] { return tk.call_bool({"winfo", "viewable", tabs[i]}); }) &&
           shoot(tk, out / (std::string("tab-") + names[i] + ".png"));
    }
    // A low window: the first page scrolls and shows its bar.
    app.notebook.call("select", {tabs.at(0)});
    ok = ok && show(tk, app, 600, 520) && shoot(tk, out / "tab-1-klicken-low.png");
    ok = ok && show(tk, app, 420, 300) && shoot(tk, out / "compact.png");
    ok = ok && show(tk, app, 260, 320) && shoot(tk, out / "compact-stacked.png");
    if (!ok) {
      std::fprintf(stderr, "screenshots: the window did not show as expected\n");
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "screenshots: %s\n", error.what());
    return 1;
  }
  return 0;
}
