// The facility contract on the uinput facility, through its seam for tests:
// both devices write their frames into one pipe, so that the order between
// pointer and keyboard stays, and the observer reads them back as the kernel
// would pass them on. (The same suite runs against the kernel's devices in
// the kernel rig, tests/uinput.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <stdexcept>

#include "uinput_observer.h"

namespace tivorn {
namespace {

using contract::FacilityContract;
using input::uinput::Event;

class PipeObserver : public uinput_test::UinputObserver {
 public:
  PipeObserver() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read_ = fds[0];
    write_ = fds[1];
    // Room for every frame of a test: the writer never waits for a reader.
    fcntl(write_, F_SETPIPE_SZ, 1 << 20);
    fcntl(read_, F_SETFL, O_NONBLOCK);
    start();
  }
  ~PipeObserver() override {
    stop();
    ::close(read_);
    ::close(write_);
  }

 protected:
  std::unique_ptr<input::uinput::EventSink> pointer_sink() override {
    return std::make_unique<input::uinput::FdSink>(write_);
  }
  std::unique_ptr<input::uinput::EventSink> keyboard_sink() override {
    return std::make_unique<input::uinput::FdSink>(write_);
  }
  std::vector<Event> take_new() override {
    unsigned char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(read_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes_.insert(bytes_.end(), buffer, buffer + n);
    }
    // Whole records only; a partial one waits for the rest.
    const std::size_t whole = bytes_.size() / sizeof(input_event) * sizeof(input_event);
    auto events = input::uinput::decode_events({bytes_.data(), whole});
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(whole));
    return events;
  }

 private:
  int read_ = -1, write_ = -1;
  std::vector<unsigned char> bytes_;
};

INSTANTIATE_TEST_SUITE_P(Uinput, FacilityContract,
                         ::testing::Values(contract::Platform{"Uinput",
                                                              [] { return std::make_unique<PipeObserver>(); }}),
                         contract::platform_name);

}  // namespace
}  // namespace tivorn
