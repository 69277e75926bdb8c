// The Mac's one-instance channel (src/instance/macos/macos_instance.cpp) on the
// simulated system: a Unix socket in the user's temporary folder, here a
// private folder per test named by TMPDIR. Two claims in this process stand
// for two starts: flock() locks belong to the open file, so the second
// claim meets the first one's lock as a second process would.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "instance/instance.h"
#include "quartz_sim.h"
#include "temp_dir.h"
#include "tk_wait.h"

namespace tivorn {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class MacInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TMPDIR", folder.path().c_str(), 1);
    socket_path = folder / ("tivorn-" + std::to_string(getuid()) + ".socket");
    lock_path = folder / ("tivorn-" + std::to_string(getuid()) + ".lock");
  }
  void TearDown() override {
    quartz_sim::show_peers_as_user(std::nullopt);
    unsetenv("TMPDIR");
  }

  // The words that reach the claim's handler, which must run on this (the
  // Tk) thread.
  void listen(InstanceClaim& claim) {
    claim.on_command([this](Command command) {
      EXPECT_EQ(std::this_thread::get_id(), tk_thread);
      words.emplace_back(entry_of(command).word);
    });
  }
  bool heard(const std::vector<std::string>& expected) {
    return test::pump_until(tk, [&] { return words == expected; });
  }

  // Writes bytes to the socket the way any local process could, without
  // the checks of send_to_instance.
  bool write_raw(const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return sent;
  }

  TempDir folder;
  fs::path socket_path, lock_path;
  tk::Interp tk;
  std::thread::id tk_thread = std::this_thread::get_id();
  std::vector<std::string> words;
};

TEST_F(MacInstance, ALaterStartBringsTheFirstToTheFrontAndEnds) {
  auto first = claim_instance(tk);
  ASSERT_TRUE(first);
  struct stat info {};
  ASSERT_EQ(lstat(socket_path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, getuid());

  tk.call({"wm", "withdraw", "."});
  test::settle(tk);
  EXPECT_FALSE(claim_instance(tk)) << "the second start must hand over and end";
  EXPECT_TRUE(test::pump_until(tk, [&] { return tk.call({"wm", "state", "."}) == "normal"; }));

  // Gone with the first instance; the next start is the instance again.
  first.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_path)));
  EXPECT_FALSE(send_to_instance("toggle"));
  EXPECT_TRUE(claim_instance(tk));
}

TEST_F(MacInstance, CommandsArriveOnTheTkThreadAndOnlyTheFiveWordsPass) {
  auto claim = claim_instance(tk);
  ASSERT_TRUE(claim);
  listen(*claim);
  EXPECT_TRUE(send_to_instance("toggle"));
  EXPECT_TRUE(heard({"toggle"}));
  EXPECT_FALSE(send_to_instance("quit"));

  // What reaches the socket from elsewhere is only a candidate word.
  const std::vector<std::string> not_words = {
      "quit", "toggle\n", "Toggle", "", std::string(64, 'x'), "panic" + std::string(40, ' ')};
  for (const std::string& bytes : not_words) EXPECT_TRUE(write_raw(bytes));
  EXPECT_TRUE(write_raw("panic"));
  EXPECT_TRUE(heard({"toggle", "panic"}));
  for (std::string_view word : {"capture", "record", "play"}) {
    EXPECT_TRUE(send_to_instance(word));
    std::vector<std::string> expected = words;
    expected.emplace_back(word);
    EXPECT_TRUE(heard(expected));
  }
  test::settle(tk);
  EXPECT_EQ(words, (std::vector<std::string>{"toggle", "panic", "capture", "record", "play"}));
}

TEST_F(MacInstance, AnotherUsersProcessIsNeitherHeardNorAnswered) {
  auto claim = claim_instance(tk);
  ASSERT_TRUE(claim);
  listen(*claim);
  quartz_sim::show_peers_as_user(getuid() + 1);
  // The sender refuses an instance of another user's, the instance a
  // sender of another user's.
  EXPECT_FALSE(send_to_instance("toggle"));
  EXPECT_TRUE(write_raw("panic"));
  test::settle(tk);  // the instance takes both connections meanwhile
  quartz_sim::show_peers_as_user(std::nullopt);
  EXPECT_TRUE(send_to_instance("play"));
  EXPECT_TRUE(heard({"play"}));
  test::settle(tk);
  EXPECT_EQ(words, std::vector<std::string>{"play"});
}

TEST_F(MacInstance, ASocketLeftByACrashIsReplaced) {
  // A crashed instance leaves its lock file and its socket file, which
  // nobody listens on any more.
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);
  folder.write(lock_path.filename(), "");
  EXPECT_FALSE(send_to_instance("toggle"));

  auto claim = claim_instance(tk);
  ASSERT_TRUE(claim);
  listen(*claim);
  EXPECT_TRUE(send_to_instance("record"));
  EXPECT_TRUE(heard({"record"}));
}

// Names that are not the user's own socket or lock are left alone and
// never followed: the program then runs without the channel.
TEST_F(MacInstance, LinksAndOtherFilesAtTheNamesAreLeftAlone) {
  struct Case {
    const char* what;
    bool at_socket;  // else at the lock's name
    bool link;       // a symbolic link to a file; else a plain file (socket) or a folder (lock)
  };
  for (const Case c : {Case{"link at the socket", true, true}, Case{"file at the socket", true, false},
                       Case{"link at the lock", false, true}, Case{"folder at the lock", false, false}}) {
    SCOPED_TRACE(c.what);
    const fs::path name = c.at_socket ? socket_path : lock_path;
    const fs::path target = folder.write("target", "unberührt");
    if (c.link)
      fs::create_symlink(target, name);
    else if (c.at_socket)
      folder.write(name.filename(), "fremd");
    else
      fs::create_directory(name);

    auto claim = claim_instance(tk);
    ASSERT_TRUE(claim) << "a start without the channel is still a start";
    listen(*claim);
    EXPECT_FALSE(send_to_instance("toggle"));
    EXPECT_EQ(folder.read("target"), "unberührt");
    EXPECT_EQ(fs::is_symlink(name), c.link);
    claim.reset();
    fs::remove_all(name);
    fs::remove_all(socket_path);
    fs::remove_all(lock_path);
    fs::remove(target);
  }
  test::settle(tk);
  EXPECT_TRUE(words.empty());
}

}  // namespace
}  // namespace tivorn
