#include "input/x11/x11_lender.h"

#include <mutex>
#include <set>

#include "input/facility.h"

namespace tivorn::input::x11 {

KeycodeLender::KeycodeLender(Connection& connection, std::chrono::milliseconds grace)
    : connection_(connection), grace_(grace) {}

KeycodeLender::~KeycodeLender() {
  {
    std::lock_guard lock(connection_.mutex());
    stopping_ = true;
  }
  changed_.notify_all();
  if (tidier_.joinable()) tidier_.join();
  std::lock_guard lock(connection_.mutex());
  restore_all();
}

void KeycodeLender::restore_all() {
  for (const auto& [keysym, loan] : loans_) restore(keysym, loan);
  loans_.clear();
  XSync(connection_.display(), False);
}

std::optional<KeyCode> KeycodeLender::reuse(const Keymap& map, KeySym keysym) {
  auto it = loans_.find(keysym);
  if (it == loans_.end()) return std::nullopt;
  if (map.at(it->second.keycode, 0) != keysym) {
    // Someone loaded another layout over it: the keycode is no longer ours
    // to restore. A key still held on it keeps the old loan's keycode.
    if (it->second.users == 0) loans_.erase(it);
    return std::nullopt;
  }
  ++it->second.users;
  return it->second.keycode;
}

KeyCode KeycodeLender::lend(const Keymap& map, KeySym keysym) {
  if (auto keycode = reuse(map, keysym)) return *keycode;
  if (loans_.count(keysym) > 0)
    throw Error("Die Tastenbelegung hat sich geändert, während die Taste gedrückt war.");
  std::set<KeyCode> taken;
  for (const auto& [other, loan] : loans_) taken.insert(loan.keycode);
  const auto keycode = map.spare(taken);
  if (!keycode) throw Error("Keine freie Taste, um diese Taste zu erzeugen.");
  Loan loan;
  loan.keycode = *keycode;
  loan.old_row = map.row(*keycode);
  loan.users = 1;
  // Both Shift levels carry the keysym, so a Shift held meanwhile does not
  // change what the key types.
  std::vector<KeySym> row(loan.old_row.size(), NoSymbol);
  for (std::size_t col = 0; col < row.size() && col < 2; ++col) row[col] = keysym;
  XChangeKeyboardMapping(connection_.display(), *keycode, static_cast<int>(row.size()), row.data(), 1);
  loans_.emplace(keysym, std::move(loan));
  if (!tidier_.joinable()) tidier_ = std::thread([this] { tidy(); });
  return *keycode;
}

void KeycodeLender::give_back(KeySym keysym) {
  auto it = loans_.find(keysym);
  if (it == loans_.end() || it->second.users == 0) return;
  if (--it->second.users == 0) {
    it->second.free_since = std::chrono::steady_clock::now();
    changed_.notify_all();
  }
}

// Only a keycode that still carries the keysym gets its old row back; after
// a layout change the row belongs to the new layout.
void KeycodeLender::restore(KeySym keysym, const Loan& loan) {
  Display* d = connection_.display();
  int per = 0;
  KeySym* now = XGetKeyboardMapping(d, loan.keycode, 1, &per);
  const bool ours = now != nullptr && per > 0 && now[0] == keysym;
  if (now != nullptr) XFree(now);
  if (!ours) return;
  XChangeKeyboardMapping(connection_.display(), loan.keycode, static_cast<int>(loan.old_row.size()),
                         const_cast<KeySym*>(loan.old_row.data()), 1);
}

void KeycodeLender::tidy() {
  std::unique_lock lock(connection_.mutex());
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> next;
    bool restored = false;
    for (auto it = loans_.begin(); it != loans_.end();) {
      if (it->second.users > 0) {
        ++it;
        continue;
      }
      const auto due = it->second.free_since + grace_;
      if (due <= now) {
        restore(it->first, it->second);
        restored = true;
        it = loans_.erase(it);
      } else {
        if (!next || due < *next) next = due;
        ++it;
      }
    }
    if (restored) XSync(connection_.display(), False);
    if (next)
      changed_.wait_until(lock, *next);
    else
      changed_.wait(lock);
  }
}

}  // namespace tivorn::input::x11
