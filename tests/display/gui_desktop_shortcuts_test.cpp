// The hotkeys bound through the desktop portal's GlobalShortcuts, on the
// real window with the null input facility, against a portal of the test's
// own on a private session bus: what is bound, what a press does, that a
// changed hotkey is bound anew and capture mode takes no press, where the
// desktop's answer shows, and that a portal that refuses or is missing
// leaves the window working.
#include <gtest/gtest.h>

#include <functional>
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
  // The desktop's answer on the Wayland card.
  std::string card_answer() { return app_->shortcuts_answer.cget("-text"); }
  bool answered(const std::string& start) { return card_answer().rfind(start, 0) == 0; }

  // What the portal was asked to bind last: id and proposed keys.
  static std::vector<std::pair<std::string, std::string>> asked(const FakePortal& portal) {
    std::vector<std::pair<std::string, std::string>> shortcuts;
    for (const auto& shortcut : portal.bound()) shortcuts.emplace_back(shortcut.id, shortcut.preferred_trigger);
    return shortcuts;
  }

  // Changes a hotkey as the SETUP tab does: "Ändern", then the keys.
  void assign(const std::string& field, const std::string& combo) {
    app_->_capture_hotkey(field);
    app_->inbox.post({"hotkey", {combo}});
    ASSERT_TRUE(pump_until(tk_, [&] { return !app_->_capturing; }));
  }

  PrivateBus bus_;
  test::ScopedEnvironment env_;
};

TEST_F(DesktopShortcutsTest, TheAssignedHotkeysAreBoundAndAPressRunsItsCommand) {
  FakePortal portal(bus_);
  ASSERT_TRUE(portal.ready());
  AppConfig config;
  config.hotkeys.toggle = "ctrl+f6";
  config.hotkeys.capture = "";
  config.hotkeys.record = "ctrl+shift+r";
  open(config);
  ASSERT_TRUE(pump_until(tk_, [&] { return answered("Desktop-Kürzel aktiv."); })) << card_answer();

  // Without keys, "Position merken" is not asked for.
  const std::vector<std::vector<std::string>> expected = {
      {"toggle", "Klicken starten oder stoppen", "CTRL+F6"},
      {"panic", "Not-Aus: alles stoppen", "F8"},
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

  // Ids the window does not know, a hotkey without keys, and presses of
  // another session, do nothing; the shortcut after them still arrives.
  portal.activate("quit");
  portal.activate("Toggle");
  portal.activate("capture");
  portal.activate("toggle", "/org/freedesktop/portal/desktop/session/other/x");
  portal.activate("record");
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->recorder != nullptr; }));
  EXPECT_FALSE(app_->engine->running());
  EXPECT_EQ(app_->pos_mode.get(), "cursor");  // "Position merken" would switch it
  portal.activate("record");
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->recorder == nullptr; }));

  // Closing the window ends the session.
  app_.reset();
  EXPECT_TRUE(test::wait_until([&] { return portal.session_closed(); }));
}

// While a hotkey's new keys are awaited, a press of a desktop shortcut is
// not taken as a command, and capture goes on waiting for keys.
TEST_F(DesktopShortcutsTest, CaptureModeTakesNoShortcutPress) {
  FakePortal portal(bus_);
  ASSERT_TRUE(portal.ready());
  portal.hold_answers(true);
  open();
  ASSERT_TRUE(test::wait_until([&] { return portal.bind_calls() == 1; }));
  app_->_capture_hotkey("toggle");
  portal.activate("toggle");
  portal.activate("record");
  // The answer comes after both presses, on the same way.
  portal.answer_held();
  ASSERT_TRUE(pump_until(tk_, [&] { return answered("Desktop-Kürzel aktiv."); })) << card_answer();
  EXPECT_FALSE(app_->engine->running());
  EXPECT_EQ(app_->recorder, nullptr);
  EXPECT_EQ(app_->_capturing, std::optional<std::string>("toggle"));
  EXPECT_EQ(app_->hotkey_labels.at("toggle").cget("-text"), "▶ TASTE …");
}

// A changed or emptied hotkey is asked for again at once, in a new session
// (the portal binds a session's shortcuts only once), and the old session
// ends, so its keys stop working.
TEST_F(DesktopShortcutsTest, AChangedOrEmptiedHotkeyIsBoundAnew) {
  FakePortal portal(bus_);
  ASSERT_TRUE(portal.ready());
  open();
  ASSERT_TRUE(pump_until(tk_, [&] { return answered("Desktop-Kürzel aktiv."); })) << card_answer();
  using Asked = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(asked(portal), (Asked{{"toggle", "F6"}, {"panic", "F8"}, {"capture", "F7"},
                                  {"record", "F9"}, {"play", "F10"}}));

  // F9 moves from record to toggle: both change.
  const std::string first = portal.session();
  assign("toggle", "f9");
  ASSERT_TRUE(test::wait_until([&] { return portal.bind_calls() == 2; }));
  EXPECT_EQ(asked(portal), (Asked{{"toggle", "F9"}, {"panic", "F8"}, {"capture", "F7"}, {"play", "F10"}}));
  EXPECT_TRUE(test::wait_until([&] { return portal.session_closed(first); }));
  EXPECT_NE(portal.session(), first);
  ASSERT_TRUE(pump_until(tk_, [&] { return answered("Desktop-Kürzel aktiv."); })) << card_answer();

  // Emptied with Escape: play is no longer asked for, and a desktop that
  // still reports it runs nothing.
  portal.hold_answers(true);
  assign("play", "esc");
  ASSERT_TRUE(test::wait_until([&] { return portal.bind_calls() == 3; }));
  EXPECT_EQ(asked(portal), (Asked{{"toggle", "F9"}, {"panic", "F8"}, {"capture", "F7"}}));
  app_->macro = Macro({MacroEvent{0.0, "press", 10, 10, "left", 0, 0},
                       MacroEvent{0.0, "release", 10, 10, "left", 0, 0}});
  portal.activate("play");
  portal.answer_held();
  ASSERT_TRUE(pump_until(tk_, [&] { return answered("Desktop-Kürzel aktiv."); })) << card_answer();
  EXPECT_FALSE(app_->player->playing());

  // Keys the same as before ask nothing.
  const unsigned binding = app_->_shortcuts_generation;
  assign("panic", "f8");
  EXPECT_EQ(app_->_shortcuts_generation, binding);
}

// The desktop's answer comes whenever the user answers its dialog. It shows
// on the Wayland card always, in the status line only when nothing runs and
// no notice shows there.
TEST_F(DesktopShortcutsTest, TheAnswerNeverTakesTheStatusFromWhatRunsOrANotice) {
  struct Case {
    const char* what;
    std::function<void(TivornApp&)> before;  // with the answer held back
    std::string status;                      // after the answer
  };
  const std::vector<Case> cases = {
      {"the start-up notice", [](TivornApp&) {}, ""},
      {"a recording", [](TivornApp& app) { app.toggle_record(); }, "NIMMT AUF"},
      {"a click run", [](TivornApp& app) { app.start_clicking(); }, "LÄUFT"},
      {"a finished run", [](TivornApp& app) { app._set_status("Gestoppt"); }, "DESKTOP-KÜRZEL AKTIV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePortal portal(bus_);
    ASSERT_TRUE(portal.ready());
    portal.hold_answers(true);
    app_.reset();
    open();
    const std::string notice = status();
    ASSERT_FALSE(notice.empty());  // the session's notice at start-up
    ASSERT_TRUE(test::wait_until([&] { return portal.bind_calls() == 1; }));
    c.before(*app_);
    const std::string before = status();
    portal.answer_held();
    ASSERT_TRUE(pump_until(tk_, [&] { return answered("Desktop-Kürzel aktiv."); })) << card_answer();
    EXPECT_EQ(status(), c.status.empty() ? notice : c.status) << "before the answer: " << before;
    app_->stop_all();
    EXPECT_TRUE(app_->engine->join());
  }
}

struct Refusal {
  std::uint32_t create_code, bind_code;
};

class Refusals : public DesktopShortcutsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, AreSaidAndTheWindowGoesOnWorking) {
  FakePortal portal(bus_, GetParam().create_code, GetParam().bind_code);
  ASSERT_TRUE(portal.ready());
  open();
  ASSERT_TRUE(pump_until(tk_, [&] { return answered("Desktop-Kürzel abgelehnt."); })) << card_answer();
  // A changed hotkey does not ask again.
  const unsigned binding = app_->_shortcuts_generation;
  assign("toggle", "f11");
  EXPECT_EQ(app_->_shortcuts_generation, binding);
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
  // The card says that there is nobody to ask, once the bus has said so.
  EXPECT_TRUE(pump_until(tk_, [&] { return answered("Der Desktop bietet keine Kürzel"); })) << card_answer();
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
