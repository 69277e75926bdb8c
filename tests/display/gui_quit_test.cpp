// Closing the window: the configuration is written, and closing never fails,
// also when a signal asks for it while one of Tk's modal dialogs is open.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "gui/run.h"
#include "gui_fixture.h"
#include "input/null/null.h"
#include "platform/config_dir.h"
#include "settings.h"

namespace tivorn {
namespace {

using test::GuiTest;
using test::pump_until;

AppConfig sample_config() {
  AppConfig config;
  config.click.interval_ms = 250;
  config.click.button = "right";
  config.hotkeys.toggle = "ctrl+f6";
  config.beep = true;
  config.window_geometry = "640x500+30+40";
  return config;
}

TEST_F(GuiTest, QuitWritesTheConfigurationWithTheCurrentGeometryAndDestroysTheWindow) {
  open(sample_config());
  ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call({"wm", "geometry", "."}) == "640x500+30+40"; }));
  tk_.call({"wm", "geometry", ".", "700x520+50+60"});
  ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call({"wm", "geometry", "."}) == "700x520+50+60"; }));

  app_->_quit();
  EXPECT_FALSE(tk_.alive());
  const auto file = config_dir() / "config.json";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  ASSERT_EQ(file.parent_path().parent_path(), home_.path());
  AppConfig written = load_config();
  AppConfig expected = sample_config();
  expected.window_geometry = "700x520+50+60";
  EXPECT_EQ(written, expected);
}

TEST_F(GuiTest, CloseButtonOfTheWindowManagerRunsQuit) {
  open(sample_config());
  tk_.call({tk_.call({"wm", "protocol", ".", "WM_DELETE_WINDOW"})});
  EXPECT_FALSE(tk_.alive());
  EXPECT_TRUE(std::filesystem::exists(config_dir() / "config.json"));
}

TEST_F(GuiTest, QuitWithAnInvalidFormWritesTheLastValidConfiguration) {
  open(sample_config());
  app_->interval.set("zwölf");
  ASSERT_THROW(app_->_collect(), std::exception);
  app_->_quit();
  EXPECT_FALSE(tk_.alive());
  EXPECT_EQ(load_config(), sample_config());  // with the stored, not the current, geometry
}

TEST_F(GuiTest, QuitNeverFailsWhenTheFolderCannotBeWritten) {
  open(sample_config());
  // The configuration folder's parent is a regular file: no folder can be made.
  const auto blocker = home_.write("blocker", "no folder here");
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  ASSERT_THROW(save_config(AppConfig{}), std::exception);

  EXPECT_NO_THROW(app_->_quit());
  EXPECT_FALSE(tk_.alive());
  EXPECT_TRUE(dialogs_.calls().empty());
  EXPECT_TRUE(tk_.background_errors().empty());
}

TEST_F(GuiTest, QuitWhileRecordingEndsTheRecording) {
  open();
  app_->recorder = std::make_unique<MacroRecorder>(nullptr, facility_);
  app_->recorder->start();
  ASSERT_EQ(facility_->mouse_listeners(), 1);
  app_->_quit();
  EXPECT_FALSE(app_->recorder);
  EXPECT_EQ(facility_->mouse_listeners(), 0);
  EXPECT_FALSE(tk_.alive());
}

// SIGTERM while Tk's own error box or file dialog is open. Each runs an
// event loop of its own under a grab, so the close the signal asks for runs
// inside that loop, and the dialog's caller goes on after the window is
// gone. The window still closes as its close button closes it: the form is
// written and run() comes back with 0.
enum class Modal { error_box, open_file };

class QuitDuringDialog : public ::testing::TestWithParam<Modal> {
 protected:
  test::TempDir home_;
  test::ConfigHome config_home_{home_.path()};
};

TEST_P(QuitDuringDialog, ASignalClosesTheWindowAndWritesTheForm) {
  std::unique_ptr<tk::Callbacks> tcl;
  std::function<void()> signal_once_shown;
  bool signalled = false, dialog_returned = false;
  RunParts parts;
  parts.make_app = [&](tk::Interp& tk, AppConfig config) {
    auto app = std::make_unique<TivornApp>(tk, std::move(config), nullptr,
                                           std::make_shared<input::NullFacility>());
    TivornApp* shown = app.get();
    shown->interval.set("345");
    tcl = std::make_unique<tk::Callbacks>(tk);
    // Runs inside the dialog's event loop: the signal comes once the dialog
    // holds the grab and is on screen.
    signal_once_shown = [&] {
      const std::string grab = tk.call({"grab", "current"});
      if (!grab.empty() && grab != "." && tk.call_bool({"winfo", "viewable", grab})) {
        signalled = true;
        kill(getpid(), SIGTERM);
        return;
      }
      tcl->after(20, signal_once_shown);
    };
    tcl->after(0, [&, shown] {
      tcl->after(20, signal_once_shown);
      if (GetParam() == Modal::error_box)
        shown->dialogs->error("Tivorn", "Datei geht nicht:\nProbe");
      else
        shown->_macro_load();
      dialog_returned = true;
    });
    return app;
  };
  EXPECT_EQ(run(parts), 0);
  tcl.reset();
  EXPECT_TRUE(signalled) << "the dialog never showed";
  EXPECT_TRUE(dialog_returned);
  EXPECT_EQ(load_config().click.interval_ms, 345);
}

INSTANTIATE_TEST_SUITE_P(TkDialogs, QuitDuringDialog, ::testing::Values(Modal::error_box, Modal::open_file),
                         [](const auto& info) {
                           return info.param == Modal::error_box ? std::string("ErrorBox")
                                                                 : std::string("OpenFile");
                         });

}  // namespace
}  // namespace tivorn
