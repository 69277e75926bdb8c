// One instance per X display, through a selection in the way of the ICCCM's
// manager selections: the running instance owns the selection
// "_TIVORN_INSTANCE_S{screen}_U{uid}" with a window of a private connection.
// The server gives the selection up when that connection closes, whether the
// program ends or crashes, so the claim can never outlive its process.
//
// A later start finds the owner and sends its window the client message
// "_TIVORN_RAISE"; the running instance reads its connection from Tk's event
// loop and brings its main window to the front. A command ("tivorn --toggle")
// travels the same way as the client message "_TIVORN_COMMAND" whose 20
// bytes hold the command's word, ended by a zero byte when shorter.
#include <tcl.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "instance/instance.h"

namespace tivorn {

namespace {

// Xlib reports protocol errors through one handler per process, and Tk's
// handler ends the program on errors of connections it does not know. Around
// the few requests of ours that can fail (a window that vanished meanwhile)
// errors of our connection are counted instead; others go on to the handler
// that was there before.
class CatchErrors {
 public:
  explicit CatchErrors(Display* display) {
    display_ = display;
    errors_ = 0;
    previous_ = XSetErrorHandler(&CatchErrors::handle);
  }
  ~CatchErrors() {
    XSetErrorHandler(previous_);
    display_ = nullptr;
  }
  CatchErrors(const CatchErrors&) = delete;
  CatchErrors& operator=(const CatchErrors&) = delete;

  // Waits until the server has handled every request so far; whether none
  // of them failed.
  bool sync_ok() {
    XSync(display_, False);
    return errors_ == 0;
  }

 private:
  static int handle(Display* display, XErrorEvent* error) {
    if (display == display_) {
      ++errors_;
      return 0;
    }
    return previous_ ? previous_(display, error) : 0;
  }
  // Only the Tk thread claims and answers, so one set of these is enough.
  static inline Display* display_ = nullptr;
  static inline int errors_ = 0;
  static inline XErrorHandler previous_ = nullptr;
};

// A claim that holds nothing, for when the display cannot be asked.
class NoClaim : public InstanceClaim {};

class X11Claim : public InstanceClaim {
 public:
  X11Claim(tk::Interp& tk, Display* display, Window window, Atom selection, Time since)
      : tk_(tk), display_(display), window_(window), selection_(selection), since_(since) {
    raise_ = XInternAtom(display_, "_TIVORN_RAISE", False);
    command_ = XInternAtom(display_, "_TIVORN_COMMAND", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    timestamp_ = XInternAtom(display_, "TIMESTAMP", False);
    Tcl_CreateFileHandler(ConnectionNumber(display_), TCL_READABLE, &X11Claim::readable, this);
    // Events that Xlib has already read wait in its queue, not on the socket.
    serve();
  }
  ~X11Claim() override {
    Tcl_DeleteFileHandler(ConnectionNumber(display_));
    // Giving up the window gives up the selection with it.
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  X11Claim(const X11Claim&) = delete;
  X11Claim& operator=(const X11Claim&) = delete;

 private:
  static void readable(ClientData self, int) { static_cast<X11Claim*>(self)->serve(); }

  void serve() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.message_type == raise_) {
        bring_to_front(tk_);
      } else if (event.type == ClientMessage && event.xclient.message_type == command_ &&
                 event.xclient.format == 8) {
        // Any client of the server can send this: the bytes are only a
        // candidate word, which receive() checks.
        const char* bytes = event.xclient.data.b;
        const std::size_t size = sizeof event.xclient.data.b;
        receive(std::string_view(bytes, std::find(bytes, bytes + size, '\0') - bytes));
      } else if (event.type == SelectionRequest) {
        answer(event.xselectionrequest);
      }
      // SelectionClear: a program that ignores the rule took the selection.
      // This instance runs on; only later starts see the new owner.
    }
  }

  // The ICCCM asks every selection owner to name its targets and the time it
  // took the selection; there is nothing else to convert.
  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Clients older than the ICCCM name no property: the target serves.
    const Atom property = request.property != None ? request.property : request.target;
    CatchErrors catcher(display_);
    const bool in_time = request.time == CurrentTime || request.time >= since_;
    if (in_time && request.selection == selection_ && request.target == targets_) {
      const long targets[] = {static_cast<long>(targets_), static_cast<long>(timestamp_)};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 2);
      reply.property = property;
    } else if (in_time && request.selection == selection_ && request.target == timestamp_) {
      const long time = static_cast<long>(since_);
      XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&time), 1);
      reply.property = property;
    }
    XEvent event;
    event.xselection = reply;
    XSendEvent(display_, request.requestor, False, NoEventMask, &event);
    // A requestor that is gone by now costs nothing but the counted error.
    catcher.sync_ok();
  }

  tk::Interp& tk_;
  Display* display_;
  Window window_;
  Atom selection_;
  Time since_;
  Atom raise_ = None, command_ = None, targets_ = None, timestamp_ = None;
};

// A server time stamp: the time of a property change on our own window, as
// the ICCCM asks instead of CurrentTime.
Time server_time(Display* display, Window window) {
  const Atom stamp = XInternAtom(display, "_TIVORN_TIMESTAMP", False);
  XSelectInput(display, window, PropertyChangeMask);
  XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display, window, PropertyChangeMask, &event);
  XSelectInput(display, window, NoEventMask);
  return event.xproperty.time;
}

// Asks the running instance to come to the front; false when its window is
// gone (it ended a moment ago).
bool ask_to_raise(Display* display, Window owner) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = owner;
  event.xclient.message_type = XInternAtom(display, "_TIVORN_RAISE", False);
  event.xclient.format = 32;
  // No event mask: the message goes to the client that made the window.
  CatchErrors catcher(display);
  XSendEvent(display, owner, False, NoEventMask, &event);
  return catcher.sync_ok();
}

// Per screen, as the ICCCM names manager selections, and per user.
std::string selection_name(Display* display) {
  return "_TIVORN_INSTANCE_S" + std::to_string(DefaultScreen(display)) + "_U" +
         std::to_string(getuid());
}

}  // namespace

std::unique_ptr<InstanceClaim> claim_instance(tk::Interp& tk) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::make_unique<NoClaim>();
  const Window root = DefaultRootWindow(display);
  const Atom selection = XInternAtom(display, selection_name(display).c_str(), False);

  XSetWindowAttributes attributes{};
  const Window window = XCreateWindow(display, root, -10, -10, 1, 1, 0, 0, InputOnly,
                                      CopyFromParent, 0, &attributes);
  const Time now = server_time(display, window);

  // An owner that ends between our look and our message leaves the
  // selection free: then look again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Looking and taking under a server grab is one step for every other
    // client: of two starts at the same moment exactly one finds the
    // selection free.
    XGrabServer(display);
    Window owner = XGetSelectionOwner(display, selection);
    if (owner == None) {
      XSetSelectionOwner(display, selection, window, now);
      owner = XGetSelectionOwner(display, selection);
    }
    XUngrabServer(display);
    XSync(display, False);

    if (owner == window) {
      // Announce the new manager, as the ICCCM asks of manager selections.
      XEvent manager{};
      manager.xclient.type = ClientMessage;
      manager.xclient.window = root;
      manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
      manager.xclient.format = 32;
      manager.xclient.data.l[0] = static_cast<long>(now);
      manager.xclient.data.l[1] = static_cast<long>(selection);
      manager.xclient.data.l[2] = static_cast<long>(window);
      XSendEvent(display, root, False, StructureNotifyMask, &manager);
      XSync(display, False);
      return std::make_unique<X11Claim>(tk, display, window, selection, now);
    }
    if (owner == None) break;  // refused (a clock gone backwards): do not lock
    if (ask_to_raise(display, owner)) {
      XCloseDisplay(display);
      return nullptr;
    }
  }
  XCloseDisplay(display);
  return std::make_unique<NoClaim>();
}

bool send_to_instance(std::string_view command) {
  XEvent event{};
  if (command.empty() || command.size() >= sizeof event.xclient.data.b) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // An atom that does not exist yet was never claimed on this server.
  const Atom selection = XInternAtom(display, selection_name(display).c_str(), True);
  const Window owner = selection != None ? XGetSelectionOwner(display, selection) : None;
  bool sent = false;
  if (owner != None) {
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = owner;
    event.xclient.message_type = XInternAtom(display, "_TIVORN_COMMAND", False);
    event.xclient.format = 8;
    std::memcpy(event.xclient.data.b, command.data(), command.size());
    CatchErrors catcher(display);
    XSendEvent(display, owner, False, NoEventMask, &event);
    // Fails only when the owner's window vanished: it ended a moment ago.
    sent = catcher.sync_ok();
  }
  XCloseDisplay(display);
  return sent;
}

}  // namespace tivorn
