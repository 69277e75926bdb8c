// The facility contract inside the emulated kernel (kernel_rig.sh): the
// uinput facility's devices made on the real /dev/uinput and read back
// through their event nodes, with the kernel's record of what is held down
// as the witness. Prints "UINPUT-GUEST: PASS" or "UINPUT-GUEST: FAIL" last.
#include <gtest/gtest.h>

#include <linux/input.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "event_nodes.h"
#include "input/uinput/uinput_device.h"
#include "uinput_observer.h"

namespace tivorn {
namespace {

using contract::FacilityContract;
using input::uinput::Device;
using input::uinput::DeviceKind;
using input::uinput::Event;

// The two devices and their nodes, for the whole program: made once, as
// the desktop would see them made once.
struct Devices {
  Devices() {
    pointer_node = uinput_test::open_device(input::uinput::POINTER_DEVICE_NAME);
    keyboard_node = uinput_test::open_device(input::uinput::KEYBOARD_DEVICE_NAME);
    if (pointer_node < 0 || keyboard_node < 0) throw std::runtime_error("no event node for the devices");
    // One clock for both, so that their events can be put in one order.
    for (int fd : {pointer_node, keyboard_node}) {
      int clock = CLOCK_MONOTONIC;
      ioctl(fd, EVIOCSCLOCKID, &clock);
    }
  }
  Device pointer{DeviceKind::pointer};
  Device keyboard{DeviceKind::keyboard};
  int pointer_node = -1, keyboard_node = -1;
};

struct Stamped {
  timeval time;
  Event event;
};

bool earlier(const Stamped& a, const Stamped& b) {
  return a.time.tv_sec != b.time.tv_sec ? a.time.tv_sec < b.time.tv_sec : a.time.tv_usec < b.time.tv_usec;
}

// What waits in an event node (nothing waits: the kernel has it once the
// facility's write returned).
std::vector<Stamped> pending(int fd) {
  std::vector<Stamped> out;
  input_event records[64];
  for (;;) {
    const ssize_t n = read(fd, records, sizeof records);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i)
      out.push_back({records[i].time, Event{records[i].type, records[i].code, records[i].value}});
  }
  return out;
}

void add_held(int fd, std::set<std::uint16_t>& codes) {
  unsigned char bits[KEY_MAX / 8 + 1] = {};
  if (ioctl(fd, EVIOCGKEY(sizeof bits), bits) < 0) return;
  for (int code = 0; code <= KEY_MAX; ++code)
    if (bits[code / 8] & (1 << (code % 8))) codes.insert(static_cast<std::uint16_t>(code));
}

// What arrived in both event nodes. evdev keeps only a few dozen events
// for a reader and drops the rest (SYN_DROPPED) when the reader falls
// behind, as it would behind a test that clicks a hundred times in a row:
// so the nodes are read after every frame the facility writes.
class NodeReader {
 public:
  explicit NodeReader(Devices& devices) : devices_(devices) {}
  void read_pending() {
    std::lock_guard lock(mutex_);
    for (auto& s : pending(devices_.pointer_node)) pointer_.push_back(s);
    for (auto& s : pending(devices_.keyboard_node)) keyboard_.push_back(s);
  }
  // What arrived so far, by the kernel's time stamps in one order, and
  // forgotten here.
  std::vector<Event> take() {
    read_pending();
    std::lock_guard lock(mutex_);
    std::vector<Stamped> both;
    std::merge(pointer_.begin(), pointer_.end(), keyboard_.begin(), keyboard_.end(), std::back_inserter(both),
               earlier);
    pointer_.clear();
    keyboard_.clear();
    std::vector<Event> events;
    for (const auto& s : both) events.push_back(s.event);
    return events;
  }

 private:
  Devices& devices_;
  std::mutex mutex_;
  std::vector<Stamped> pointer_, keyboard_;
};

// Writes a frame to the device, then reads what it made arrive.
class ReadBack : public input::uinput::EventSink {
 public:
  ReadBack(input::uinput::EventSink& device, NodeReader& reader) : device_(device), reader_(reader) {}
  void write(std::span<const Event> frame) override {
    device_.write(frame);
    reader_.read_pending();
  }

 private:
  input::uinput::EventSink& device_;
  NodeReader& reader_;
};

class KernelObserver : public uinput_test::UinputObserver {
 public:
  explicit KernelObserver(Devices& devices) : devices_(devices), reader_(devices) {
    reader_.take();  // what earlier tests left
    start();
  }
  ~KernelObserver() override { stop(); }

 protected:
  std::unique_ptr<input::uinput::EventSink> pointer_sink() override {
    return std::make_unique<ReadBack>(devices_.pointer, reader_);
  }
  std::unique_ptr<input::uinput::EventSink> keyboard_sink() override {
    return std::make_unique<ReadBack>(devices_.keyboard, reader_);
  }
  std::vector<Event> take_new() override { return reader_.take(); }
  // Asked right after everything pending was read (EVIOCGKEY drops what
  // still waits in the node), while the test sends nothing.
  std::optional<std::set<std::uint16_t>> held_codes() override {
    std::set<std::uint16_t> codes;
    add_held(devices_.pointer_node, codes);
    add_held(devices_.keyboard_node, codes);
    return codes;
  }

 private:
  Devices& devices_;
  NodeReader reader_;
};

INSTANTIATE_TEST_SUITE_P(UinputKernel, FacilityContract,
                         ::testing::Values(contract::Platform{"UinputKernel",
                                                              [] {
                                                                static Devices devices;
                                                                return std::make_unique<KernelObserver>(devices);
                                                              }}),
                         contract::platform_name);

}  // namespace
}  // namespace tivorn

// googletest can stream its results to a network address
// (--gtest_stream_result_to). In a static program glibc's name resolver
// needs glibc's shared libraries at run time, which the guest lacks, and
// glibc warns of that at link time; the guest streams nowhere, so no name
// resolves here and the resolver stays out.
extern "C" int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo** result) {
  *result = nullptr;
  return EAI_FAIL;
}
extern "C" void freeaddrinfo(addrinfo*) {}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  std::printf("UINPUT-GUEST: %s\n", failed == 0 ? "PASS" : "FAIL");
  std::fflush(stdout);
  return failed;
}
