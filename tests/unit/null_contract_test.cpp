// The facility contract on the null facility: its record of calls is what
// arrived. The observer closes the loop that a system would: the pointer is
// where the last move put it, and keys pressed reach the started keyboard
// listeners, and so do clicks, wheel steps and moves. The null facility has
// no screen, types a capital without Shift and records only its own calls
// (a second one would go unseen); those parts of the contract do not apply
// to it.
#include <gtest/gtest.h>

#include <sstream>

#include "facility_contract.h"
#include "input/null/null.h"
#include "unicode.h"

namespace tivorn {
namespace {

using contract::FacilityContract;

class NullObserver : public contract::FacilityObserver {
 public:
  NullObserver() {
    facility_.on_call([this](const std::string& line) { loop_back(line); });
  }

  input::Facility& facility() override { return facility_; }

  void clear() override {
    std::lock_guard lock(mutex_);
    from_ = facility_.calls().size();
  }

  std::vector<std::string> arrived() override {
    const auto calls = facility_.calls();
    std::size_t from;
    {
      std::lock_guard lock(mutex_);
      from = std::min(from_, calls.size());
    }
    std::vector<std::string> lines;
    std::pair<int, int> at{500, 500};
    for (std::size_t i = 0; i < calls.size(); ++i) {
      std::istringstream words(calls[i]);
      std::string verb, what;
      words >> verb;
      std::getline(words >> std::ws, what);
      const std::string where = " " + std::to_string(at.first) + " " + std::to_string(at.second);
      if (verb == "move") {
        std::istringstream xy(what);
        xy >> at.first >> at.second;
        if (i >= from) lines.push_back("move " + what);
      } else if (i < from) {
        continue;
      } else if (verb == "press" || verb == "release") {
        lines.push_back(verb + " " + what + where);
      } else if (verb == "scroll") {
        std::istringstream d(what);
        int dx = 0, dy = 0;
        d >> dx >> dy;
        for (int n = 0; n < std::abs(dy); ++n) lines.push_back((dy > 0 ? "wheel up" : "wheel down") + where);
        for (int n = 0; n < std::abs(dx); ++n) lines.push_back(dx > 0 ? "wheel right" : "wheel left");
      } else if (verb == "key_down" || verb == "key_up") {
        lines.push_back(verb + " " + contract::common_key_name(what));
      } else if (verb != "position") {
        lines.push_back(calls[i]);
      }
    }
    return lines;
  }

  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) override {
    return done(arrived());  // calls are recorded as they are made
  }

  // What was pressed and not released since, by the record (a second press
  // of a held key is a repeat).
  std::set<std::string> held() override {
    std::set<std::string> held;
    for (const auto& call : facility_.calls()) {
      std::istringstream words(call);
      std::string verb, what;
      words >> verb;
      std::getline(words >> std::ws, what);
      if (verb == "press") held.insert("button " + what);
      if (verb == "release") held.erase("button " + what);
      if (verb == "key_down") held.insert("key " + contract::common_key_name(what));
      if (verb == "key_up") held.erase("key " + contract::common_key_name(what));
    }
    return held;
  }

  bool adds_modifiers_for_characters() const override { return false; }
  std::optional<contract::Screen> screen() override { return std::nullopt; }

 private:
  // On the calling thread, right after the facility recorded the call.
  void loop_back(const std::string& line) {
    std::istringstream words(line);
    std::string verb, what;
    words >> verb;
    std::getline(words >> std::ws, what);
    if (verb == "move") {
      std::istringstream xy(what);
      xy >> at_.first >> at_.second;
      facility_.script_positions({at_});
      facility_.send_move(at_.first, at_.second);
    } else if (verb == "press" || verb == "release") {
      facility_.send_click(at_.first, at_.second, what, verb == "press");
    } else if (verb == "scroll") {
      std::istringstream d(what);
      int dx = 0, dy = 0;
      d >> dx >> dy;
      // One event per step, as a wheel reports them.
      for (int n = 0; n < std::abs(dy); ++n) facility_.send_scroll(at_.first, at_.second, 0, dy > 0 ? 1 : -1);
      for (int n = 0; n < std::abs(dx); ++n) facility_.send_scroll(at_.first, at_.second, dx > 0 ? 1 : -1, 0);
    } else if (verb == "key_down" || verb == "key_up") {
      KeyEvent key;
      if (facility_.has_named_key(what))
        key.name = what;
      else
        key.char_ = what;
      if (verb == "key_down")
        facility_.send_key_press(key);
      else
        facility_.send_key_release(key);
    }
  }

  input::NullFacility facility_;
  std::pair<double, double> at_{500, 500};  // where the last move put the pointer
  std::mutex mutex_;
  std::size_t from_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Null, FacilityContract,
                         ::testing::Values(contract::Platform{"Null",
                                                              [] { return std::make_unique<NullObserver>(); }}),
                         contract::platform_name);

}  // namespace
}  // namespace tivorn
