// The event nodes of the uinput facility's devices, for the test programs
// that run inside the emulated kernel.
#pragma once

namespace tivorn::uinput_test {

// Opens the event node (/dev/input/eventN) of the input device with this
// name, read-only and non-blocking, once it has appeared; -1 when it did not
// within 20 s.
int open_device(const char* name);

}  // namespace tivorn::uinput_test
