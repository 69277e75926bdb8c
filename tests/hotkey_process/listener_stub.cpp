// Stands in for the program in the hotkey listener process tests.
//
//   listener_stub --tivorn-hotkey-listener <channel> <parent>
//       the hotkey listener process with a scripted keyboard: plays the keys
//       of $TIVORN_STUB_KEYS, then listens until it is ended. With
//       $TIVORN_STUB_PIDFILE it first writes its process id there; with
//       $TIVORN_STUB_IGNORE_TERM=1 it ignores the polite request to end.
//   listener_stub --parent
//       a program that starts its hotkey listener process (this same stub)
//       and then waits to be killed.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "hotkey_manager.h"
#include "scripted_keyboard.h"

namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The keyboard of the listener process, made after the process has tied
// itself to its parent.
class StubKeyboard : public tivorn::test::ScriptedKeyboard {
 public:
  StubKeyboard() : ScriptedKeyboard(tivorn::test::parse_key_script(env("TIVORN_STUB_KEYS"))) {}
  std::unique_ptr<tivorn::input::Listener> keyboard_listener(
      tivorn::input::KeyboardHandlers handlers) override {
    // Linux would also end the process by its parent-death signal; without
    // it the process has only what macOS has: the program's end of the
    // channel closing.
    ::prctl(PR_SET_PDEATHSIG, 0);
    if (std::strcmp(env("TIVORN_STUB_IGNORE_TERM"), "1") == 0) ::signal(SIGTERM, SIG_IGN);
    if (const char* file = env("TIVORN_STUB_PIDFILE"); *file) {
      std::ofstream(std::string(file) + ".new") << ::getpid() << "\n";
      std::rename((std::string(file) + ".new").c_str(), file);
    }
    return ScriptedKeyboard::keyboard_listener(std::move(handlers));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (auto status = tivorn::run_hotkey_listener_if_requested(argc, argv,
                                                             std::make_shared<StubKeyboard>()))
    return *status;
  if (argc == 2 && std::strcmp(argv[1], "--parent") == 0) {
    tivorn::HotkeyManager manager([](const std::string&) {}, nullptr,
                                  tivorn::HotkeyManager::Mode::child_process);
    if (!manager.start()) return 1;
    for (;;) ::pause();
  }
  return 2;
}
