// The facility contract's observer for the uinput facility: the frames its
// two devices wrote, read back and told in the contract's words. Where they
// are read from is the instantiation's: a pipe on any machine
// (tests/unit/uinput_contract_test.cpp), the kernel's event nodes in the
// emulated kernel (guest_contract_test.cpp). A layout of the test's own
// stands in for the keymap.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "facility_contract.h"
#include "input/uinput/uinput_events.h"
#include "input/uinput/uinput_facility.h"
#include "input/uinput/uinput_typing.h"

namespace tivorn::uinput_test {

// The screen the facility's layout is set to.
inline constexpr int WIDTH = 1280;
inline constexpr int HEIGHT = 1024;

// A US keyboard, with the characters beyond it on keys of their own under
// Alt Gr: the characters that the contract types.
class TestLayout : public input::uinput::CharacterKeys {
 public:
  std::optional<input::uinput::Stroke> find(char32_t c) override;
};

// What the events do, replayed from the first: the lines from the
// `from`-th on, what is held at the end (keys and buttons by their codes)
// and where the pointer is.
struct Replay {
  std::vector<std::string> lines;
  std::set<std::uint16_t> down;
  int x = WIDTH / 2, y = HEIGHT / 2;
};
Replay replay(const std::vector<input::uinput::Event>& events, std::size_t from);

class UinputObserver : public contract::FacilityObserver {
 public:
  ~UinputObserver() override;

  input::Facility& facility() override { return *facility_; }
  void clear() override;
  // The events are there once the facility's call returns.
  std::vector<std::string> arrived() override;
  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) override;
  std::set<std::string> held() override;
  std::string reported_name(const std::string& table_name) override;
  std::optional<contract::Screen> screen() override { return contract::Screen{0, 0, WIDTH, HEIGHT}; }
  std::unique_ptr<input::Facility> own_facility() override { return make_facility(); }
  std::optional<std::string> without_listeners() const override {
    return "uinput only writes; its listeners come from XWayland's X server, and there is none here";
  }

 protected:
  // Makes the facility: for the constructor of a derived class, once its
  // sinks are ready.
  void start();
  // Ends the facility (which lets go of what it holds): for the destructor
  // of a derived class, while its sinks still work.
  void stop();

  virtual std::unique_ptr<input::uinput::EventSink> pointer_sink() = 0;
  virtual std::unique_ptr<input::uinput::EventSink> keyboard_sink() = 0;
  // The events that arrived since the last call, in order.
  virtual std::vector<input::uinput::Event> take_new() = 0;
  // The codes of the keys and buttons held now, where a witness other than
  // the events themselves knows them; nothing where not.
  virtual std::optional<std::set<std::uint16_t>> held_codes() { return std::nullopt; }

 private:
  std::unique_ptr<input::uinput::UinputFacility> make_facility();
  const std::vector<input::uinput::Event>& events();

  std::vector<input::uinput::Event> events_;
  std::size_t from_ = 0;
  std::unique_ptr<input::uinput::UinputFacility> facility_;
};

}  // namespace tivorn::uinput_test
