// Stands in for the wlroots back end in a build without its protocol files
// (see cmake/wayland.cmake): the chooser moves on to the next back end.
#include "input/wlroots/wlr_factory.h"

namespace tivorn::input::wlr {

std::shared_ptr<Facility> make_wlr_facility() {
  throw Error("wlroots-Eingabe ist in dieses Tivorn nicht eingebaut");
}

}  // namespace tivorn::input::wlr
