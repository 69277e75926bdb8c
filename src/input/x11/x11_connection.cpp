#include "input/x11/x11_connection.h"

#include <cstdlib>
#include <string>

#include <X11/extensions/XTest.h>

#include "input/facility.h"

namespace tivorn::input::x11 {

Connection::Connection() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0')
    throw Error("Kein X-Display gefunden (DISPLAY ist nicht gesetzt).");
  display_ = XOpenDisplay(name);
  if (display_ == nullptr)
    throw Error(std::string("Das X-Display „") + name + "“ lässt sich nicht öffnen.");
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(display_);
    throw Error(std::string("Das X-Display „") + name +
                "“ bietet die Erweiterung XTEST nicht; ohne sie lassen sich keine Eingaben erzeugen.");
  }
  // Input synthesized by this connection must never wait for a server grab
  // of another client (a menu, a drag) to end.
  XTestGrabControl(display_, True);
}

Connection::~Connection() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

}  // namespace tivorn::input::x11
