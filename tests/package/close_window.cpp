// close-window TITLE: sends the top-level window titled TITLE on $DISPLAY the
// close request a window manager sends (WM_DELETE_WINDOW), the way a user
// closes a program from its title bar. Exit status 0 when the request went
// out, 1 when there is no such window or no display.
#include <cstdio>
#include <string>

#include "x_desktop.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close-window TITLE\n");
    return 2;
  }
  tivorn::test::XDesktop desktop;
  if (!desktop.usable()) {
    std::fprintf(stderr, "close-window: no display\n");
    return 1;
  }
  const auto window = desktop.find_window(argv[1]);
  if (!window) {
    std::fprintf(stderr, "close-window: no window titled \"%s\"\n", argv[1]);
    return 1;
  }
  desktop.request_close(*window);
  return 0;
}
