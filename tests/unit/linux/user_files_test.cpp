// Reading and replacing the user's files: only regular files of a bounded
// size are read, and a write that fails leaves the old file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "full_disk.h"
#include "json.h"
#include "platform/platform.h"
#include "temp_dir.h"

namespace tivorn {
namespace {

using test::TempDir;

// Names in a folder other than the ones given: what a write left behind.
std::vector<std::string> other_files(const std::filesystem::path& folder,
                                     const std::vector<std::string>& expected) {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
  }
  return others;
}

std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(ReadUserFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  TempDir dir;
  const auto fifo = dir / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Larger than the limit, yet it takes no disk space.
  const auto sparse = dir / "riesig.json";
  {
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(platform::MAX_USER_FILE_BYTES) + 1), 0);
    ::close(fd);
  }
  const struct {
    std::filesystem::path path;
    std::string cause;
  } cases[] = {
      {fifo, "keine gewöhnliche Datei"},
      {"/dev/zero", "keine gewöhnliche Datei"},
      {dir.path(), "ist ein Ordner"},
      {sparse, "zu groß (mehr als 64 MiB)"},
      {dir / "fehlt.json", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // json::read_file is what the window's "Laden" and the start-up use.
    const std::string message = failure_of([&] { json::read_file(c.path); });
    EXPECT_EQ(message.rfind(c.path.string() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
  }
}

TEST(ReadUserFile, ReadsUpToTheLimitExactly) {
  TempDir dir;
  const std::string bytes = std::string("{\"a\": \"\xC3\xA4\"}\r\n") + '\0' + "x";
  const auto file = dir.write("genau.json", bytes);
  EXPECT_EQ(platform::read_user_file(file, bytes.size()), bytes);
  EXPECT_NE(failure_of([&] { platform::read_user_file(file, bytes.size() - 1); }).find("zu groß"),
            std::string::npos);
}

TEST(ReplaceFile, ReplacesTheContentAndKeepsPermissionsAndNothingElse) {
  TempDir dir;
  const auto file = dir.write("config.json", "alt");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  platform::replace_file(file, "neu\n");
  EXPECT_EQ(test::read_bytes(file), "neu\n");
  struct stat info{};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(other_files(dir.path(), {"config.json"}), std::vector<std::string>{});

  // A new file gets the permissions any new file of the user gets.
  const mode_t mask = ::umask(022);
  platform::replace_file(dir / "neu.json", "");
  ::umask(mask);
  ASSERT_EQ(::stat((dir / "neu.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(test::read_bytes(dir / "neu.json"), "");
}

TEST(ReplaceFile, WritesThroughASymbolicLinkAndKeepsTheLink) {
  TempDir dir;
  std::filesystem::create_directory(dir / "dotfiles");
  const auto real = dir.write("dotfiles/config.json", "alt");
  std::filesystem::create_directory(dir / "conf");
  // A relative link, as dotfile managers make them, and a link to a link.
  std::filesystem::create_symlink("../dotfiles/config.json", dir / "conf" / "config.json");
  std::filesystem::create_symlink("config.json", dir / "conf" / "zweiter.json");

  platform::replace_file(dir / "conf" / "zweiter.json", "neu");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "conf" / "config.json"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "conf" / "zweiter.json"));
  EXPECT_EQ(test::read_bytes(real), "neu");
  EXPECT_EQ(other_files(dir / "dotfiles", {"config.json"}), std::vector<std::string>{});

  // A dangling link: the file it names is created.
  std::filesystem::create_symlink("../dotfiles/neu.json", dir / "conf" / "neu.json");
  platform::replace_file(dir / "conf" / "neu.json", "da");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "conf" / "neu.json"));
  EXPECT_EQ(test::read_bytes(dir / "dotfiles" / "neu.json"), "da");
}

TEST(ReplaceFile, AFullDiskLeavesTheOldFileByteForByte) {
  test::FullFileSystem disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const std::string old = std::string("{\n  \"beep\": true\n}") + std::string(3000, ' ');
  const auto file = disk.path() / "config.json";
  test::write_bytes(file, old);
  disk.fill();

  const std::string message = failure_of([&] { platform::replace_file(file, std::string(20000, 'n')); });
  EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
  EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
  EXPECT_EQ(test::read_bytes(file), old);
  EXPECT_EQ(other_files(disk.path(), {"config.json", "filler"}), std::vector<std::string>{});
}

TEST(ReplaceFile, AWriteCutShortByAFileSizeLimitLeavesTheOldFile) {
  // The same failure for any user: the process may write no file beyond
  // 1000 bytes, so the new content cannot be written in full.
  TempDir dir;
  const auto file = dir.write("makro.tvm", "altes Makro");
  std::string message;
  {
    test::FileSizeLimit limit(1000);
    message = failure_of([&] { platform::replace_file(file, std::string(5000, 'n')); });
  }
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_EQ(test::read_bytes(file), "altes Makro");
  EXPECT_EQ(other_files(dir.path(), {"makro.tvm"}), std::vector<std::string>{});
}

TEST(ReplaceFile, RefusesToReplaceAFolderOrAMissingFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "ordner");
  EXPECT_NE(failure_of([&] { platform::replace_file(dir / "ordner", "x"); }), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ordner"));
  EXPECT_NE(failure_of([&] { platform::replace_file(dir / "fehlt" / "x.json", "x"); })
                .find("No such file or directory"),
            std::string::npos);
}

}  // namespace
}  // namespace tivorn
