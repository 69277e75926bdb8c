// Environment, home folder and the user's files on Linux and macOS.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace tivorn::platform {

const std::string_view NEWLINE = "\n";

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
  throw std::system_error(error, std::generic_category(), path_to_utf8(path));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and says whether the system reported an error on the way
  // (NFS and some full disks only speak up here).
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::runtime_error too_large(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  return std::runtime_error(path_to_utf8(path) + ": zu groß (mehr als " +
                            std::to_string(max_bytes >> 20) + " MiB)");
}

// The file a chain of symbolic links ends at; a dangling link names the
// file that the write will create.
std::filesystem::path resolve_links(std::filesystem::path path) {
  constexpr int MAX_HOPS = 40;  // the kernel's own limit for one lookup
  for (int hop = 0; hop < MAX_HOPS; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    std::filesystem::path to = std::filesystem::read_symlink(path, error);
    if (error) fail(path, error.value());
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  fail(path, ELOOP);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::filesystem::path home_dir() {
  if (auto home = environment("HOME")) return *home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return {};
}

std::string read_user_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting
  // for a writer; regular files ignore the flag.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) fail(path, errno);
  struct stat info{};
  if (::fstat(file.get(), &info) != 0) fail(path, errno);
  if (S_ISDIR(info.st_mode)) throw std::runtime_error(path_to_utf8(path) + ": ist ein Ordner");
  if (!S_ISREG(info.st_mode))
    throw std::runtime_error(path_to_utf8(path) +
                             ": keine gewöhnliche Datei (Gerät, FIFO oder Socket)");
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) throw too_large(path, max_bytes);

  // The size may change while we read; the limit holds for what is read.
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(path, errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > max_bytes) throw too_large(path, max_bytes);
  }
  return text;
}

void replace_file(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path target = resolve_links(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

  struct stat old{};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode))
    throw std::runtime_error(path_to_utf8(path) + ": keine gewöhnliche Datei");

  // A hidden name beside the target: the rename then stays inside one file
  // system and is atomic.
  static std::atomic<unsigned> serial{0};
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                     "-" + std::to_string(serial++));
    // 0666 before the umask, as any new file of the user's gets.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) fail(path, errno);
  }
  Descriptor file(fd);
  const auto give_up = [&](int error) {
    file.close();
    ::unlink(temp.c_str());
    fail(path, error);
  };

  if (exists) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) give_up(errno);
    // Only possible where we may (root fixing a user's file, or a group we
    // are in); otherwise the file simply becomes ours, as any edit would.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    }
  }
  if (!write_all(fd, bytes)) give_up(errno);
  if (::fsync(fd) != 0) give_up(errno);
  if (const int error = file.close(); error != 0) {
    ::unlink(temp.c_str());
    fail(path, error);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail(path, error);
  }
  // The rename itself reaches the disk with the folder. The new content is
  // in place already, so a folder that cannot be synced (some network and
  // special file systems refuse) is no failure of the save.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
}

}  // namespace tivorn::platform
