// The window and the user's files: a save that fails (a full disk) leaves
// the old file as it was and is reported where such failures are, a file
// that is no regular file is refused on loading, an unreadable config.json
// is kept and mentioned once at start-up, and hotkeys that die are reported.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "full_disk.h"
#include "gui/run.h"
#include "gui_fixture.h"
#include "platform/config_dir.h"
#include "polling.h"
#include "settings.h"
#include "unicode.h"

namespace tivorn {
namespace {

using test::GuiTest;

// A folder whose file system is full: a filled tmpfs where mounting is
// permitted, else a plain folder while this process may not grow any file
// beyond a few bytes.
class FullDisk {
 public:
  const std::filesystem::path& path() const {
    return tmpfs_.mounted() ? tmpfs_.path() : plain_.path();
  }
  void fill() {
    if (tmpfs_.mounted())
      tmpfs_.fill();
    else
      limit_.emplace(16);
  }

 private:
  test::FullFileSystem tmpfs_;
  test::TempDir plain_;
  std::optional<test::FileSizeLimit> limit_;
};

std::string status_of(TivornApp& app) { return app.status_label.cget("-text"); }

const std::string OLD_PROFILE = "{\n  \"beep\": true\n}";

TEST_F(GuiTest, AProfileSaveOnAFullDiskShowsTheErrorAndKeepsTheOldFile) {
  open();
  FullDisk disk;
  const auto file = disk.path() / "profil.json";
  test::write_bytes(file, OLD_PROFILE);
  disk.fill();
  app_->_set_status("Vorher");
  dialogs_.answer_file(file.string());
  app_->_profile_save();
  ASSERT_EQ(dialogs_.errors().size(), 1u);
  EXPECT_EQ(dialogs_.errors()[0].rfind(file.string() + ": ", 0), 0u) << dialogs_.errors()[0];
  EXPECT_EQ(status_of(*app_), "VORHER");
  EXPECT_EQ(test::read_bytes(file), OLD_PROFILE);
}

TEST_F(GuiTest, AMacroSaveOnAFullDiskShowsTheErrorAndKeepsTheOldFile) {
  open();
  FullDisk disk;
  const auto file = disk.path() / "klicks.tvm";
  test::write_bytes(file, "altes Makro");
  disk.fill();
  MacroEvent press;
  press.kind = "press";
  MacroEvent release = press;
  release.kind = "release";
  app_->macro = Macro({press, release});
  dialogs_.answer_file(file.string());
  app_->_macro_save();
  ASSERT_EQ(dialogs_.errors().size(), 1u);
  EXPECT_EQ(dialogs_.errors()[0].rfind(file.string() + ": ", 0), 0u) << dialogs_.errors()[0];
  EXPECT_EQ(test::read_bytes(file), "altes Makro");
}

TEST_F(GuiTest, ClosingOnAFullDiskSaysNothingAndKeepsTheConfiguration) {
  // The configuration folder itself sits on the full disk.
  FullDisk disk;
  test::ConfigHome on_disk(disk.path());
  AppConfig stored;
  stored.beep = true;
  save_config(stored);
  const std::string before = test::read_bytes(config_dir() / "config.json");
  open(stored);
  app_->on_top.set(true);  // a change that would be written
  disk.fill();
  app_->_quit();
  EXPECT_FALSE(tk_.alive());
  EXPECT_TRUE(dialogs_.calls().empty());
  EXPECT_EQ(test::read_bytes(config_dir() / "config.json"), before);
}

TEST_F(GuiTest, LoadingSomethingThatIsNoRegularFileShowsDateiGehtNicht) {
  open();
  const auto fifo = home_ / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& path : {fifo, std::filesystem::path("/dev/zero"), home_.path()}) {
    SCOPED_TRACE(path);
    for (const bool macro : {false, true}) {
      dialogs_.clear();
      dialogs_.answer_file(path.string());
      // A blocking open of the FIFO or reading /dev/zero would never return.
      if (macro)
        app_->_macro_load();
      else
        app_->_profile_load();
      ASSERT_EQ(dialogs_.errors().size(), 1u);
      EXPECT_EQ(dialogs_.errors()[0].rfind("Datei geht nicht:\n" + path.string() + ": ", 0), 0u)
          << dialogs_.errors()[0];
    }
  }
}

TEST_F(GuiTest, HotkeysThatDieAreReportedInTheStatus) {
  open();
  app_->_set_status("Bereit");
  // What the manager calls on its pump thread once the listener process
  // has ended by itself.
  ASSERT_TRUE(app_->hotkeys->on_lost);
  app_->hotkeys->on_lost();
  ASSERT_TRUE(test::pump_until(tk_, [&] { return status_of(*app_) == "HOTKEYS GEHEN NICHT"; }));
  EXPECT_EQ(app_->_status_active, true);
}

TEST(StartUp, AnUnreadableConfigurationIsKeptAndMentionedOnce) {
  test::TempDir home;
  test::ConfigHome config_home(home.path());
  const std::string broken = "{\n  \"beep\": true,\n}";
  std::filesystem::create_directories(config_dir());
  test::write_bytes(config_dir() / "config.json", broken);

  test::ScriptedDialogs dialogs;
  auto facility = std::make_shared<input::NullFacility>();
  std::unique_ptr<tk::Callbacks> timers;
  std::string first_status;
  bool first_active = false;
  std::string later_status;
  RunParts parts;
  parts.dialogs = &dialogs;
  parts.make_app = [&](tk::Interp& tk, AppConfig config) {
    EXPECT_EQ(config, AppConfig{});
    auto app = std::make_unique<TivornApp>(tk, std::move(config), nullptr, facility, &dialogs);
    timers = std::make_unique<tk::Callbacks>(tk);
    TivornApp* window = app.get();
    // Once the event loop runs, and after a few polls.
    timers->after(0, [&, window] {
      first_status = status_of(*window);
      first_active = window->_status_active.value_or(false);
    });
    timers->after(300, [&, window] {
      later_status = status_of(*window);
      window->_quit();
    });
    return app;
  };
  EXPECT_EQ(run(parts), 0);
  EXPECT_EQ(first_status, "CONFIG.JSON UNLESBAR – KOPIE: CONFIG.JSON.UNREADABLE");
  EXPECT_TRUE(first_active);
  EXPECT_EQ(later_status, first_status) << "nothing else happened";
  EXPECT_TRUE(dialogs.calls().empty());
  EXPECT_EQ(test::read_bytes(config_dir() / "config.json.unreadable"), broken);
  // The close wrote a readable file; the copy is still there.
  EXPECT_EQ(read_config().notice, std::nullopt);
  EXPECT_EQ(test::read_bytes(config_dir() / "config.json.unreadable"), broken);
  timers.reset();
}

}  // namespace
}  // namespace tivorn
