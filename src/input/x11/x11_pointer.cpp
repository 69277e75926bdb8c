#include "input/x11/x11_pointer.h"

namespace tivorn::input::x11 {

SeenPointer read_pointer(Display* display, Server server) {
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned mask = 0;
  const bool same_screen = XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x,
                                         &root_y, &win_x, &win_y, &mask);
  const bool over_x = server == Server::x || child != None;
  return {{root_x, root_y}, same_screen && over_x};
}

}  // namespace tivorn::input::x11
