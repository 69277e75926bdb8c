// The start-up word about missing input permissions in the window: shown
// active in both views, and kept beside a later hotkey failure.
#include <gtest/gtest.h>

#include "gui/permission_notice.h"
#include "gui_fixture.h"

namespace tivorn {
namespace {

class PermissionsWindow : public test::GuiTest {
 protected:
  std::string status() {
    const std::string full = app_->status_label.cget("-text");
    EXPECT_EQ(app_->mini_status.cget("-text"), full);
    return full;
  }
  void poll_message(AppMessage message) {
    app_->inbox.post(std::move(message));
    ASSERT_TRUE(test::pump_until(tk_, [&] { return app_->inbox.empty(); }));
  }
};

TEST_F(PermissionsWindow, MissingPermissionStaysNamedWhenTheHotkeysAreLost) {
  open();
  // On Linux nothing is missing: the window starts as usual.
  EXPECT_EQ(app_->_permission_notice, std::nullopt);
  EXPECT_EQ(status(), "BEREIT");

  int requests = 0;
  announce_missing_permissions(
      *app_, {[] { return platform::InputPermissions{true, false}; },
              [&](const platform::InputPermissions&) { ++requests; }});
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(status(), "EINGABEÜBERWACHUNG FEHLT");
  EXPECT_EQ(app_->_status_active, true);

  // The hotkey listener process ends (as it does on a Mac without Input
  // Monitoring): the status says both.
  poll_message({"hotkeys_lost", {}});
  EXPECT_EQ(status(), "HOTKEYS GEHEN NICHT · EINGABEÜBERWACHUNG FEHLT");
  EXPECT_EQ(app_->_status_active, true);
}

// The configuration's start-up notice comes after what the start-up has
// shown already, and neither hides the other.
TEST_F(PermissionsWindow, TheConfigurationsNoticeKeepsTheMissingPermissionInView) {
  open();
  EXPECT_EQ(with_start_up_status(*app_, "config.json unlesbar"), "config.json unlesbar");
  announce_missing_permissions(*app_, {[] { return platform::InputPermissions{false, true}; },
                                       [](const platform::InputPermissions&) {}});
  EXPECT_EQ(with_start_up_status(*app_, "config.json unlesbar"),
            *app_->_permission_notice + " · config.json unlesbar");
}

}  // namespace
}  // namespace tivorn
