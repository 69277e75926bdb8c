// Waiting on a Tk event loop in tests: handle events until a condition
// holds or a generous deadline passes.
#pragma once

#include <chrono>
#include <functional>

#include "tk/tk.h"

namespace tivorn::test {

// Handles Tk events until cond() is true; false when the deadline passed.
bool pump_until(tk::Interp& tk, const std::function<bool()>& cond,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Handles every pending event, including the idle work of the geometry
// managers, until nothing is left.
void settle(tk::Interp& tk);

}  // namespace tivorn::test
