// Tk restores an iconified window by mapping it again, and a window manager
// takes that map for the user asking for the window: openbox, for one,
// activates it and moves the keyboard focus into it. Asked through EWMH to
// take the window out of its hidden state instead, the window manager shows
// it again without activating it. Tk's own deiconify follows, so that Tk's
// idea of the state agrees; the window is mapped by then and that map asks
// for nothing. A window manager that ignores the request restores the
// window on Tk's map as before.
#include <X11/Xlib.h>

#include <exception>
#include <string>

#include "gui/window_restore.h"

namespace tivorn {

namespace {

// toplevel: the X window of Tk's ".". The window manager knows the window
// by Tk's wrapper around it, its parent.
void ask_to_unhide(const std::string& screen, unsigned long toplevel) {
  Display* display = XOpenDisplay(screen.c_str());
  if (!display) return;
  Window root = 0, wrapper = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, toplevel, &root, &wrapper, &children, &count) || !wrapper) {
    XCloseDisplay(display);
    return;
  }
  if (children) XFree(children);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = wrapper;
  request.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = 0;  // remove
  request.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_HIDDEN", False));
  request.xclient.data.l[2] = 0;
  request.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  // Handled by the server before Tk's map, which comes on Tk's connection.
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace

void restore_in_background(tk::Interp& tk) {
  const std::string state = tk.call({"wm", "state", "."});
  if (state == "normal" || state == "zoomed") return;
  if (state == "iconic") {
    try {
      ask_to_unhide(tk.call({"winfo", "screen", "."}), std::stoul(tk.call({"winfo", "id", "."}), nullptr, 0));
    } catch (const std::exception&) {
      // Tk's map alone restores the window.
    }
  }
  tk.call({"wm", "deiconify", "."});
}

}  // namespace tivorn
