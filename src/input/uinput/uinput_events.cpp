#include "input/uinput/uinput_events.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <linux/input.h>
#include <unistd.h>

#include "input/facility.h"

namespace tivorn::input::uinput {

void FdSink::write(std::span<const Event> frame) {
  std::vector<input_event> records(frame.size());
  for (std::size_t i = 0; i < frame.size(); ++i) {
    records[i] = input_event{};
    records[i].type = frame[i].type;
    records[i].code = frame[i].code;
    records[i].value = frame[i].value;
  }
  // uinput takes whole records only; a pipe may take part of a large write.
  const auto* data = reinterpret_cast<const unsigned char*>(records.data());
  std::size_t left = records.size() * sizeof(input_event);
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(std::string("Die Eingabe ließ sich nicht an /dev/uinput schicken: ") +
                  std::strerror(errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::vector<Event> decode_events(std::span<const unsigned char> bytes) {
  std::vector<Event> events;
  for (std::size_t at = 0; at + sizeof(input_event) <= bytes.size(); at += sizeof(input_event)) {
    input_event record;
    std::memcpy(&record, bytes.data() + at, sizeof record);
    events.push_back(Event{record.type, record.code, record.value});
  }
  return events;
}

}  // namespace tivorn::input::uinput
