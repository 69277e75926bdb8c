// The five hotkeys bound through the desktop portal's GlobalShortcuts, on
// the real window with the null input facility, against a portal of the
// test's own on a private session bus: what is bound, what a press does,
// and that a portal that refuses or is missing leaves the window working.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "environment.h"
#include "fake_portal.h"
#include "gui_fixture.h"
#include "polling.h"
#include "shortcuts/desktop_shortcuts.h"

namespace tivorn {
namespace {

using test::FakePortal;
using test::PrivateBus;
using test::pump_until;

class DesktopShortcutsTest : public test::GuiTest {
 protected:
  void SetUp() override {
    if (!bus_.usable()) {
      if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
        FAIL() << "dbus-daemon is missing (package dbus-daemon)";
      GTEST_SKIP() << "dbus-daemon is missing (package dbus-daemon)";
    }
    env_.set("WAYLAND_DISPLAY", "wayland-test");
    env_.set("DBUS_SESSION_BUS_ADDRESS", bus_.address());
  }
  void TearDown() override {
    if (app_) {
      app_->engine->stop();
      app_->engine->join();
    }
  }

  std::string status() { return app_->status_label.cget("-text"); }

  PrivateBus bus_;
  test::ScopedEnvironment env_;
};

TEST_F(DesktopShortcutsTest, TheFiveHotkeysAreBoundAndAPressRunsItsCommand) {
  FakePortal portal(bus_);
  ASSERT_TRUE(portal.ready());
  AppConfig config;
  config.hotkeys.toggle = "ctrl+f6";
  config.hotkeys.capture = "";
  config.hotkeys.record = "ctrl+shift+r";
  open(config);
  ASSERT_TRUE(pump_until(tk_, [&] { return status() == "DESKTOP-KÜRZEL AKTIV"; })) << status();

  const std::vector<std::vector<std::string>> expected = {
      {"toggle", "Klicken starten oder stoppen", "CTRL+F6"},
      {"panic", "Not-Aus: alles stoppen", "F8"},
      {"capture", "Position merken", ""},
      {"record", "Aufnahme starten oder beenden", "CTRL+SHIFT+r"},
      {"play", "Makro abspielen oder stoppen", "F10"},
  };
  std::vector<std::vector<std::string>> bound;
  for (const auto& shortcut : portal.bound())
    bound.push_back({shortcut.id, shortcut.description, shortcut.preferred_trigger});
  EXPECT_EQ(bound, expected);

  // The start/stop shortcut starts a run and stops it again.
  portal.activate("toggle");
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->engine->running(); }));
  portal.activate("toggle");
  ASSERT_TRUE(pump_until(tk_, [&] { return !app_->engine->running(); }));
  portal.activate("toggle");
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->engine->running(); }));
  portal.activate("panic");
  ASSERT_TRUE(pump_until(tk_, [&] { return !app_->engine->running(); }));

  // Ids the window does not know, and presses of another session, do
  // nothing; the shortcut after them still arrives.
  portal.activate("quit");
  portal.activate("Toggle");
  portal.activate("toggle", "/org/freedesktop/portal/desktop/session/other/x");
  portal.activate("record");
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->recorder != nullptr; }));
  EXPECT_FALSE(app_->engine->running());
  portal.activate("record");
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->recorder == nullptr; }));

  // Closing the window ends the session.
  app_.reset();
  EXPECT_TRUE(test::wait_until([&] { return portal.session_closed(); }));
}

struct Refusal {
  std::uint32_t create_code, bind_code;
};

class Refusals : public DesktopShortcutsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, AreSaidAndTheWindowGoesOnWorking) {
  FakePortal portal(bus_, GetParam().create_code, GetParam().bind_code);
  ASSERT_TRUE(portal.ready());
  open();
  ASSERT_TRUE(pump_until(tk_, [&] { return status() == "DESKTOP-KÜRZEL ABGELEHNT"; })) << status();
  // Commands by other ways still work.
  app_->inbox.post({"command", {static_cast<long long>(Command::toggle)}});
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->engine->running(); }));
  app_->stop_all();
  EXPECT_TRUE(app_->engine->join());
}

// Cancelled by the user (1) or ended otherwise (2), at either step.
INSTANTIATE_TEST_SUITE_P(Codes, Refusals,
                         ::testing::Values(Refusal{0, 1}, Refusal{0, 2}, Refusal{1, 0},
                                           Refusal{2, 0}));

class MissingPortal : public DesktopShortcutsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MissingPortal, LeavesTheSessionNoticeAndTheWindowWorking) {
  // A bus without a portal, or no bus at all.
  if (!GetParam()) env_.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  open();
  const std::string notice = status();
  ASSERT_FALSE(notice.empty());
  // Several rounds of the event loop, long enough for a missing portal's
  // error to have come back.
  for (int i = 0; i < 3; ++i) {
    app_->inbox.post({"command", {static_cast<long long>(Command::toggle)}});
    ASSERT_TRUE(pump_until(tk_, [&] { return app_->engine->running(); }));
    app_->inbox.post({"command", {static_cast<long long>(Command::toggle)}});
    ASSERT_TRUE(pump_until(tk_, [&] { return !app_->engine->running(); }));
  }
  EXPECT_NE(status(), "DESKTOP-KÜRZEL ABGELEHNT");
  EXPECT_NE(status(), "DESKTOP-KÜRZEL AKTIV");
}

INSTANTIATE_TEST_SUITE_P(Buses, MissingPortal, ::testing::Bool());

TEST(ShortcutTrigger, CombosTakeTheFreedesktopForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"f6", "F6"},
      {"ctrl+shift+s", "CTRL+SHIFT+s"},
      {"alt+cmd+enter", "ALT+LOGO+Return"},
      {"ctrl+esc", "CTRL+Escape"},
      {"page_up", "Prior"},
      {"ctrl+1", "CTRL+1"},
      {"ctrl+,", "CTRL+comma"},
      {"ctrl++", "CTRL+plus"},
      {"", ""},
      {"ctrl+nokey", ""},
      {"hyper+a", ""},
  };
  for (const auto& [combo, trigger] : cases) EXPECT_EQ(shortcut_trigger(combo), trigger) << combo;
}

}  // namespace
}  // namespace tivorn
