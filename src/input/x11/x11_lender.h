// Keycodes lent to characters and keys that the current layout has no key
// for. The keycode gets the keysym while it is in use and its old (empty)
// row back once it has been free for a grace period: other clients learn of
// a mapping change only when they get around to re-reading the map, and a
// mapping restored at once would make them read the key press under the old,
// empty mapping. A keysym typed again within the grace period keeps its
// keycode, so a fast click run does not flood every client with mapping
// changes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "input/x11/x11_connection.h"
#include "input/x11/x11_keymap.h"

namespace tivorn::input::x11 {

inline constexpr std::chrono::milliseconds LENT_KEYCODE_GRACE{2000};

class KeycodeLender {
 public:
  explicit KeycodeLender(Connection& connection,
                         std::chrono::milliseconds grace = LENT_KEYCODE_GRACE);
  // Restores every lent keycode at once.
  ~KeycodeLender();
  KeycodeLender(const KeycodeLender&) = delete;
  KeycodeLender& operator=(const KeycodeLender&) = delete;

  // The following run with the connection's mutex held by the caller.

  // The keycode already lent to keysym, if any and if `map` still shows it
  // there (a new layout may have replaced the mapping); counts one more user.
  std::optional<KeyCode> reuse(const Keymap& map, KeySym keysym);
  // Lends a spare keycode of `map` to keysym; fails with input::Error when
  // the layout has none left.
  KeyCode lend(const Keymap& map, KeySym keysym);
  // One user of keysym's keycode is done with it.
  void give_back(KeySym keysym);
  // Gives every lent keycode its old mapping back now, in use or not (the
  // program is ending).
  void restore_all();

 private:
  struct Loan {
    KeyCode keycode = 0;
    std::vector<KeySym> old_row;
    int users = 0;
    std::chrono::steady_clock::time_point free_since;
  };
  void restore(KeySym keysym, const Loan& loan);
  void tidy();  // the thread that restores keycodes free for the grace period

  Connection& connection_;
  const std::chrono::milliseconds grace_;
  std::map<KeySym, Loan> loans_;
  std::condition_variable changed_;  // waited on with the connection's mutex
  bool stopping_ = false;
  std::thread tidier_;  // started with the first loan
};

}  // namespace tivorn::input::x11
