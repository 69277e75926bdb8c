// Runs inside the emulated kernel as part of /init: makes the uinput
// facility's two devices on the real /dev/uinput and checks what the kernel
// makes of them: their axes and keys, moves scaled to a layout, the
// high-resolution wheel, how fast clicks go through. (What every facility
// does, the facility contract checks in the same boot,
// guest_contract_test.cpp.) Prints one line per check and, last,
// "UINPUT-GUEST: PASS" or "UINPUT-GUEST: FAIL".
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "event_nodes.h"
#include "input/uinput/uinput_device.h"
#include "input/uinput/uinput_facility.h"

namespace tivorn::input::uinput {
namespace {

using Clock = std::chrono::steady_clock;
using Events = std::vector<Event>;

constexpr Event SYN{EV_SYN, SYN_REPORT, 0};
Event key(std::uint16_t code, std::int32_t value) { return Event{EV_KEY, code, value}; }

int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++failures;
}

std::string text(const Events& events) {
  std::string out;
  for (const auto& e : events) {
    char item[48];
    std::snprintf(item, sizeof item, " %u/%u/%d", e.type, e.code, e.value);
    out += item;
  }
  return out.empty() ? " (none)" : out;
}

// The device writes into a Device that outlives the facility, so that the
// releases of the facility's destructor can still be read back before the
// device goes.
class Forward : public EventSink {
 public:
  explicit Forward(EventSink& to) : to_(to) {}
  void write(std::span<const Event> frame) override { to_.write(frame); }

 private:
  EventSink& to_;
};

// Reads until `count` events arrived or 10 s passed.
Events read_events(int fd, std::size_t count) {
  Events events;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (events.size() < count && Clock::now() < deadline) {
    input_event records[64];
    const ssize_t n = read(fd, records, sizeof records);
    if (n > 0) {
      for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i)
        events.push_back(Event{records[i].type, records[i].code, records[i].value});
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 100);
  }
  return events;
}

void expect_events(int fd, const Events& expected, const std::string& what) {
  const Events got = read_events(fd, expected.size());
  const bool ok = got == expected;
  check(ok, what);
  if (!ok) std::printf("  expected%s\n  got     %s\n", text(expected).c_str(), text(got).c_str());
}

bool bit(const unsigned char* bits, int n) { return bits[n / 8] & (1 << (n % 8)); }


void run() {
  Device pointer_device(DeviceKind::pointer);
  Device keyboard_device(DeviceKind::keyboard);
  const int pointer = uinput_test::open_device(POINTER_DEVICE_NAME);
  const int keyboard = uinput_test::open_device(KEYBOARD_DEVICE_NAME);
  check(pointer >= 0 && keyboard >= 0, "both devices appear under /dev/input");
  if (pointer < 0 || keyboard < 0) return;

  input_absinfo x{}, y{};
  ioctl(pointer, EVIOCGABS(ABS_X), &x);
  ioctl(pointer, EVIOCGABS(ABS_Y), &y);
  check(x.minimum == 0 && x.maximum == 65535 && y.minimum == 0 && y.maximum == 65535,
        "absolute axes 0..65535");
  unsigned char rel[REL_MAX / 8 + 1] = {}, keys[KEY_MAX / 8 + 1] = {};
  ioctl(pointer, EVIOCGBIT(EV_REL, sizeof rel), rel);
  ioctl(pointer, EVIOCGBIT(EV_KEY, sizeof keys), keys);
  check(bit(rel, REL_WHEEL) && bit(rel, REL_HWHEEL) && bit(rel, REL_WHEEL_HI_RES) &&
            bit(rel, REL_HWHEEL_HI_RES) && bit(keys, BTN_LEFT) && bit(keys, BTN_RIGHT) &&
            bit(keys, BTN_MIDDLE),
        "pointer has three buttons and both wheels");
  std::memset(keys, 0, sizeof keys);
  ioctl(keyboard, EVIOCGBIT(EV_KEY, sizeof keys), keys);
  check(bit(keys, KEY_ESC) && bit(keys, KEY_A) && bit(keys, KEY_F20) && bit(keys, KEY_102ND) &&
            bit(keys, KEY_VOLUMEUP) && !bit(keys, BTN_LEFT),
        "keyboard has the keys of a full keyboard and no buttons");

  auto facility = std::make_unique<UinputFacility>(
      std::make_unique<Forward>(pointer_device), std::make_unique<Forward>(keyboard_device),
      nullptr, Sources{});
  facility->set_layout(Layout{0, 0, 1920, 1080});
  facility->move_pointer(0, 0);
  facility->move_pointer(1919, 1079);
  facility->move_pointer(960, 540);
  facility->set_layout(Layout{-1280, 0, 3200, 1024});
  facility->move_pointer(-1280, 1023);
  facility->move_pointer(9999, -9999);
  expect_events(pointer,
                {{EV_ABS, ABS_X, 17}, {EV_ABS, ABS_Y, 30}, SYN,
                 {EV_ABS, ABS_X, 65518}, {EV_ABS, ABS_Y, 65505}, SYN,
                 {EV_ABS, ABS_X, 32785}, {EV_ABS, ABS_Y, 32798}, SYN,
                 {EV_ABS, ABS_X, 10}, {EV_ABS, ABS_Y, 65504}, SYN,
                 {EV_ABS, ABS_X, 65525}, {EV_ABS, ABS_Y, 32}, SYN},
                "moves scaled to the layout, the last one clamped");

  facility->scroll(0, 2);
  facility->scroll(-1, -1);
  expect_events(pointer,
                {{EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL_HI_RES, 120}, SYN,
                 {EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL_HI_RES, 120}, SYN,
                 {EV_REL, REL_WHEEL, -1}, {EV_REL, REL_WHEEL_HI_RES, -120}, SYN,
                 {EV_REL, REL_HWHEEL, -1}, {EV_REL, REL_HWHEEL_HI_RES, -120}, SYN},
                "wheel steps up, down and left");
  facility.reset();

  // A figure, not a check: how fast clicks go through the kernel here.
  auto fast = std::make_unique<UinputFacility>(std::make_unique<Forward>(pointer_device),
                                               std::make_unique<Forward>(keyboard_device), nullptr,
                                               Sources{});
  // Each click read back before the next: evdev's queue is short and drops
  // what a reader leaves waiting too long.
  const auto start = Clock::now();
  const Events click{key(BTN_LEFT, 1), SYN, key(BTN_LEFT, 0), SYN};
  int arrived = 0;
  for (int i = 0; i < 1000; ++i) {
    fast->press_button(Button::left);
    fast->release_button(Button::left);
    if (read_events(pointer, click.size()) == click) ++arrived;
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  check(arrived == 1000, "1000 clicks all arrive");
  std::printf("info: 1000 clicks sent and read back in %.1f ms\n", ms);
  fast.reset();
  close(pointer);
  close(keyboard);
}

}  // namespace
}  // namespace tivorn::input::uinput

int main() {
  try {
    tivorn::input::uinput::run();
  } catch (const std::exception& e) {
    tivorn::input::uinput::check(false, std::string("failure: ") + e.what());
  }
  std::printf("UINPUT-GUEST: %s\n", tivorn::input::uinput::failures == 0 ? "PASS" : "FAIL");
  std::fflush(stdout);
  return tivorn::input::uinput::failures == 0 ? 0 : 1;
}
