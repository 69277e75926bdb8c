// What every input facility must do alike, whatever the system: one suite
// of tests (facility_contract.cpp) run against each facility through an
// observer of its own, which sees what arrived at the system's side and
// tells it in one common vocabulary.
//
// Each platform's test file implements FacilityObserver and instantiates
// the suite:
//
//   INSTANTIATE_TEST_SUITE_P(X11, FacilityContract,
//                            ::testing::Values(contract::Platform{"X11", make_x11_observer}),
//                            contract::platform_name);
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input/facility.h"

namespace tivorn::contract {

struct Screen {
  int left = 0, top = 0, width = 0, height = 0;
};

class FacilityObserver {
 public:
  virtual ~FacilityObserver() = default;

  // The facility under test.
  virtual input::Facility& facility() = 0;

  // Forgets what has arrived so far.
  virtual void clear() = 0;

  // Once everything sent so far has arrived: what arrived since clear(),
  // one line per event, in order:
  //   "press left 300 200", "release left 300 200": a button at a screen
  //       position, with " x2", " x3", ... where the system counts clicks and
  //       this press is not a single click;
  //   "wheel up 300 200", "wheel down 300 200": one vertical step, at the
  //       pointer; "wheel left", "wheel right": one horizontal step;
  //   "key_down f6", "key_up shift_r": a named key by its name in the
  //       named-key table (the left-hand modifiers by their bare names:
  //       "shift", "ctrl", "alt", "cmd"); "key_down A", "key_up q": any other
  //       key by the text it types under the modifiers and locks of that
  //       moment.
  // Anything the observer sees that is none of these gets a line of its own
  // that no test expects.
  virtual std::vector<std::string> arrived() = 0;

  // The name under which arrived() reports the key that the facility
  // presses for a table name: the name itself unless the system has no such
  // key and the table stands in another for it (on a Mac "scroll_lock"
  // presses F14).
  virtual std::string reported_name(const std::string& table_name) { return table_name; }

  // Waits (generously) until `done` holds for the lines since clear(),
  // without waiting for everything to arrive.
  virtual bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) = 0;

  // What the system holds down now: "button left", "key shift", "key A"
  // (keys named as in arrived(), under the modifiers held at the moment).
  virtual std::set<std::string> held() = 0;
  // Whether held() tells the keys held at any moment (and not only that
  // nothing is held once all is released).
  virtual bool sees_held_keys_at_once() const { return true; }

  // Whether a key pressed again while held arrives as a second press (an
  // X server takes no second press of a key that is down).
  virtual bool sees_repeated_presses() const { return true; }

  // Whether the facility holds Shift (and the like) around a character that
  // needs it, as a keyboard would; false for a facility that only records.
  virtual bool adds_modifiers_for_characters() const { return true; }

  // The screen that positions beyond its edge stop at; nothing for a
  // facility without one.
  virtual std::optional<Screen> screen() = 0;

  // A second facility of the same kind, observed like facility(), for the
  // tests that end a facility while it holds input; nothing where there is
  // no second one to observe.
  virtual std::unique_ptr<input::Facility> own_facility() { return nullptr; }

  // Why the facility has no desktop-wide listeners here; nothing when it has.
  virtual std::optional<std::string> without_listeners() const { return std::nullopt; }
  // Why its listeners cannot hear the input the facility itself sends (they
  // listen somewhere else than where that input goes); nothing when they can.
  virtual std::optional<std::string> listeners_miss_own_input() const { return std::nullopt; }
};

struct Platform {
  const char* name;
  // May skip the test (GTEST_SKIP) and give nothing, where the system to
  // observe is missing here.
  std::function<std::unique_ptr<FacilityObserver>()> make;
};

// For INSTANTIATE_TEST_SUITE_P: the platform's name as the suffix.
std::string platform_name(const ::testing::TestParamInfo<Platform>& info);
void PrintTo(const Platform& platform, std::ostream* out);

// "shift" for "shift_l" and the like: the observers' names of the left-hand
// modifiers, as the table's reverse lookups give them.
std::string common_key_name(const std::string& table_name);

class FacilityContract : public ::testing::TestWithParam<Platform> {
 protected:
  void SetUp() override;
  // Whatever a test did, nothing may stay held.
  void TearDown() override;

  input::Facility& facility() { return observer->facility(); }
  void click(input::Button button);
  void type(const input::Key& key);
  std::pair<int, int> position();
  // The lines that arrived, with one of the given prefixes.
  std::vector<std::string> arrived(std::initializer_list<const char*> prefixes);
  // The same once they are `expected` or the deadline passed: where events
  // reach the observer by different roads (Wine: keys and buttons), the
  // settle mark can overtake some of them.
  std::vector<std::string> arrived_as(std::initializer_list<const char*> prefixes,
                                      const std::vector<std::string>& expected);
  // The releases (buttons and keys) that arrived, once they are `expected`
  // or the deadline passed; in no particular order.
  std::multiset<std::string> releases_as(const std::multiset<std::string>& expected);

  std::unique_ptr<FacilityObserver> observer;
};

}  // namespace tivorn::contract
