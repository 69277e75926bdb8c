#include "fake_portal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "polling.h"

extern char** environ;

namespace tivorn::test {

namespace {

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";

// The portal's way of putting a caller into an object path: ":1.42" → "1_42".
std::string path_element(const char* unique_name) {
  std::string element = unique_name && *unique_name == ':' ? unique_name + 1 : "";
  for (char& c : element)
    if (c == '.') c = '_';
  return element;
}

// Reads an a{sv} of string values; the value of key, or "".
std::string read_option(sd_bus_message* message, const char* key, std::string* second = nullptr,
                        const char* second_key = nullptr) {
  std::string value;
  if (sd_bus_message_enter_container(message, 'a', "{sv}") <= 0) return value;
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* name = nullptr;
    const char* contents = nullptr;
    sd_bus_message_read(message, "s", &name);
    sd_bus_message_peek_type(message, nullptr, &contents);
    if (contents && std::strcmp(contents, "s") == 0) {
      const char* text = nullptr;
      sd_bus_message_read(message, "v", "s", &text);
      if (name && text && std::strcmp(name, key) == 0) value = text;
      if (second && name && text && std::strcmp(name, second_key) == 0) *second = text;
    } else {
      sd_bus_message_skip(message, "v");
    }
    sd_bus_message_exit_container(message);
  }
  sd_bus_message_exit_container(message);
  return value;
}

const sd_bus_vtable* shortcuts_vtable();
const sd_bus_vtable* session_vtable();

// Whether the bus takes connections: its socket file exists from bind() on,
// but connecting works only once the daemon listens.
bool accepts_connections(const std::filesystem::path& socket) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

PrivateBus::PrivateBus() {
  const std::filesystem::path socket = dir_ / "bus";
  address_ = "unix:path=" + socket.string();
  // A session bus without service files: nothing on it starts by itself,
  // not even a real portal that may be installed.
  const std::filesystem::path config = dir_.write(
      "bus.conf",
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig><type>session</type><listen>" +
          address_ +
          "</listen><auth>EXTERNAL</auth>"
          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  std::string program = "dbus-daemon";
  std::string config_arg = "--config-file=" + config.string();
  std::string nofork = "--nofork";
  char* argv[] = {program.data(), config_arg.data(), nofork.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ <= 0) return;
  usable_ = wait_until([&] {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    return accepts_connections(socket);
  }) && pid_ > 0;
}

PrivateBus::~PrivateBus() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

FakePortal::FakePortal(const PrivateBus& bus, std::uint32_t create_code, std::uint32_t bind_code)
    : address_(bus.address()), create_code_(create_code), bind_code_(bind_code) {
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0 || sd_bus_new(&bus_) < 0) return;
  if (sd_bus_set_address(bus_, address_.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
      sd_bus_start(bus_) < 0 ||
      sd_bus_add_object_vtable(bus_, nullptr, PORTAL_PATH, "org.freedesktop.portal.GlobalShortcuts",
                               shortcuts_vtable(), this) < 0 ||
      sd_bus_add_fallback_vtable(bus_, nullptr, "/org/freedesktop/portal/desktop/session",
                                 "org.freedesktop.portal.Session", session_vtable(), nullptr,
                                 this) < 0 ||
      sd_bus_request_name(bus_, PORTAL, 0) < 0) {
    bus_ = sd_bus_flush_close_unref(bus_);
    return;
  }
  ready_ = true;
  thread_ = std::thread([this] { run(); });
}

FakePortal::~FakePortal() {
  stop_ = true;
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
    thread_.join();
  }
  if (bus_) sd_bus_flush_close_unref(bus_);
  if (wake_ >= 0) close(wake_);
}

std::vector<FakePortal::Shortcut> FakePortal::bound() const {
  std::lock_guard lock(mutex_);
  return bound_;
}

std::size_t FakePortal::bind_calls() const {
  std::lock_guard lock(mutex_);
  return bind_calls_;
}

std::string FakePortal::session() const {
  std::lock_guard lock(mutex_);
  return sessions_.empty() ? std::string() : sessions_.back();
}

std::vector<std::string> FakePortal::sessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

bool FakePortal::session_closed() const { return session_closed(session()); }

bool FakePortal::session_closed(const std::string& session) const {
  std::lock_guard lock(mutex_);
  return closed_.count(session) > 0;
}

void FakePortal::activate(const std::string& id, std::optional<std::string> session) {
  const std::string target = session ? *session : this->session();
  on_thread([this, target, id] {
    sd_bus_emit_signal(bus_, PORTAL_PATH, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                       "osta{sv}", target.c_str(), id.c_str(), std::uint64_t{1234}, 0);
  });
}

void FakePortal::answer_held() {
  on_thread([this] {
    std::deque<std::pair<std::string, std::vector<Shortcut>>> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(held_);
    }
    for (const auto& [request, shortcuts] : held) answer_bind(request, shortcuts);
  });
}

void FakePortal::on_thread(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    to_do_.push_back(std::move(fn));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void FakePortal::run() {
  while (!stop_) {
    std::deque<std::function<void()>> pending;
    {
      std::lock_guard lock(mutex_);
      pending.swap(to_do_);
    }
    for (const auto& fn : pending) fn();
    const int processed = sd_bus_process(bus_, nullptr);
    if (processed < 0) return;
    if (processed > 0) continue;
    pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                     {wake_, POLLIN, 0}};
    poll(fds, 2, 1000);
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
    }
  }
}

std::string FakePortal::request_path(sd_bus_message* call, const std::string& token) const {
  return std::string(PORTAL_PATH) + "/request/" + path_element(sd_bus_message_get_sender(call)) +
         "/" + token;
}

int FakePortal::create_session(sd_bus_message* call, void* self_pointer, sd_bus_error*) {
  auto* self = static_cast<FakePortal*>(self_pointer);
  std::string session_token;
  const std::string token = read_option(call, "handle_token", &session_token, "session_handle_token");
  const std::string request = self->request_path(call, token.empty() ? "create" : token);
  const std::string session = std::string(PORTAL_PATH) + "/session/" +
                              path_element(sd_bus_message_get_sender(call)) + "/" +
                              (session_token.empty() ? "session" : session_token);
  if (self->create_code_ == 0) {
    std::lock_guard lock(self->mutex_);
    self->sessions_.push_back(session);
  }
  sd_bus_reply_method_return(call, "o", request.c_str());
  if (self->create_code_ == 0) {
    sd_bus_emit_signal(self->bus_, request.c_str(), "org.freedesktop.portal.Request", "Response",
                       "ua{sv}", 0u, 1, "session_handle", "s", session.c_str());
  } else {
    sd_bus_emit_signal(self->bus_, request.c_str(), "org.freedesktop.portal.Request", "Response",
                       "ua{sv}", self->create_code_, 0);
  }
  return 1;
}

int FakePortal::bind_shortcuts(sd_bus_message* call, void* self_pointer, sd_bus_error*) {
  auto* self = static_cast<FakePortal*>(self_pointer);
  const char* session = nullptr;
  sd_bus_message_read(call, "o", &session);
  std::vector<Shortcut> shortcuts;
  if (sd_bus_message_enter_container(call, 'a', "(sa{sv})") > 0) {
    while (sd_bus_message_enter_container(call, 'r', "sa{sv}") > 0) {
      const char* id = nullptr;
      sd_bus_message_read(call, "s", &id);
      Shortcut shortcut;
      shortcut.id = id ? id : "";
      shortcut.description =
          read_option(call, "description", &shortcut.preferred_trigger, "preferred_trigger");
      sd_bus_message_exit_container(call);
      shortcuts.push_back(shortcut);
    }
    sd_bus_message_exit_container(call);
  }
  const char* parent = nullptr;
  sd_bus_message_read(call, "s", &parent);
  const std::string token = read_option(call, "handle_token");
  const std::string request = self->request_path(call, token.empty() ? "bind" : token);
  {
    std::lock_guard lock(self->mutex_);
    self->bound_ = shortcuts;
    ++self->bind_calls_;
  }
  sd_bus_reply_method_return(call, "o", request.c_str());
  if (self->hold_) {
    std::lock_guard lock(self->mutex_);
    self->held_.emplace_back(request, shortcuts);
  } else {
    self->answer_bind(request, shortcuts);
  }
  return 1;
}

void FakePortal::answer_bind(const std::string& request, const std::vector<Shortcut>& shortcuts) {
  sd_bus_message* signal = nullptr;
  sd_bus_message_new_signal(bus_, &signal, request.c_str(), "org.freedesktop.portal.Request",
                            "Response");
  sd_bus_message_append(signal, "u", bind_code_);
  sd_bus_message_open_container(signal, 'a', "{sv}");
  if (bind_code_ == 0) {
    sd_bus_message_open_container(signal, 'e', "sv");
    sd_bus_message_append(signal, "s", "shortcuts");
    sd_bus_message_open_container(signal, 'v', "a(sa{sv})");
    sd_bus_message_open_container(signal, 'a', "(sa{sv})");
    for (const Shortcut& shortcut : shortcuts) {
      sd_bus_message_open_container(signal, 'r', "sa{sv}");
      sd_bus_message_append(signal, "s", shortcut.id.c_str());
      sd_bus_message_append(signal, "a{sv}", 2, "description", "s", shortcut.description.c_str(),
                            "trigger_description", "s", shortcut.preferred_trigger.c_str());
      sd_bus_message_close_container(signal);
    }
    sd_bus_message_close_container(signal);
    sd_bus_message_close_container(signal);
    sd_bus_message_close_container(signal);
  }
  sd_bus_message_close_container(signal);
  sd_bus_send(bus_, signal, nullptr);
  sd_bus_message_unref(signal);
}

int FakePortal::close_session(sd_bus_message* call, void* self_pointer, sd_bus_error*) {
  auto* self = static_cast<FakePortal*>(self_pointer);
  if (const char* path = sd_bus_message_get_path(call)) {
    std::lock_guard lock(self->mutex_);
    self->closed_.insert(path);
  }
  sd_bus_reply_method_return(call, "");
  return 1;
}

namespace {

const sd_bus_vtable* shortcuts_vtable() {
  static const sd_bus_vtable table[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("CreateSession", "a{sv}", "o", &FakePortal::create_session,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("BindShortcuts", "oa(sa{sv})sa{sv}", "o", &FakePortal::bind_shortcuts,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  return table;
}

const sd_bus_vtable* session_vtable() {
  static const sd_bus_vtable table[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Close", "", "", &FakePortal::close_session, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  return table;
}

}  // namespace

}  // namespace tivorn::test
