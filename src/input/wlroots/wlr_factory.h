// The wlroots back end as the chooser of Linux back ends sees it: one
// factory, without the Wayland headers behind it.
#pragma once

#include <memory>

#include "input/facility.h"

namespace tivorn::input::wlr {

// A facility over the compositor's virtual pointer and keyboard. Fails with
// input::Error where the compositor offers neither, or where the program
// was built without the back end.
std::shared_ptr<Facility> make_wlr_facility();

}  // namespace tivorn::input::wlr
