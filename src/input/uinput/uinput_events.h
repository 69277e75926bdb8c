// Input events as the uinput back end writes them, and where they go: a
// sink that takes one frame (the events of one logical action, ending with
// SYN_REPORT) at a time. The device writes frames to /dev/uinput; tests give
// the back end a sink of their own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tivorn::input::uinput {

// One evdev event without its time stamp (the kernel stamps each event).
struct Event {
  std::uint16_t type = 0;
  std::uint16_t code = 0;
  std::int32_t value = 0;
  bool operator==(const Event&) const = default;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Writes the events in order; fails with input::Error.
  virtual void write(std::span<const Event> frame) = 0;
};

// Writes frames as struct input_event records to a file descriptor it does
// not own (a uinput device, or a pipe in tests), all of a frame in one write.
class FdSink : public EventSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::span<const Event> frame) override;

 private:
  int fd_;
};

// Reads back what an FdSink wrote, for tests: the events in the bytes, time
// stamps dropped. A trailing partial record is ignored.
std::vector<Event> decode_events(std::span<const unsigned char> bytes);

}  // namespace tivorn::input::uinput
