// The facility contract on the wlroots facility, observed by the native
// probe window (wayland_probe) under the headless sway. For the contract the
// rig shows one output of 1280x1024 at 0,0, which the probe fills, so that
// layout, screen and surface coordinates are the same.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "facility_contract.h"
#include "input/wlroots/wlr_facility.h"
#include "input/x11/x11_keys.h"
#include "probe_process.h"
#include "sway_rig.h"

namespace tivorn {
namespace {

using contract::FacilityContract;
using test::ProbeProcess;
using test::SwayRig;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 1024;

// A key by its name in the named-key table (xkbcommon's keysyms are X's),
// else by the text it types.
std::string key_text(const std::string& keysym_name, const std::string& text) {
  const xkb_keysym_t keysym = xkb_keysym_from_name(keysym_name.c_str(), XKB_KEYSYM_NO_FLAGS);
  if (auto name = input::x11::name_for_keysym(keysym)) return contract::common_key_name(*name);
  if (text != "-") return text;
  return "keysym " + keysym_name;
}

const char* button_name(int code) {
  switch (code) {
    case 272: return "left";
    case 273: return "right";
    case 274: return "middle";
    default: return nullptr;
  }
}

// The probe's lines in the contract's words, from index `from` on, and what
// the probe window has seen held down since it started.
struct Seen {
  std::vector<std::string> lines;
  std::set<std::string> held;
};

Seen seen_in(const std::vector<std::string>& probe_lines, std::size_t from) {
  Seen seen;
  std::string x = "0", y = "0";
  for (std::size_t i = 0; i < probe_lines.size(); ++i) {
    std::istringstream words(probe_lines[i]);
    std::string kind;
    words >> kind;
    std::string line;
    if (kind == "enter" || kind == "motion") {
      double fx = 0, fy = 0;
      words >> fx >> fy;
      x = std::to_string(static_cast<int>(fx));
      y = std::to_string(static_cast<int>(fy));
      if (kind == "motion") line = "move " + x + " " + y;
    } else if (kind == "button") {
      int code = 0;
      std::string state;
      words >> code >> state;
      const char* name = button_name(code);
      const std::string button = name ? name : "button" + std::to_string(code);
      line = (state == "pressed" ? "press " : "release ") + button + " " + x + " " + y;
      if (state == "pressed") seen.held.insert("button " + button);
      else seen.held.erase("button " + button);
    } else if (kind == "axis") {
      // Steps grow downwards and to the right.
      std::string axis;
      int steps = 0;
      words >> axis >> steps;
      for (int n = 0; n < std::abs(steps); ++n) {
        if (i < from) continue;
        if (axis == "vertical") seen.lines.push_back((steps < 0 ? "wheel up " : "wheel down ") + x + " " + y);
        else seen.lines.push_back(steps > 0 ? "wheel right" : "wheel left");
      }
    } else if (kind == "key") {
      std::string state, keysym, text;
      words >> state >> keysym >> text;
      const std::string key = key_text(keysym, text);
      line = (state == "pressed" ? "key_down " : "key_up ") + key;
      if (state == "pressed") seen.held.insert("key " + key);
      else seen.held.erase("key " + key);
    } else if (kind != "ready" && kind != "leave" && kind != "focus" && kind != "synced") {
      line = probe_lines[i];
    }
    if (i >= from && !line.empty()) seen.lines.push_back(line);
  }
  return seen;
}

// One sway, one probe and one facility for the whole test program: the
// seat has a pointer only while a virtual pointer exists, and the first
// click after making one may be lost.
struct Rig {
  Rig() {
    rig.export_environment();
    if (!rig.swaymsg("output HEADLESS-1 disable") ||
        !rig.swaymsg("output HEADLESS-2 pos 0 0 resolution " + std::to_string(WIDTH) + "x" +
                     std::to_string(HEIGHT)))
      throw std::runtime_error("the outputs could not be set up");
    probe = std::make_unique<ProbeProcess>("tivorn-probe");
    const std::string ready = "ready " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT);
    if (!probe->wait_for_line(ready)) throw std::runtime_error("the probe did not fill the output");
    if (!rig.swaymsg("'[app_id=\"^tivorn-probe$\"] focus'")) throw std::runtime_error("no focus for the probe");
    facility = std::make_unique<input::wlr::WlrFacility>();
    // The seat has a keyboard only once a virtual keyboard exists.
    if (!probe->wait_for_line("focus")) throw std::runtime_error("the probe got no keyboard focus");
  }
  SwayRig rig;
  std::unique_ptr<ProbeProcess> probe;
  std::unique_ptr<input::wlr::WlrFacility> facility;
};

class WlrObserver : public contract::FacilityObserver {
 public:
  explicit WlrObserver(Rig& rig) : rig_(rig) {}

  input::Facility& facility() override { return *rig_.facility; }
  void clear() override { from_ = rig_.probe->size(); }

  std::vector<std::string> arrived() override {
    settle();
    return seen_in(rig_.probe->lines(), from_).lines;
  }

  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) override {
    return rig_.probe->wait_for([&](const auto& lines) { return done(seen_in(lines, from_).lines); });
  }

  std::set<std::string> held() override {
    settle();
    return seen_in(rig_.probe->lines(), 0).held;
  }

  // The facility types a capital on a key of its own keymap, without Shift.
  bool adds_modifiers_for_characters() const override { return false; }

  std::optional<contract::Screen> screen() override { return contract::Screen{0, 0, WIDTH, HEIGHT}; }

  std::unique_ptr<input::Facility> own_facility() override { return std::make_unique<input::wlr::WlrFacility>(); }

  std::optional<std::string> listeners_miss_own_input() const override {
    return "the listeners hear XWayland's X server, and the facility's input goes to a native window";
  }

 private:
  // Once the compositor has taken everything the facility sent (an empty
  // scroll is a round trip on the facility's connection), a sync through the
  // probe's connection comes back after every event that input made.
  void settle() {
    rig_.facility->scroll(0, 0);
    EXPECT_TRUE(rig_.probe->settle());
  }

  Rig& rig_;
  std::size_t from_ = 0;
};

// Skips (fails with CI=true) where sway or XWayland are missing.
std::unique_ptr<contract::FacilityObserver> make_wlr_observer() {
  static std::string missing = SwayRig::missing_programs();
  if (!missing.empty()) {
    const std::string reason = "skipped: headless sway rig (missing: " + missing + ")";
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) ADD_FAILURE() << reason;
    else [&] { GTEST_SKIP() << reason; }();
    return nullptr;
  }
  static Rig rig;
  return std::make_unique<WlrObserver>(rig);
}

INSTANTIATE_TEST_SUITE_P(Wlroots, FacilityContract,
                         ::testing::Values(contract::Platform{"Wlroots", make_wlr_observer}),
                         contract::platform_name);

}  // namespace
}  // namespace tivorn
