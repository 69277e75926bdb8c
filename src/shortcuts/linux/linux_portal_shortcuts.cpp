// Shortcuts through the desktop portal's GlobalShortcuts interface on the
// session bus (KDE Plasma, recent GNOME), with sd-bus:
//   CreateSession → its Request's Response carries the session handle;
//   BindShortcuts → the desktop asks the user (the first time) and its
//   Request's Response lists what was bound;
//   Activated(session, id, …) for every press; Session.Close at the end.
// Request objects are named by the handle_token we pass, so a Response is
// recognised by the last element of its path. Everything happens on one
// thread of the binder's own, which a write to an eventfd ends at once.
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "shortcuts/desktop_shortcuts.h"

namespace tivorn {

namespace {

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* REQUEST = "org.freedesktop.portal.Request";
constexpr const char* SESSION = "org.freedesktop.portal.Session";

// The last element of an object path.
std::string_view last_element(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::uint64_t monotonic_usec() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

class PortalShortcuts : public DesktopShortcuts {
 public:
  PortalShortcuts(std::vector<DesktopShortcut> shortcuts, DesktopShortcutEvents events)
      : shortcuts_(std::move(shortcuts)), events_(std::move(events)) {
    // Tokens only need to be unique among this connection's requests.
    const std::string prefix = "tivorn" + std::to_string(getpid());
    create_token_ = prefix + "_create";
    session_token_ = prefix + "_session";
    bind_token_ = prefix + "_bind";
    stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_ < 0) {
      answer(ShortcutsAnswer::unavailable, 0);
      return;
    }
    thread_ = std::thread([this] { run(); });
  }

  ~PortalShortcuts() override {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      // Cannot fail short of a full counter, which one write never reaches.
      [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
      thread_.join();
    }
    if (stop_ >= 0) close(stop_);
  }
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

 private:
  void run() {
    platform::name_this_thread("tivorn-shortcuts");
    if (sd_bus_open_user(&bus_) < 0 || !listen() || !create_session()) {
      answer(ShortcutsAnswer::unavailable, 0);
    } else {
      serve();
      close_session();
    }
    // No flush: a bus that stopped reading must not hold the thread.
    if (bus_) bus_ = sd_bus_close_unref(bus_);
  }

  // Until stop_ is written to or the connection breaks.
  void serve() {
    while (true) {
      const int processed = sd_bus_process(bus_, nullptr);
      if (processed < 0) {
        answer(ShortcutsAnswer::unavailable, 0);
        return;
      }
      if (processed > 0) continue;
      pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                       {stop_, POLLIN, 0}};
      int timeout_ms = -1;
      std::uint64_t until = 0;
      if (sd_bus_get_timeout(bus_, &until) > 0 && until != UINT64_MAX) {
        const std::uint64_t now = monotonic_usec();
        timeout_ms = until <= now ? 0 : static_cast<int>((until - now + 999) / 1000);
      }
      if (poll(fds, 2, timeout_ms) < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) return;
    }
  }

  // Both signals are matched before the first call, so that no answer can
  // come before we listen for it.
  bool listen() {
    return sd_bus_match_signal_async(bus_, nullptr, nullptr, nullptr, REQUEST, "Response",
                                     &PortalShortcuts::on_response, nullptr, this) >= 0 &&
           sd_bus_match_signal_async(bus_, nullptr, nullptr, nullptr, SHORTCUTS, "Activated",
                                     &PortalShortcuts::on_activated, nullptr, this) >= 0;
  }

  bool create_session() {
    sd_bus_message* call = nullptr;
    bool sent = sd_bus_message_new_method_call(bus_, &call, PORTAL, PORTAL_PATH, SHORTCUTS,
                                               "CreateSession") >= 0 &&
                sd_bus_message_append(call, "a{sv}", 2, "handle_token", "s",
                                      create_token_.c_str(), "session_handle_token", "s",
                                      session_token_.c_str()) >= 0 &&
                sd_bus_call_async(bus_, nullptr, call, &PortalShortcuts::on_reply, this, 0) >= 0;
    sd_bus_message_unref(call);
    return sent;
  }

  bool bind() {
    sd_bus_message* call = nullptr;
    bool ok = sd_bus_message_new_method_call(bus_, &call, PORTAL, PORTAL_PATH, SHORTCUTS,
                                             "BindShortcuts") >= 0 &&
              sd_bus_message_append(call, "o", session_.c_str()) >= 0 &&
              sd_bus_message_open_container(call, 'a', "(sa{sv})") >= 0;
    for (const DesktopShortcut& shortcut : shortcuts_) {
      if (!ok) break;
      ok = sd_bus_message_open_container(call, 'r', "sa{sv}") >= 0 &&
           sd_bus_message_append(call, "s", shortcut.id.c_str()) >= 0 &&
           (shortcut.preferred_trigger.empty()
                ? sd_bus_message_append(call, "a{sv}", 1, "description", "s",
                                        shortcut.description.c_str())
                : sd_bus_message_append(call, "a{sv}", 2, "description", "s",
                                        shortcut.description.c_str(), "preferred_trigger", "s",
                                        shortcut.preferred_trigger.c_str())) >= 0 &&
           sd_bus_message_close_container(call) >= 0;
    }
    // No parent window: ours is an X11 window, which the portal cannot name.
    ok = ok && sd_bus_message_close_container(call) >= 0 &&
         sd_bus_message_append(call, "s", "") >= 0 &&
         sd_bus_message_append(call, "a{sv}", 1, "handle_token", "s", bind_token_.c_str()) >= 0 &&
         sd_bus_call_async(bus_, nullptr, call, &PortalShortcuts::on_reply, this, 0) >= 0;
    sd_bus_message_unref(call);
    return ok;
  }

  // sd-bus writes a message at once when nothing waits before it, which is
  // the case here: the portal learns of the end without us waiting for it.
  void close_session() {
    if (session_.empty() || !bus_) return;
    sd_bus_call_method_async(bus_, nullptr, PORTAL, session_.c_str(), SESSION, "Close", nullptr,
                             nullptr, "");
  }

  void answer(ShortcutsAnswer answer, std::size_t bound) {
    if (answered_.exchange(true)) return;
    if (events_.answered) events_.answered(answer, bound);
  }

  // The reply to CreateSession or BindShortcuts: only the handle of the
  // Request, or an error when there is no portal or no such interface.
  static int on_reply(sd_bus_message* reply, void* self, sd_bus_error*) {
    if (sd_bus_message_is_method_error(reply, nullptr))
      static_cast<PortalShortcuts*>(self)->answer(ShortcutsAnswer::unavailable, 0);
    return 0;
  }

  static int on_response(sd_bus_message* message, void* self, sd_bus_error*) {
    static_cast<PortalShortcuts*>(self)->response(message);
    return 0;
  }

  static int on_activated(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* portal = static_cast<PortalShortcuts*>(self);
    const char* session = nullptr;
    const char* id = nullptr;
    if (portal->session_.empty() || sd_bus_message_read(message, "os", &session, &id) < 0)
      return 0;
    if (portal->session_ == session && portal->events_.activated) portal->events_.activated(id);
    return 0;
  }

  void response(sd_bus_message* message) {
    const char* path = sd_bus_message_get_path(message);
    if (!path) return;
    const std::string_view token = last_element(path);
    const bool created = token == create_token_ && session_.empty();
    const bool bound = token == bind_token_ && !answered_;
    if (!created && !bound) return;
    std::uint32_t code = 0;
    if (sd_bus_message_read(message, "u", &code) < 0) return;
    // 1: the user cancelled; 2: the desktop ended it otherwise.
    if (code != 0) {
      answer(ShortcutsAnswer::refused, 0);
      return;
    }
    if (created) {
      session_ = read_results(message, "session_handle").session;
      if (session_.empty() || !bind()) answer(ShortcutsAnswer::unavailable, 0);
    } else {
      answer(ShortcutsAnswer::bound, read_results(message, "shortcuts").count);
    }
  }

  struct Results {
    std::string session;  // "session_handle": an s by the documentation, an o by some
    std::size_t count = 0;  // "shortcuts": how many entries
  };

  // The one member wanted from the a{sv} that follows the response code.
  static Results read_results(sd_bus_message* message, std::string_view wanted) {
    Results results;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") <= 0) return results;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
      const char* key = nullptr;
      const char* contents = nullptr;
      if (sd_bus_message_read(message, "s", &key) < 0 ||
          sd_bus_message_peek_type(message, nullptr, &contents) < 0 || !contents)
        return results;
      const std::string_view type = contents;
      if (key == wanted && wanted == "session_handle" && (type == "s" || type == "o")) {
        const char* handle = nullptr;
        if (sd_bus_message_read(message, "v", contents, &handle) >= 0 && handle)
          results.session = handle;
      } else if (key == wanted && wanted == "shortcuts" && type == "a(sa{sv})") {
        if (sd_bus_message_enter_container(message, 'v', contents) <= 0 ||
            sd_bus_message_enter_container(message, 'a', "(sa{sv})") <= 0)
          return results;
        while (sd_bus_message_enter_container(message, 'r', "sa{sv}") > 0) {
          if (sd_bus_message_skip(message, "sa{sv}") < 0) return results;
          sd_bus_message_exit_container(message);
          ++results.count;
        }
        sd_bus_message_exit_container(message);
        sd_bus_message_exit_container(message);
      } else if (sd_bus_message_skip(message, "v") < 0) {
        return results;
      }
      sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    return results;
  }

  std::vector<DesktopShortcut> shortcuts_;
  DesktopShortcutEvents events_;
  std::string create_token_, session_token_, bind_token_;
  // Only the thread touches these after it started.
  sd_bus* bus_ = nullptr;
  std::string session_;
  std::atomic<bool> answered_{false};
  int stop_ = -1;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<DesktopShortcuts> bind_desktop_shortcuts(std::vector<DesktopShortcut> shortcuts,
                                                         DesktopShortcutEvents events) {
  // Elsewhere the program hears its hotkeys itself.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) return nullptr;
  return std::make_unique<PortalShortcuts>(std::move(shortcuts), std::move(events));
}

}  // namespace tivorn
