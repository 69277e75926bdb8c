#include "input/x11_listen.h"

namespace tivorn::input::x11 {

std::unique_ptr<Listener> make_keyboard_listener(KeyboardHandlers) {
  throw Error("Tastatur-Listener fehlt noch");
}

std::unique_ptr<Listener> make_mouse_listener(MouseHandlers) {
  throw Error("Maus-Listener fehlt noch");
}

}  // namespace tivorn::input::x11
