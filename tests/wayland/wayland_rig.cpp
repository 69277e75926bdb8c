#include "wayland_rig.h"

#include <cstdlib>
#include <cstring>

namespace tivorn::test {

void WaylandRigTest::SetUpTestSuite() {
  const std::string missing = SwayRig::missing_programs();
  if (!missing.empty()) {
    skip_reason_ = "skipped: headless sway rig (missing: " + missing +
                   "; apt-get install sway xwayland)";
    return;
  }
  if (!rig_) {
    rig_ = std::make_unique<SwayRig>();
    rig_->export_environment();
  }
}

void WaylandRigTest::TearDownTestSuite() {}

void WaylandRigTest::SetUp() {
  if (!skip_reason_.empty()) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) FAIL() << skip_reason_;
    GTEST_SKIP() << skip_reason_;
  }
  ASSERT_TRUE(rig_) << "sway did not start";
  probe_ = std::make_unique<ProbeProcess>("tivorn-probe");
  ASSERT_TRUE(probe_->wait_for([](const auto& lines) {
    for (const auto& line : lines)
      if (line == "ready 640 480") return true;
    return false;
  })) << "the probe window did not fill the second output";
  ASSERT_TRUE(rig_->swaymsg("'[app_id=\"^tivorn-probe$\"] focus'"));
}

bool WaylandRigTest::probe_has_focus() {
  return probe_->wait_for_line("focus");
}

void WaylandRigTest::TearDown() { probe_.reset(); }

}  // namespace tivorn::test
