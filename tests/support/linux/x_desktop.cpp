#include "x_desktop.h"

#include <vector>

#include <X11/Xatom.h>
// Last: Xlib's internal header defines min and max as macros.
#include <X11/Xlibint.h>
#include <X11/extensions/XResproto.h>
#undef min
#undef max

namespace tivorn::test {

std::string WindowFrame::geometry() const {
  return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
         std::to_string(y);
}

XDesktop::XDesktop() : display_(XOpenDisplay(nullptr)) {}

XDesktop::~XDesktop() {
  if (display_) XCloseDisplay(display_);
}

std::optional<std::string> XDesktop::window_title(Window window) {
  // _NET_WM_NAME first (UTF-8, what Tk writes for every title), then the
  // older WM_NAME.
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  const Atom names[] = {XInternAtom(display_, "_NET_WM_NAME", False), XA_WM_NAME};
  for (Atom name : names) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, name, 0, 1024, False, AnyPropertyType,
                                          &type, &format, &count, &left, &data);
    if (status != Success || !data) continue;
    std::string title;
    if (format == 8 && (type == utf8 || type == XA_STRING))
      title.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (!title.empty()) return title;
  }
  return std::nullopt;
}

std::optional<Window> XDesktop::find_window(const std::string& title) {
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count))
    return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable) continue;
    if (window_title(children[i]) == title) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

std::optional<WindowFrame> XDesktop::frame(Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
  return WindowFrame{attributes.x, attributes.y, attributes.width, attributes.height};
}

void XDesktop::move_resize(Window window, const WindowFrame& to) {
  XMoveResizeWindow(display_, window, to.x, to.y, static_cast<unsigned>(to.width),
                    static_cast<unsigned>(to.height));
  XSync(display_, False);
}

void XDesktop::request_close(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

// XResQueryClientIds with the local-process-id mask for every client. Xlib
// has no call for it without libXRes, so the request is written out here.
std::optional<int> XDesktop::connections_of(pid_t pid) {
  int opcode = 0, first_event = 0, first_error = 0;
  if (!XQueryExtension(display_, XRES_NAME, &opcode, &first_event, &first_error))
    return std::nullopt;

  // A server that refuses the request answers with an error, which must
  // not end the test through Xlib's default handler.
  struct QuietErrors {
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    ~QuietErrors() { XSetErrorHandler(old); }
  } quiet;

  Display* dpy = display_;  // the name Xlib's request macros expect
  LockDisplay(dpy);
  xXResQueryClientIdsReq* request = nullptr;
  GetReq(XResQueryClientIds, request);
  request->reqType = static_cast<CARD8>(opcode);
  request->XResReqType = X_XResQueryClientIds;
  request->numSpecs = 1;
  request->length += sz_xXResClientIdSpec / 4;
  // One client-id entry: client 0 (every client), the process-id mask.
  // Data32 takes longs and writes each as 32 bits.
  long client_ids[2] = {0, X_XResLocalClientPIDMask};
  Data32(dpy, client_ids, sz_xXResClientIdSpec);

  xXResQueryClientIdsReply reply{};
  if (!_XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xFalse)) {
    UnlockDisplay(dpy);
    SyncHandle();
    return std::nullopt;
  }
  std::vector<CARD32> words(reply.length);
  if (!words.empty()) _XRead(dpy, reinterpret_cast<char*>(words.data()), reply.length * 4L);
  UnlockDisplay(dpy);
  SyncHandle();

  // Each value: client, mask, length in bytes, then the value itself.
  int count = 0;
  std::size_t at = 0;
  for (CARD32 i = 0; i < reply.numIds && at + 3 <= words.size(); ++i) {
    const CARD32 mask = words[at + 1];
    const CARD32 bytes = words[at + 2];
    at += 3;
    if (mask == X_XResLocalClientPIDMask && bytes >= 4 && at < words.size() &&
        static_cast<pid_t>(words[at]) == pid)
      ++count;
    at += (bytes + 3) / 4;
  }
  return count;
}

}  // namespace tivorn::test
