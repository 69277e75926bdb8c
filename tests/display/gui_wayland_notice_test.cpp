// The start-up word about a Wayland session, on the real window with the
// null input facility: which variables call for it, how it looks, that it
// is said once, and that a hotkey failure at start-up is not covered by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gui/session_notice.h"
#include "settings.h"
#include "environment.h"
#include "gui_fixture.h"

namespace tivorn {
namespace {

using test::GuiTest;
using test::ScopedEnvironment;
using test::pump_until;

const std::string SHOWN_NOTICE = "WAYLAND: KLICKS NUR IN X11";

class WaylandNotice : public GuiTest {
 protected:
  void session(std::optional<std::string> type, std::optional<std::string> display) {
    env_.set("XDG_SESSION_TYPE", type);
    env_.set("WAYLAND_DISPLAY", display);
  }
  std::string status() {
    const std::string full = app_->status_label.cget("-text");
    EXPECT_EQ(app_->mini_status.cget("-text"), full) << "both views show one status";
    return full;
  }
  bool inverted() {
    return tk_.call({"ttk::style", "configure", "Status.TLabel", "-background"}) == "#000000";
  }
  std::size_t position_reads() const {
    std::size_t n = 0;
    for (const std::string& line : facility_->calls()) n += line.rfind("position", 0) == 0;
    return n;
  }
  // Runs the event loop until two more polls have run.
  void polls() {
    const std::size_t start = position_reads();
    ASSERT_TRUE(pump_until(tk_, [&] { return position_reads() >= start + 2; }));
  }

  ScopedEnvironment env_;
};

struct SessionCase {
  std::optional<std::string> type, display;
  bool notice;
};

class WaylandSessions : public WaylandNotice, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(WaylandSessions, EitherVariableBringsTheNoticeAndNeitherLeavesTheWindowReady) {
  const SessionCase& c = GetParam();
  session(c.type, c.display);
  open();
  polls();
  EXPECT_EQ(status(), c.notice ? SHOWN_NOTICE : "BEREIT");
  EXPECT_EQ(inverted(), c.notice);
}

INSTANTIATE_TEST_SUITE_P(Sessions, WaylandSessions,
                         ::testing::Values(SessionCase{"wayland", std::nullopt, true},
                                           SessionCase{std::nullopt, "wayland-0", true},
                                           SessionCase{"x11", "wayland-1", true},
                                           SessionCase{"x11", std::nullopt, false},
                                           SessionCase{std::nullopt, "", false}));

struct BackEndCase {
  input::BackEnd back_end;
  std::string notice;
  std::string card;  // how the card names it
};

class WaylandBackEnds : public WaylandNotice, public ::testing::WithParamInterface<BackEndCase> {};

// The notice goes with the next status; the card keeps naming the back end.
TEST_P(WaylandBackEnds, NoticeAndCardNameTheBackEndAndTheCardKeepsIt) {
  session("wayland", "wayland-0");
  facility_->set_back_end(GetParam().back_end);
  open();
  polls();
  EXPECT_EQ(status(), GetParam().notice);
  const auto titles = card_titles(pages().back());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "WAYLAND"), titles.end());
  const std::string named = app_->wayland_back_end.cget("-text");
  EXPECT_EQ(named.rfind("Eingabe: " + GetParam().card, 0), 0u) << named;
  app_->inbox.post({"finished", {3LL, std::string("Gestoppt")}});
  polls();
  EXPECT_EQ(status(), "GESTOPPT");
  EXPECT_EQ(app_->wayland_back_end.cget("-text"), named);
}

INSTANTIATE_TEST_SUITE_P(
    BackEnds, WaylandBackEnds,
    ::testing::Values(BackEndCase{input::BackEnd::wlroots, "WAYLAND: WLROOTS-EINGABE", "wlroots-Eingabe"},
                      BackEndCase{input::BackEnd::uinput, "WAYLAND: UINPUT-EINGABE", "uinput-Eingabe"},
                      BackEndCase{input::BackEnd::platform, SHOWN_NOTICE, "X11 über XWayland"}));

// The lines for the desktop it runs on, each command whole on a line of its
// own (the label does not wrap), and the button copies exactly them.
TEST_F(WaylandNotice, TheCardOffersTheDesktopsLinesAndCopiesThem) {
  session("wayland", "wayland-0");
  env_.set("XDG_CURRENT_DESKTOP", std::string("sway"));
  open();
  const std::string lines = app_->wayland_bindings.cget("-text");
  const tk::Widget card(tk_, tk_.call({"winfo", "parent", app_->wayland_bindings}));
  EXPECT_EQ(lines,
            "bindsym F6 exec tivorn --toggle\nbindsym F8 exec tivorn --panic\nbindsym F7 exec tivorn --capture\n"
            "bindsym F9 exec tivorn --record\nbindsym F10 exec tivorn --play");
  auto wraps = [](const tk::Widget& label) {
    const std::string length = label.cget("-wraplength");
    return !length.empty() && length != "0";
  };
  EXPECT_FALSE(wraps(app_->wayland_bindings));
  // Where the card wraps, no command is among its words.
  for (const tk::Widget& label : of_class(card, "TLabel")) {
    if (!wraps(label)) continue;
    EXPECT_EQ(label.cget("-text").find("--"), std::string::npos) << label.cget("-text");
  }
  tk::Widget copy;
  for (const tk::Widget& button : of_class(card, "TButton"))
    if (button.cget("-text") == "Kopieren") copy = button;
  ASSERT_TRUE(copy);
  tk_.call({"clipboard", "clear"});
  tk_.call({copy, "invoke"});
  EXPECT_EQ(tk_.call({"clipboard", "get"}), lines);
  EXPECT_EQ(status(), "TASTENKÜRZEL KOPIERT");
}

// The lines follow the hotkeys wherever they change: a new key, an emptied
// one, a loaded profile, the reset; the button copies the lines of the
// moment.
TEST_F(WaylandNotice, TheCardsLinesFollowTheHotkeys) {
  session("wayland", "wayland-0");
  env_.set("XDG_CURRENT_DESKTOP", std::string("Hyprland"));
  open();
  auto lines = [&] { return std::string(app_->wayland_bindings.cget("-text")); };
  const std::string defaults = lines();
  ASSERT_EQ(defaults.rfind("bind = , F6, exec, tivorn --toggle\n", 0), 0u) << defaults;
  // The key a capture takes arrives as the poll hands it over.
  auto press_for = [&](const std::string& field, const std::string& combo) {
    app_->hotkey_buttons.at(field).call("invoke");
    app_->inbox.post({"hotkey", {combo}});
    ASSERT_TRUE(pump_until(tk_, [&] { return !app_->_capturing; }));
  };

  press_for("toggle", "shift+ctrl+f6");
  EXPECT_EQ(lines(),
            "bind = CTRL SHIFT, F6, exec, tivorn --toggle\nbind = , F8, exec, tivorn --panic\n"
            "bind = , F7, exec, tivorn --capture\nbind = , F9, exec, tivorn --record\nbind = , F10, exec, tivorn --play");
  press_for("panic", "esc");
  EXPECT_EQ(lines().find("--panic"), std::string::npos) << lines();
  // F9 moves from recording to playing, and the recording's line goes.
  press_for("play", "f9");
  EXPECT_EQ(lines(),
            "bind = CTRL SHIFT, F6, exec, tivorn --toggle\nbind = , F7, exec, tivorn --capture\n"
            "bind = , F9, exec, tivorn --play");

  tk::Widget copy;
  for (const tk::Widget& button : of_class(tk::Widget(tk_, tk_.call({"winfo", "parent", app_->wayland_bindings})),
                                           "TButton"))
    if (button.cget("-text") == "Kopieren") copy = button;
  ASSERT_TRUE(copy);
  tk_.call({copy, "invoke"});
  EXPECT_EQ(tk_.call({"clipboard", "get"}), lines());

  AppConfig profile;
  profile.hotkeys = {"alt+a", "", "", "", "cmd+f12"};
  const auto file = home_ / "profil.json";
  save_config(profile, file);
  dialogs_.answer_file(file.string());
  app_->_profile_load();
  EXPECT_EQ(lines(), "bind = ALT, a, exec, tivorn --toggle\nbind = SUPER, F12, exec, tivorn --play");

  dialogs_.answer_yes_no(true);
  app_->_reset();
  EXPECT_EQ(lines(), defaults);
}

// Where uinput could not be had, the X11 fallback says why instead.
TEST_F(WaylandNotice, AFallbackSaysWhyClicksReachOnlyX11) {
  session("wayland", "wayland-0");
  input::detail::set_fallback_notice("Kein Zugriff auf /dev/uinput: nur X11-Programme");
  open();
  polls();
  input::detail::set_fallback_notice(std::nullopt);
  EXPECT_EQ(status(), "KEIN ZUGRIFF AUF /DEV/UINPUT: NUR X11-PROGRAMME");
  EXPECT_TRUE(inverted());
  EXPECT_EQ(app_->wayland_back_end.cget("-text"),
            "Eingabe: X11 über XWayland – Kein Zugriff auf /dev/uinput: nur X11-Programme.");
}

TEST_F(WaylandNotice, AnX11SessionHasNoWaylandCard) {
  session("x11", std::nullopt);
  open();
  const auto titles = card_titles(pages().back());
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "WAYLAND"), titles.end());
}

TEST_F(WaylandNotice, IsSaidOnceAndGivesWayToTheNextStatus) {
  session("wayland", "wayland-0");
  open();
  polls();
  ASSERT_EQ(status(), SHOWN_NOTICE);
  app_->inbox.post({"finished", {3LL, std::string("Gestoppt")}});
  polls();
  polls();
  EXPECT_EQ(status(), "GESTOPPT");
  EXPECT_FALSE(inverted());
}

TEST_F(WaylandNotice, AHotkeyFailureAtStartUpStaysVisible) {
  session("wayland", "wayland-0");
  facility_->set_listeners_fail("kein RECORD");
  open();
  polls();
  EXPECT_EQ(status(), "HOTKEYS GEHEN NICHT");
  EXPECT_TRUE(inverted());
}

TEST_F(WaylandNotice, FitsWhereTheLongestFinishReasonFits) {
  session("wayland", std::nullopt);
  open();
  test::settle(tk_);
  ASSERT_EQ(status(), SHOWN_NOTICE);
  const int notice_width = tk_.call_int({"winfo", "reqwidth", app_->status_label});
  app_->_set_status("Ecke oben links – gestoppt", true);
  test::settle(tk_);
  const int reason_width = tk_.call_int({"winfo", "reqwidth", app_->status_label});
  EXPECT_LE(notice_width, reason_width);
}

}  // namespace
}  // namespace tivorn
