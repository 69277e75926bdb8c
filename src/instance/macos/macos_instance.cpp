// One Tivorn per user on the Mac.
//
// Launch Services keeps one instance of an application bundle: opening
// Tivorn.app again (Finder, Dock, `open`) activates the running one instead
// of starting a second process, and a click on the Dock icon while the
// window is iconified or hidden reaches Tk's Aqua port as the Tcl command
// ::tk::mac::ReopenApplication, defined here.
//
// A start from a terminal (Tivorn.app/Contents/MacOS/Tivorn, a shortcut's
// "tivorn --toggle") bypasses Launch Services, so the running instance also
// listens on a Unix socket in the user's own temporary folder ($TMPDIR is
// per user on macOS; /tmp serves when it is unset). Two files there:
//
//   tivorn-<uid>.lock    held with flock() for as long as the instance runs;
//                        the kernel lets go of it when the process ends,
//                        however it ends, so a crash never blocks the next
//                        start.
//   tivorn-<uid>.socket  the instance's listening socket, mode 0600. Only the
//                        holder of the lock makes it, after removing the one
//                        a crashed instance left, so two starts never take
//                        each other's socket away.
//
// A later start connects, writes one word ("raise", or one of
// COMMANDS) and closes its side. Both ends check that the other runs
// as the same user (getpeereid), and neither follows a symbolic link or
// uses a file that belongs to someone else.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <tcl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "instance/instance.h"

namespace tivorn {

namespace {

// The word that asks the running instance to come to the front.
constexpr std::string_view RAISE = "raise";
// Longer than every word; more than this from one connection is not ours.
constexpr std::size_t MAX_MESSAGE = 32;
// Connections read at the same time; later ones are closed at once.
constexpr std::size_t MAX_CONNECTIONS = 8;
// How long a later start waits for a running instance that holds the lock
// but has not made its socket yet (it is still starting).
constexpr auto LISTENER_WAIT = std::chrono::seconds(5);
// How long a sender waits for the instance to take its connection's word.
constexpr int WRITE_WAIT_MS = 5000;

// A descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Paths {
  std::string lock;
  std::string socket;
};

// The files' places, or nothing when the folder is unusable or the socket's
// path too long for sockaddr_un.
std::optional<Paths> paths() {
  std::string folder;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/') folder = tmpdir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) folder = "/tmp";
  const std::string stem = folder + "/tivorn-" + std::to_string(getuid());
  Paths result{stem + ".lock", stem + ".socket"};
  if (result.socket.size() >= sizeof(sockaddr_un{}.sun_path)) return std::nullopt;
  return result;
}

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

// Not inherited by the programs we start (the hotkey listener is one): the
// lock would outlive the instance in them.
bool close_on_exec(int fd) { return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

bool same_user(int connected) {
  uid_t uid = 0;
  gid_t gid = 0;
  return getpeereid(connected, &uid, &gid) == 0 && uid == getuid();
}

// Whether the name is a socket of this user's, looked at without following
// a link.
bool is_own_socket(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid();
}

bool name_is_free(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// The lock, taken; nothing when another process holds it or when the file
// is not a plain file of this user's (then nobody of ours can hold it).
enum class LockResult { taken, held_elsewhere, unusable };
LockResult take_lock(const std::string& path, Fd& lock) {
  Fd fd(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return LockResult::unusable;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())
    return LockResult::unusable;
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? LockResult::held_elsewhere : LockResult::unusable;
  lock = std::move(fd);
  return LockResult::taken;
}

// Connected to the running instance's socket, which belongs to this user;
// nothing when there is none.
Fd connect_to_instance(const std::string& path) {
  if (!is_own_socket(path)) return {};
  Fd fd(socket(AF_UNIX, SOCK_STREAM, 0));
  if (!fd || !close_on_exec(fd.get())) return {};
  const sockaddr_un address = address_of(path);
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return {};
  if (!same_user(fd.get())) return {};
  return fd;
}

// Writes the word and ends the connection. An instance that closed its end
// meanwhile would raise SIGPIPE, which ends a process by default: it is
// held back on this thread for the write and taken again if it came.
bool write_word(int fd, std::string_view word) {
  sigset_t pipe_only, before;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  bool written = true;
  std::size_t done = 0;
  while (written && done < word.size()) {
    pollfd ready{fd, POLLOUT, 0};
    if (poll(&ready, 1, WRITE_WAIT_MS) <= 0) {
      written = false;
      break;
    }
    const ssize_t n = write(fd, word.data() + done, word.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR && errno != EAGAIN)
      written = false;
  }
  if (written) written = shutdown(fd, SHUT_WR) == 0;

  sigpending(&pending);
  if (!was_pending && sigismember(&pending, SIGPIPE) == 1) {
    int taken = 0;
    sigwait(&pipe_only, &taken);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return written;
}

bool send_word(const std::string& socket_path, std::string_view word) {
  const Fd fd = connect_to_instance(socket_path);
  return fd && write_word(fd.get(), word);
}

// A claim that holds nothing: no channel for later starts, but the Dock's
// reopen request still works.
class NoClaim : public InstanceClaim {};

class SocketClaim : public InstanceClaim {
 public:
  SocketClaim(tk::Interp& tk, Fd lock, Fd listener, std::string socket_path)
      : tk_(tk),
        lock_(std::move(lock)),
        listener_(std::move(listener)),
        socket_path_(std::move(socket_path)) {
    Tcl_CreateFileHandler(listener_.get(), TCL_READABLE, &SocketClaim::acceptable, this);
  }
  ~SocketClaim() override {
    for (auto& [fd, connection] : connections_) Tcl_DeleteFileHandler(fd);
    connections_.clear();
    Tcl_DeleteFileHandler(listener_.get());
    // Still under the lock: nobody else makes this name meanwhile.
    if (is_own_socket(socket_path_)) unlink(socket_path_.c_str());
  }
  SocketClaim(const SocketClaim&) = delete;
  SocketClaim& operator=(const SocketClaim&) = delete;

 private:
  struct Connection {
    SocketClaim* claim;
    Fd fd;
    std::string bytes;
  };

  static void acceptable(ClientData self, int) { static_cast<SocketClaim*>(self)->accept_one(); }
  static void readable(ClientData data, int) {
    auto* connection = static_cast<Connection*>(data);
    connection->claim->read_from(connection->fd.get());
  }

  void accept_one() {
    Fd fd(accept(listener_.get(), nullptr, nullptr));
    if (!fd) return;
    // Another account's process may well reach the folder; only the user's
    // own starts may send.
    if (connections_.size() >= MAX_CONNECTIONS || !close_on_exec(fd.get()) ||
        fcntl(fd.get(), F_SETFL, O_NONBLOCK) != 0 || !same_user(fd.get()))
      return;
    const int number = fd.get();
    auto connection = std::make_unique<Connection>(Connection{this, std::move(fd), {}});
    // The word may take its time: the Tk thread never waits for it.
    Tcl_CreateFileHandler(number, TCL_READABLE, &SocketClaim::readable, connection.get());
    connections_[number] = std::move(connection);
  }

  void read_from(int fd) {
    auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    char buffer[MAX_MESSAGE + 1];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) connection.bytes.append(buffer, static_cast<std::size_t>(n));
    const bool ended = n == 0;
    if (!ended && n > 0 && connection.bytes.size() <= MAX_MESSAGE) return;
    // The whole word, too much or a broken connection: done with it.
    const std::string word = ended ? std::move(connection.bytes) : std::string();
    Tcl_DeleteFileHandler(fd);
    connections_.erase(found);
    if (word == RAISE)
      bring_to_front(tk_);
    else if (!word.empty())
      receive(word);
  }

  tk::Interp& tk_;
  Fd lock_;
  Fd listener_;
  std::string socket_path_;
  std::map<int, std::unique_ptr<Connection>> connections_;
};

// With the lock held: the socket of a crashed instance goes, then ours is
// made with mode 0600 (bind takes the mode from the umask).
Fd listen_at(const std::string& path) {
  if (is_own_socket(path)) unlink(path.c_str());
  if (!name_is_free(path)) return {};  // a link or another's file: left alone
  Fd fd(socket(AF_UNIX, SOCK_STREAM, 0));
  if (!fd || !close_on_exec(fd.get()) || fcntl(fd.get(), F_SETFL, O_NONBLOCK) != 0) return {};
  const sockaddr_un address = address_of(path);
  const mode_t before = umask(0177);
  const int bound = bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  umask(before);
  if (bound != 0) return {};
  if (listen(fd.get(), static_cast<int>(MAX_CONNECTIONS)) != 0) {
    unlink(path.c_str());
    return {};
  }
  return fd;
}

int reopen(ClientData data, Tcl_Interp*, int, Tcl_Obj* const[]) {
  bring_to_front(*static_cast<tk::Interp*>(data));
  return TCL_OK;
}

}  // namespace

std::unique_ptr<InstanceClaim> claim_instance(tk::Interp& tk) {
  // The command goes with the interpreter, which tk wraps for as long as
  // the program runs.
  Tcl_CreateObjCommand(tk.raw(), "::tk::mac::ReopenApplication", reopen, &tk, nullptr);

  const std::optional<Paths> where = paths();
  if (!where) return std::make_unique<NoClaim>();
  const auto deadline = std::chrono::steady_clock::now() + LISTENER_WAIT;
  while (true) {
    Fd lock;
    switch (take_lock(where->lock, lock)) {
      case LockResult::taken: {
        Fd listener = listen_at(where->socket);
        if (!listener) return std::make_unique<NoClaim>();
        return std::make_unique<SocketClaim>(tk, std::move(lock), std::move(listener),
                                             where->socket);
      }
      case LockResult::unusable:
        return std::make_unique<NoClaim>();
      case LockResult::held_elsewhere:
        if (send_word(where->socket, RAISE)) return nullptr;
        break;
    }
    // The holder is still starting, or has just ended: look again.
    if (std::chrono::steady_clock::now() >= deadline) return std::make_unique<NoClaim>();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool send_to_instance(std::string_view command) {
  if (!command_named(command)) return false;
  const std::optional<Paths> where = paths();
  return where && send_word(where->socket, command);
}

}  // namespace tivorn
