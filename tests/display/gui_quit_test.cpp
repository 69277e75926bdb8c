// Closing the window: the configuration is written, and closing never fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui_fixture.h"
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

}  // namespace
}  // namespace tivorn
