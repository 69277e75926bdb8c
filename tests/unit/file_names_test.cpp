// File names and texts beyond ASCII reach the system intact on every
// platform (UTF-16 at the Windows API), and the file layer's refusals and
// replacements hold there too. Nothing here is POSIX-only, so it also runs
// in the Windows build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "json.h"
#include "platform/platform.h"
#include "settings.h"
#include "temp_dir.h"

namespace tivorn {
namespace {

TEST(FileNames, NonAsciiNamesRoundTripThroughUtf8) {
  test::TempDir dir;
  const std::string name = "Pr\xC3\xBC" "fung \xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80.json";
  const std::filesystem::path file = dir.path() / platform::path_from_utf8(name);
  EXPECT_EQ(platform::path_to_utf8(file.filename()), name);

  AppConfig cfg;
  cfg.window_geometry = "300x200+0+0";
  cfg.click.key = "\xC3\xA4";
  save_config(cfg, file);
  save_config(cfg, file);  // replacing an existing file as well
  EXPECT_EQ(load_config(file), cfg);
  // One file, under exactly that name: nothing left behind by the writes.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(platform::path_to_utf8(entry.path().filename()), name);
  }
  EXPECT_EQ(files, 1);
}

TEST(FileNames, TheWrittenTextUsesThePlatformsLineBreaks) {
  test::TempDir dir;
  const auto file = dir / "config.json";
  save_config(AppConfig{}, file);
  const std::string text = platform::read_user_file(file);
  const std::size_t first_break = text.find('\n');
  ASSERT_NE(first_break, std::string::npos);
  EXPECT_EQ(text.substr(first_break - (platform::NEWLINE.size() - 1), platform::NEWLINE.size()),
            platform::NEWLINE);
}

TEST(FileNames, AFolderIsNeitherReadNorReplaced) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "ordner.json");
  EXPECT_THROW(json::read_file(dir / "ordner.json"), std::runtime_error);
  EXPECT_THROW(platform::replace_file(dir / "ordner.json", "x"), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ordner.json"));
  EXPECT_THROW(platform::replace_file(dir / "fehlt" / "x.json", "x"), std::runtime_error);
}

}  // namespace
}  // namespace tivorn
