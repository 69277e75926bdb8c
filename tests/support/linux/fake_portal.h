// A session bus of the test's own (dbus-daemon on a socket in a temporary
// folder, no service activation) and a desktop portal on it that offers the
// GlobalShortcuts interface as documented: it answers every Request with
// the response code it was given, records what it was asked to bind, and
// reports a shortcut as pressed when the test says so.
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace tivorn::test {

class PrivateBus {
 public:
  // Starts dbus-daemon and waits until it takes connections; usable() says
  // whether that worked (false without the dbus-daemon program).
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool usable() const { return usable_; }
  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

 private:
  TempDir dir_;
  std::string address_;
  pid_t pid_ = -1;
  bool usable_ = false;
};

class FakePortal {
 public:
  struct Shortcut {
    std::string id, description, preferred_trigger;
  };

  // Serves on bus from a thread of its own until destroyed; create_code and
  // bind_code are the responses to CreateSession and BindShortcuts (0 yes,
  // 1 cancelled by the user, 2 ended otherwise).
  FakePortal(const PrivateBus& bus, std::uint32_t create_code = 0, std::uint32_t bind_code = 0);
  ~FakePortal();
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  // Whether it owns the portal's name on the bus.
  bool ready() const { return ready_; }
  // What the latest BindShortcuts was given (empty before), and how many
  // calls of it came.
  std::vector<Shortcut> bound() const;
  std::size_t bind_calls() const;
  // The latest session handed out, once CreateSession was answered, and
  // every session in the order they were handed out.
  std::string session() const;
  std::vector<std::string> sessions() const;
  // Whether the latest session, or the given one, was closed by its owner.
  bool session_closed() const;
  bool session_closed(const std::string& session) const;
  // Emits Activated for id on session (default: the latest session).
  void activate(const std::string& id, std::optional<std::string> session = std::nullopt);
  // While held, BindShortcuts is answered only by answer_held(), as a user
  // who takes a while over the desktop's dialog; the answer then comes
  // after every Activated asked for before.
  void hold_answers(bool hold) { hold_ = hold; }
  void answer_held();

  // The methods, as sd-bus calls them.
  static int create_session(sd_bus_message* call, void* self, sd_bus_error* error);
  static int bind_shortcuts(sd_bus_message* call, void* self, sd_bus_error* error);
  static int close_session(sd_bus_message* call, void* self, sd_bus_error* error);

 private:
  void run();
  // Runs fn on the portal's thread, after what was asked for before.
  void on_thread(std::function<void()> fn);
  std::string request_path(sd_bus_message* call, const std::string& token) const;
  void answer_bind(const std::string& request, const std::vector<Shortcut>& shortcuts);

  std::string address_;
  std::uint32_t create_code_, bind_code_;
  sd_bus* bus_ = nullptr;
  int wake_ = -1;
  std::atomic<bool> ready_{false}, stop_{false}, hold_{false};
  mutable std::mutex mutex_;
  std::vector<Shortcut> bound_;
  std::size_t bind_calls_ = 0;
  std::vector<std::string> sessions_;
  std::set<std::string> closed_;
  std::deque<std::function<void()>> to_do_;
  // Held answers: the request and what it asked for.
  std::deque<std::pair<std::string, std::vector<Shortcut>>> held_;
  std::thread thread_;
};

}  // namespace tivorn::test
