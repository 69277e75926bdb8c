// One virtual input device made through /dev/uinput: an absolute pointer
// with three buttons and wheels, or a keyboard. The device exists from the
// constructor to the destructor (UI_DEV_CREATE … UI_DEV_DESTROY); frames
// written to it reach the compositor like those of real hardware.
#pragma once

#include <string>

#include "input/facility.h"
#include "input/uinput/uinput_events.h"

namespace tivorn::input::uinput {

enum class DeviceKind { pointer, keyboard };

inline constexpr const char* POINTER_DEVICE_NAME = "Tivorn pointer";
inline constexpr const char* KEYBOARD_DEVICE_NAME = "Tivorn keyboard";

class Device : public EventSink {
 public:
  // Opens `path` (the uinput node) and creates the device. Fails with
  // input::Error, in German, saying how to get access when that is missing.
  explicit Device(DeviceKind kind, const std::string& path = "/dev/uinput");
  ~Device() override;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  void write(std::span<const Event> frame) override;

 private:
  void set_up(DeviceKind kind);
  int fd_ = -1;
};

// The German message for a uinput node that could not be opened with the
// error number `error`.
std::string open_failure_message(const std::string& path, int error);

// A node that could not be opened, with the error number that says why.
struct OpenError : Error {
  OpenError(const std::string& path, int error) : Error(open_failure_message(path, error)), error(error) {}
  int error;
};

}  // namespace tivorn::input::uinput
