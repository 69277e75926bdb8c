// Windows listens for hotkeys inside the program (a low-level keyboard hook
// on a thread of its own), so there is no hotkey listener process here.
#include <stdexcept>

#include "platform/platform.h"

namespace tivorn::platform {

struct ListenerProcess::Parts {};

ListenerProcess::ListenerProcess(const std::string&, std::string_view) {
  throw std::runtime_error(
      "Hotkey-Prozess gibt es unter Windows nicht: die Hotkeys laufen im Programm selbst.");
}

ListenerProcess::~ListenerProcess() = default;

ListenerProcess::Output ListenerProcess::read(std::string&, int) { return Output::ended; }

bool ListenerProcess::send(std::string_view) { return false; }

void ListenerProcess::terminate() {}

bool follow_parent(std::optional<long>) { return false; }

bool write_to_parent(long, std::string_view) { return false; }

struct ParentWatch::Parts {};

ParentWatch::ParentWatch(long, std::function<void()>, std::function<void(std::string_view)>) {}

ParentWatch::~ParentWatch() = default;

}  // namespace tivorn::platform
