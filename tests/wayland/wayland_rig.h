// What every test under the headless sway shares: one sway per test
// program, started on first use, its environment exported, and a probe
// window filling the second output (HEADLESS-2, 640x480 at 800,0) with the
// keyboard focus.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "probe_process.h"
#include "sway_rig.h"

namespace tivorn::test {

// Where the probe's surface starts in layout coordinates.
inline constexpr int PROBE_LEFT = 800;
inline constexpr int PROBE_TOP = 0;

class WaylandRigTest : public ::testing::Test {
 protected:
  // Skips (or, with CI=true, fails) with one line where sway or XWayland is
  // missing; starts sway once.
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Starts the probe, waits until it is shown and gives it the focus.
  void SetUp() override;
  // Waits until the probe has the keyboard focus. The seat has a keyboard
  // only while a virtual keyboard exists, so only then can it get it.
  bool probe_has_focus();
  void TearDown() override;

  static SwayRig& rig() { return *rig_; }
  ProbeProcess& probe() { return *probe_; }

 private:
  static inline std::unique_ptr<SwayRig> rig_;
  static inline std::string skip_reason_;
  std::unique_ptr<ProbeProcess> probe_;
};

}  // namespace tivorn::test
