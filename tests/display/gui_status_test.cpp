// The status block, the button states and the click commands of the real
// window on the null input facility: every text the poll writes, the look
// of the status block as Tk's styles hold it, and a poll that survives a
// failing message.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "gui_fixture.h"
#include "key_names.h"
#include "polling.h"

namespace tivorn {
namespace {

using test::GuiTest;
using test::pump_until;

constexpr const char* STYLES[] = {"Status.TFrame", "Status.TLabel", "Stat.TLabel",
                                  "MiniStatus.TLabel"};

// Holds the engine worker inside its first button press, so that a test can
// set the shared fields of a run that is still running and see what the poll
// makes of them.
class PressGate {
 public:
  void install(input::NullFacility& facility) {
    facility.on_call([this](const std::string& line) {
      if (line.rfind("press", 0) != 0) return;
      std::unique_lock lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    });
  }
  bool wait_held() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return held_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
};

class StatusTest : public GuiTest {
 protected:
  ~StatusTest() override {
    // The worker must leave the gate (and its hook) before either goes.
    gate_.open();
    if (app_) {
      app_->engine->stop();
      app_->engine->join();
      app_->player->stop();
      app_->player->join();
    }
    facility_->on_call({});
    app_.reset();
  }

  // Runs the event loop until a whole poll ran after the caller's changes:
  // the poll that takes a message of a kind nobody handles. A poll runs to
  // its end within one event, so an empty inbox means that poll is over.
  void polls() {
    app_->inbox.post({"nichts", {}});
    ASSERT_TRUE(pump_until(tk_, [&] { return app_->inbox.empty(); }));
  }
  void post_and_poll(AppMessage message) {
    app_->inbox.post(std::move(message));
    polls();
    EXPECT_TRUE(app_->inbox.empty());
  }

  std::string text(const tk::Widget& widget) { return widget.cget("-text"); }
  std::string status() {
    EXPECT_EQ(text(app_->mini_status), text(app_->status_label)) << "both views show one status";
    return text(app_->status_label);
  }
  std::string count_text() {
    EXPECT_EQ(text(app_->mini_count), text(app_->stat_count));
    return text(app_->stat_count);
  }
  std::string style_option(const char* style, const char* option) {
    return tk_.call({"ttk::style", "configure", style, option});
  }
  // "inverted", "normal" or a description of a mixed look, from the
  // colours that Tk's styles hold.
  std::string look() {
    bool all_inverted = true, all_normal = true;
    std::string seen;
    for (const char* style : STYLES) {
      const std::string bg = style_option(style, "-background");
      const bool frame = std::string(style) == "Status.TFrame";
      const std::string fg = frame ? "" : style_option(style, "-foreground");
      all_inverted = all_inverted && bg == "#000000" && (frame || fg == "#ffffff");
      all_normal = all_normal && bg == "#ffffff" && (frame || fg == "#000000");
      seen += std::string(style) + " " + bg + "/" + fg + "; ";
    }
    return all_inverted ? "inverted" : all_normal ? "normal" : seen;
  }
  void paint_styles(const char* colour) {
    for (const char* style : STYLES)
      tk_.call({"ttk::style", "configure", style, "-background", colour, "-foreground", colour});
  }
  std::string look_of(bool inverted) { return inverted ? "inverted" : "normal"; }

  // Starts a run through START whose worker then waits in its first press.
  void start_held_run() {
    gate_.install(*facility_);
    app_->start_clicking();
    ASSERT_TRUE(app_->engine->running());
    ASSERT_TRUE(gate_.wait_held());
  }

  PressGate gate_;
};

// Counts the rings of Tk's bell and notes how many error boxes came first.
class BellCounter {
 public:
  BellCounter(tk::Interp& tk, const test::ScriptedDialogs& dialogs) : tcl_(tk) {
    const std::string command =
        tcl_.command([this, &dialogs](const tk::Args&) { boxes_before_.push_back(dialogs.errors().size()); });
    tk.call({"interp", "alias", "", "bell", "", command});
  }
  // For each ring: the number of error boxes shown before it.
  const std::vector<std::size_t>& rings() const { return boxes_before_; }

 private:
  std::vector<std::size_t> boxes_before_;
  tk::Callbacks tcl_;
};

TEST_F(StatusTest, FinishedMessageShowsReasonCountAndLook) {
  open();
  struct Case {
    long long count;
    std::string reason, shown;
    bool inverted, error_box;
    std::string count_text;
  };
  const Case cases[] = {
      {57, "Gestoppt", "GESTOPPT", false, false, "KLICKS 57"},
      {0, "Fertig", "FERTIG", false, false, "KLICKS 0"},
      {999, "Zeit um", "ZEIT UM", false, false, "KLICKS 999"},
      {1000, "Abgebrochen", "ABGEBROCHEN", false, false, "KLICKS 1.000"},
      {3, "Ecke oben links – gestoppt", "ECKE OBEN LINKS – GESTOPPT", true, false, "KLICKS 3"},
      {1234567, "Fehler: x", "FEHLER: X", true, true, "KLICKS 1.234.567"},
      {12, "Fehler: Straße weg", "FEHLER: STRASSE WEG", true, true, "KLICKS 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Start from the other look and from disabled buttons, so that both are
    // seen to be set by the message.
    app_->_set_status("vorher", !c.inverted);
    app_->start_btn.configure({"-state", "disabled"});
    app_->_countdown = 1.5;
    dialogs_.clear();

    post_and_poll({"finished", {c.count, c.reason}});
    EXPECT_EQ(status(), c.shown);
    EXPECT_EQ(look(), look_of(c.inverted));
    EXPECT_EQ(count_text(), c.count_text);
    EXPECT_EQ(app_->_countdown.load(), 0.0);
    EXPECT_EQ(app_->start_btn.cget("-state"), "normal");
    if (c.error_box) {
      ASSERT_EQ(dialogs_.calls().size(), 1u);
      EXPECT_EQ(dialogs_.calls()[0].kind, "error");
      EXPECT_EQ(dialogs_.calls()[0].title, "Tivorn");
      EXPECT_EQ(dialogs_.calls()[0].text, c.reason) << "the box shows the reason as posted";
    } else {
      EXPECT_TRUE(dialogs_.calls().empty());
    }
  }
}

TEST_F(StatusTest, FinishedRingsAfterTheBoxAndRestoresTheWindowOnlyWhenConfigured) {
  AppConfig config;
  config.beep = true;
  config.minimize_on_start = true;
  open(config);
  BellCounter bell(tk_, dialogs_);
  // Without a window manager an iconified window that is already mapped
  // keeps reporting "normal"; a withdrawn one shows deiconify just as well.
  tk_.call({"wm", "withdraw", "."});

  post_and_poll({"finished", {4LL, std::string("Fehler: weg")}});
  EXPECT_EQ(bell.rings(), (std::vector<std::size_t>{1})) << "one ring, after the error box";
  EXPECT_EQ(tk_.call({"wm", "state", "."}), "normal");

  app_->cfg.beep = false;
  app_->cfg.minimize_on_start = false;
  tk_.call({"wm", "withdraw", "."});
  post_and_poll({"finished", {4LL, std::string("Gestoppt")}});
  EXPECT_EQ(bell.rings().size(), 1u);
  EXPECT_EQ(tk_.call({"wm", "state", "."}), "withdrawn");
}

TEST_F(StatusTest, MacroMessagesShowProgressAndReason) {
  open();
  struct Case {
    AppMessage message;
    std::string shown;
    bool inverted;
  };
  const Case cases[] = {
      {{"macro_progress", {3LL, 0LL}}, "MAKRO 3", true},
      {{"macro_progress", {2LL, 5LL}}, "MAKRO 2 / 5", true},
      {{"macro_finished", {std::string("Fehler: x")}}, "FEHLER: X", true},
      {{"macro_finished", {std::string("Fertig")}}, "FERTIG", false},
      {{"macro_finished", {std::string("Gestoppt")}}, "GESTOPPT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    app_->_set_status("vorher", !c.inverted);
    post_and_poll(c.message);
    EXPECT_EQ(status(), c.shown);
    EXPECT_EQ(look(), look_of(c.inverted));
  }
  EXPECT_TRUE(dialogs_.calls().empty()) << "a macro's failure opens no box";
}

TEST_F(StatusTest, MessagesAreHandledInOrderWithinOnePoll) {
  open();
  app_->inbox.post({"macro_progress", {1LL, 2LL}});
  app_->inbox.post({"unbekannt", {}});
  app_->inbox.post({"finished", {8LL, std::string("Fertig")}});
  app_->inbox.post({"macro_progress", {2LL, 2LL}});
  polls();
  EXPECT_TRUE(app_->inbox.empty());
  EXPECT_EQ(status(), "MAKRO 2 / 2");
  EXPECT_EQ(count_text(), "KLICKS 8");
}

TEST_F(StatusTest, CountsAreGroupedByThreeWithPoints) {
  open();
  const std::pair<long long, std::string> cases[] = {
      {0, "KLICKS 0"},          {7, "KLICKS 7"},
      {999, "KLICKS 999"},      {1000, "KLICKS 1.000"},
      {100000, "KLICKS 100.000"}, {1234567, "KLICKS 1.234.567"},
      {9223372036854775807LL, "KLICKS 9.223.372.036.854.775.807"},
  };
  for (const auto& [count, shown] : cases) {
    app_->_count = count;
    polls();
    EXPECT_EQ(count_text(), shown);
  }
}

TEST_F(StatusTest, PointerPositionAndItsFailure) {
  open();
  facility_->script_positions({{12, -3}});
  ASSERT_TRUE(pump_until(tk_, [&] { return text(app_->stat_hint) == "X/Y 12, -3"; }));

  facility_->fail_on("position", 1, "kein Zeiger");
  ASSERT_TRUE(pump_until(tk_, [&] { return text(app_->stat_hint) == "X/Y –"; }));
  // The next poll reads the pointer again.
  ASSERT_TRUE(pump_until(tk_, [&] { return text(app_->stat_hint) == "X/Y 12, -3"; }));
}

TEST_F(StatusTest, SetStatusUpperCasesByUnicodeRules) {
  open();
  const std::pair<std::string, std::string> cases[] = {
      {"Läuft", "LÄUFT"},
      {"straße", "STRASSE"},
      {"ﬁx öl", "FIX ÖL"},  // the ligature expands to two letters
      {"Start in 2.5 s …", "START IN 2.5 S …"},
      {"", ""},
  };
  for (const auto& [given, shown] : cases) {
    app_->_set_status(given);
    EXPECT_EQ(status(), shown);
  }
}

TEST_F(StatusTest, StylesChangeOnlyWhenTheFlagChangesAndOnTheFirstCall) {
  open();
  ASSERT_FALSE(app_->_status_active.has_value()) << "no status was shown while building";
  // A colour nobody uses shows whether a call touched the styles.
  paint_styles("#123456");
  app_->_set_status("erst", false);
  EXPECT_EQ(look(), "normal") << "the first call sets the look even when it is normal";

  struct Step {
    bool active;
    bool restyled;
  };
  const Step steps[] = {{false, false}, {true, true}, {true, false}, {false, true}};
  for (const Step& step : steps) {
    paint_styles("#123456");
    app_->_set_status("schritt", step.active);
    EXPECT_EQ(status(), "SCHRITT");
    if (step.restyled) {
      EXPECT_EQ(look(), look_of(step.active));
    } else {
      EXPECT_EQ(style_option("Status.TLabel", "-background"), "#123456");
      EXPECT_EQ(style_option("Status.TFrame", "-background"), "#123456");
    }
  }
}

TEST_F(StatusTest, SyncStateTextsFollowTheHotkeys) {
  struct Case {
    Hotkeys keys;
    std::string start, stop, mini_start, mini_stop, rec, play, hint;
  };
  Hotkeys none{"", "", "", "", ""};
  Hotkeys custom{"ctrl+shift+s", "esc", "f7", "f9", "f10"};
  const Case cases[] = {
      {none, "START [—]", "STOPP [—]", "START —", "STOPP —", "● AUFNEHMEN [—]", "▶ ABSPIELEN [—]",
       "Oder: Maus hinhalten, — drücken."},
      {custom, "START [" + pretty_combo("ctrl+shift+s") + "]", "STOPP [" + pretty_combo("esc") + "]",
       "START " + pretty_combo("ctrl+shift+s"), "STOPP " + pretty_combo("esc"),
       "● AUFNEHMEN [" + pretty_combo("f9") + "]", "▶ ABSPIELEN [" + pretty_combo("f10") + "]",
       "Oder: Maus hinhalten, " + pretty_combo("f7") + " drücken."},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    app_->cfg.hotkeys = c.keys;
    app_->_sync_state();
    EXPECT_EQ(text(app_->start_btn), c.start);
    EXPECT_EQ(text(app_->stop_btn), c.stop);
    EXPECT_EQ(text(app_->mini_start), c.mini_start);
    EXPECT_EQ(text(app_->mini_stop), c.mini_stop);
    EXPECT_EQ(text(app_->rec_btn), c.rec);
    EXPECT_EQ(text(app_->play_btn), c.play);
    EXPECT_EQ(text(app_->capture_hint), c.hint);
  }
}

TEST_F(StatusTest, SyncStateFollowsActionAndMacro) {
  open();
  struct Case {
    std::string action, key_state, box_state;
  };
  const Case cases[] = {{"key", "normal", "disabled"}, {"mouse", "disabled", "readonly"}};
  for (const Case& c : cases) {
    app_->action.set(c.action);
    app_->_sync_state();
    EXPECT_EQ(app_->key_entry.cget("-state"), c.key_state) << c.action;
    EXPECT_EQ(app_->button_box.cget("-state"), c.box_state) << c.action;
  }

  EXPECT_EQ(text(app_->macro_info), "Noch leer");
  app_->macro = Macro({{0.96, "press", 1, 1}, {0.25, "release", 1, 1}, {1.25, "press", 1, 1}});
  app_->_sync_state();
  EXPECT_EQ(text(app_->macro_info), "2 Klicks, 2.5 s");
  app_->macro = Macro({{0.25, "move", 1, 1}});
  app_->_sync_state();
  EXPECT_EQ(text(app_->macro_info), "0 Klicks, 0.2 s") << "a tie goes to the even digit";
}

TEST_F(StatusTest, StartClickingRunsAndSetsButtons) {
  AppConfig config;
  config.beep = true;
  config.minimize_on_start = true;
  open(config);
  BellCounter bell(tk_, dialogs_);
  app_->_count = 77;
  app_->_started_at = 5;

  start_held_run();
  EXPECT_EQ(status(), "LÄUFT");
  EXPECT_EQ(look(), "inverted");
  EXPECT_EQ(app_->_count.load(), 0);
  EXPECT_EQ(app_->_started_at.load(), TivornApp::NOT_STARTED);
  EXPECT_EQ(bell.rings().size(), 1u);
  EXPECT_EQ(tk_.call({"wm", "state", "."}), "iconic");
  EXPECT_EQ(app_->start_btn.cget("-state"), "disabled");
  EXPECT_EQ(app_->mini_start.cget("-state"), "disabled");
  EXPECT_EQ(app_->stop_btn.cget("-state"), "normal");
  EXPECT_EQ(app_->mini_stop.cget("-state"), "normal");

  // A second START while the run goes on changes nothing.
  app_->_set_status("anders");
  app_->start_clicking();
  EXPECT_EQ(status(), "ANDERS");

  gate_.open();
  app_->stop_all();
  ASSERT_TRUE(pump_until(tk_, [&] { return status() == "GESTOPPT"; }));
  EXPECT_EQ(count_text(), "KLICKS 1") << "the press that was held completed";
  EXPECT_EQ(app_->start_btn.cget("-state"), "normal");
  EXPECT_EQ(app_->stop_btn.cget("-state"), "disabled");
  EXPECT_EQ(app_->mini_start.cget("-state"), "normal");
  EXPECT_EQ(app_->mini_stop.cget("-state"), "disabled");
  EXPECT_EQ(tk_.call({"wm", "state", "."}), "normal");
  EXPECT_EQ(bell.rings().size(), 2u);
}

TEST_F(StatusTest, RunningRefreshShowsCountdownTimeAndRate) {
  open();
  start_held_run();

  struct Countdown {
    double left;
    std::string shown;
  };
  const Countdown countdowns[] = {{2.46, "START IN 2.5 S …"},
                                  {0.04, "START IN 0.0 S …"},
                                  {0.25, "START IN 0.2 S …"},
                                  {0.75, "START IN 0.8 S …"},
                                  {61.0, "START IN 61.0 S …"}};
  for (const Countdown& c : countdowns) {
    app_->_set_status("vorher");
    app_->_countdown = c.left;
    polls();
    EXPECT_EQ(status(), c.shown);
    EXPECT_EQ(look(), "inverted");
  }
  app_->_countdown = 0.0;

  // No tick yet and no countdown: the poll leaves the status alone.
  app_->_set_status("Gemerkt");
  polls();
  EXPECT_EQ(status(), "GEMERKT");

  // The poll comes a little after the start time is set, so every time and
  // rate below keeps its text for at least another half second. A machine
  // so loaded that the poll came later still shows the status; the texts
  // are then checked no further, since they may rightly have moved on.
  struct Tick {
    double ago_s;
    long long count;
    std::string time, rate;  // rate "" = left as it was
  };
  const Tick ticks[] = {
      {3725.4, 1, "ZEIT 62:05", ""},
      {59.5, 1, "ZEIT 0:59", ""},
      {250.0, 2001, "ZEIT 4:10", "TEMPO 8.0/S"},
      {2000.0, 10001, "ZEIT 33:20", "TEMPO 5.0/S"},
      {600000.0, 2, "ZEIT 10000:00", "TEMPO 0.0/S"},
  };
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.time);
    app_->_set_status("Gemerkt");
    app_->stat_cps.configure({"-text", "TEMPO alt"});
    app_->_count = t.count;
    const auto set_at = std::chrono::steady_clock::now();
    const auto started = set_at - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(t.ago_s));
    app_->_started_at = started.time_since_epoch().count();
    polls();
    EXPECT_EQ(status(), "LÄUFT") << "a run that counts shows itself again";
    if (std::chrono::steady_clock::now() - set_at >= std::chrono::milliseconds(500)) continue;
    EXPECT_EQ(text(app_->stat_time), t.time);
    EXPECT_EQ(text(app_->stat_cps), t.rate.empty() ? "TEMPO alt" : t.rate);
  }

  // Within the first half second no rate is shown, whatever the count.
  const auto set_at = std::chrono::steady_clock::now();
  app_->stat_cps.configure({"-text", "TEMPO alt"});
  app_->_count = 50;
  app_->_started_at = set_at.time_since_epoch().count();
  polls();
  if (std::chrono::steady_clock::now() - set_at < std::chrono::milliseconds(450)) {
    EXPECT_EQ(text(app_->stat_cps), "TEMPO alt");
  }
}

TEST_F(StatusTest, ToggleStartsAndStopsTheRun) {
  open();
  app_->toggle_clicking();
  EXPECT_TRUE(app_->engine->running());
  EXPECT_EQ(status(), "LÄUFT");
  ASSERT_TRUE(facility_->wait_for_calls(2));
  app_->toggle_clicking();
  ASSERT_TRUE(pump_until(tk_, [&] { return status() == "GESTOPPT"; }));
  EXPECT_FALSE(app_->engine->running());
  EXPECT_EQ(look(), "normal");
  EXPECT_EQ(app_->start_btn.cget("-state"), "normal");
}

TEST_F(StatusTest, StartIsRefusedWhileAMacroRecordsOrPlays) {
  open();
  // A recording exists.
  app_->recorder = std::make_unique<MacroRecorder>(std::function<bool(int, int)>(), facility_);
  app_->_sync_state();
  EXPECT_EQ(text(app_->rec_btn), "■ STOPP [" + pretty_combo("f9") + "]");
  EXPECT_EQ(app_->start_btn.cget("-state"), "disabled");
  EXPECT_EQ(app_->stop_btn.cget("-state"), "normal");
  app_->start_clicking();
  EXPECT_FALSE(app_->engine->running());
  EXPECT_EQ(status(), "ERST MAKRO STOPPEN");
  EXPECT_EQ(look(), "inverted");
  app_->recorder.reset();

  // A playback runs: it waits a long time before its only event.
  app_->_set_status("Bereit");
  ASSERT_TRUE(app_->player->play(Macro({{1000.0, "press", 1, 1}, {0.0, "release", 1, 1}})));
  app_->_sync_state();
  EXPECT_EQ(text(app_->play_btn), "■ STOPP [" + pretty_combo("f10") + "]");
  EXPECT_EQ(app_->start_btn.cget("-state"), "disabled");
  app_->start_clicking();
  EXPECT_FALSE(app_->engine->running());
  EXPECT_EQ(status(), "ERST MAKRO STOPPEN");

  // STOPP ends the playback; its message brings the buttons back.
  app_->stop_all();
  ASSERT_TRUE(pump_until(tk_, [&] { return status() == "GESTOPPT"; }));
  EXPECT_EQ(text(app_->play_btn), "▶ ABSPIELEN [" + pretty_combo("f10") + "]");
  EXPECT_EQ(app_->start_btn.cget("-state"), "normal");
}

TEST_F(StatusTest, FormThatFailsToCollectStopsStartWithABox) {
  open();
  app_->_count = 42;
  app_->interval.set("schnell");
  app_->start_clicking();
  EXPECT_FALSE(app_->engine->running());
  ASSERT_EQ(dialogs_.errors().size(), 1u);
  EXPECT_EQ(dialogs_.calls()[0].title, "Tivorn");
  EXPECT_EQ(app_->_count.load(), 42) << "the count is left alone";
  EXPECT_EQ(app_->start_btn.cget("-state"), "normal");
}

// Error boxes that cannot open.
class BrokenDialogs : public test::ScriptedDialogs {
 public:
  void error(const std::string&, const std::string&) override {
    throw std::runtime_error("Box kaputt");
  }
};

TEST_F(StatusTest, AFailingMessageNeverStopsThePolling) {
  BrokenDialogs broken;
  app_ = std::make_unique<TivornApp>(tk_, AppConfig{}, nullptr, facility_, &broken);

  // The failure shows as the status, since there is no log.
  post_and_poll({"finished", {5LL, std::string("Fehler: x")}});
  EXPECT_EQ(status(), "FEHLER: BOX KAPUTT");
  EXPECT_EQ(look(), "inverted");
  EXPECT_EQ(count_text(), "KLICKS 5");

  // The messages behind a failing one are still handled in the same poll.
  app_->inbox.post({"finished", {6LL, std::string("Fehler: y")}});
  app_->inbox.post({"macro_progress", {2LL, 5LL}});
  polls();
  EXPECT_TRUE(app_->inbox.empty());
  EXPECT_EQ(status(), "MAKRO 2 / 5");
  EXPECT_EQ(count_text(), "KLICKS 6");

  // And the polls go on.
  post_and_poll({"macro_finished", {std::string("Fertig")}});
  EXPECT_EQ(status(), "FERTIG");
  app_.reset();
}


// The scheduler's state of a thread of this process ('R' running, 'S'
// sleeping, …), from /proc.
char thread_state(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '?';
}

// A null facility that reports pointer motion the way the X11 one does: the
// test says when the pointer moved, and the report arrives on a thread of
// its own.
class MotionFacility : public input::NullFacility {
 public:
  std::unique_ptr<input::Listener> pointer_motion_listener(std::function<void()> moved) override {
    std::lock_guard lock(mutex_);
    moved_ = std::move(moved);
    return std::make_unique<Watch>();
  }
  // Moves the pointer to (x, y) and reports the move from another thread.
  void move(int x, int y) {
    script_positions({{x, y}});
    std::function<void()> moved;
    {
      std::lock_guard lock(mutex_);
      moved = moved_;
    }
    ASSERT_TRUE(moved) << "nobody watches the pointer";
    std::thread([moved] { moved(); }).join();
  }

 private:
  struct Watch : input::Listener {
    void start() override {}
    void run() override {}
    void stop() override {}
  };
  std::mutex mutex_;
  std::function<void()> moved_;
};

// Counts the Tk commands run on some widgets while it lives.
class CommandCounter {
 public:
  CommandCounter(tk::Interp& tk, const std::vector<tk::Widget>& widgets) : tk_(tk), tcl_(tk) {
    command_ = tcl_.command([this](const tk::Args& words) {
      if (!words.empty()) seen_.push_back(words.front());
    });
    for (const tk::Widget& w : widgets) {
      tk.call({"trace", "add", "execution", w, "enter", command_});
      paths_.push_back(w.path());
    }
  }
  ~CommandCounter() {
    for (const std::string& path : paths_)
      tk_.call({"trace", "remove", "execution", path, "enter", command_});
  }
  // Every command line seen, e.g. ".w12 configure -text {KLICKS 0}".
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  tk::Interp& tk_;
  tk::Callbacks tcl_;
  std::string command_;
  std::vector<std::string> paths_;
  std::vector<std::string> seen_;
};

class QuietWindowTest : public StatusTest {
 protected:
  QuietWindowTest() { facility_ = motion_; }

  std::size_t position_reads() const {
    std::size_t n = 0;
    for (const std::string& line : facility_->calls()) n += line.rfind("position", 0) == 0;
    return n;
  }
  // Opens the window and waits until it is on screen and has come to rest:
  // the pointer shown once, no poll pending.
  void open_shown() {
    open();
    ASSERT_TRUE(pump_until(tk_, [&] {
      test::settle(tk_);
      return app_->_pointer_shown() && position_reads() > 0 && app_->_poll_timer.empty();
    })) << "the polls go on while nothing happens";
  }
  // Handles events for a while; long enough for several polls, were any
  // still scheduled.
  void idle_for(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    pump_until(tk_, [&] { return std::chrono::steady_clock::now() >= end; }, span * 2);
  }

  std::shared_ptr<MotionFacility> motion_ = std::make_shared<MotionFacility>();
};

TEST_F(QuietWindowTest, ARestingWindowSchedulesNothingAndRedrawsNothing) {
  open_shown();
  const std::size_t reads = position_reads();
  CommandCounter counter(tk_, {app_->stat_count, app_->mini_count, app_->stat_hint,
                               app_->status_label, app_->mini_status});
  idle_for(std::chrono::milliseconds(10 * POLL_MS));
  EXPECT_TRUE(app_->_poll_timer.empty());
  EXPECT_EQ(position_reads(), reads) << "the resting pointer was asked for";

  // Polls for messages that change nothing shown set no label again.
  for (int i = 0; i < 3; ++i) polls();
  EXPECT_FALSE(counter.seen().empty()) << "the polls compare the texts through these commands";
  for (const std::string& line : counter.seen())
    EXPECT_EQ(line.find(" configure"), std::string::npos) << line;
  EXPECT_TRUE(app_->_poll_timer.empty());
}

TEST_F(QuietWindowTest, APointerMoveShowsAndThePollsStopWhenItRests) {
  open_shown();
  ASSERT_NO_FATAL_FAILURE(motion_->move(31, 47));
  ASSERT_TRUE(pump_until(tk_, [&] { return text(app_->stat_hint) == "X/Y 31, 47"; }));
  // Moves one after the other are followed by the polls.
  ASSERT_NO_FATAL_FAILURE(motion_->move(32, 48));
  ASSERT_TRUE(pump_until(tk_, [&] { return text(app_->stat_hint) == "X/Y 32, 48"; }));
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->_poll_timer.empty(); }))
      << "the polls go on after the pointer came to rest";

  // And the next move after the rest wakes the window again.
  ASSERT_NO_FATAL_FAILURE(motion_->move(-5, 900));
  ASSERT_TRUE(pump_until(tk_, [&] { return text(app_->stat_hint) == "X/Y -5, 900"; }));
}

// XWayland reports no motion when the pointer leaves the last X window for a
// native one: the look before resting finds the position unknown.
TEST_F(QuietWindowTest, APositionLostRightAfterTheLastMoveShowsAsUnknown) {
  open_shown();
  ASSERT_NO_FATAL_FAILURE(motion_->move(31, 47));
  ASSERT_TRUE(pump_until(tk_, [&] { return text(app_->stat_hint) == "X/Y 31, 47"; }));
  motion_->script_positions({input::NullFacility::UNKNOWN});
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->_poll_timer.empty(); }));
  EXPECT_EQ(text(app_->stat_hint), "X/Y –");
}

TEST_F(QuietWindowTest, AHiddenDisplayDoesNotAskForThePointerAndCatchesUpWhenShown) {
  open_shown();
  // How the display leaves the screen, and comes back.
  const std::string hides[] = {"withdrawn window", "compact view"};
  auto show = [&](const std::string& how, bool shown) {
    if (how == "withdrawn window") {
      tk_.call({"wm", shown ? "deiconify" : "withdraw", "."});
    } else if (shown) {
      resize(720, 700);
    } else {
      resize(400, 300);
    }
  };
  int x = 100;
  for (const std::string& how : hides) {
    SCOPED_TRACE(how);
    ASSERT_NO_FATAL_FAILURE(show(how, false));
    ASSERT_TRUE(pump_until(tk_, [&] { return !app_->_pointer_shown(); }));
    polls();
    const std::size_t reads = position_reads();
    ASSERT_NO_FATAL_FAILURE(motion_->move(++x, 7));
    polls();
    idle_for(std::chrono::milliseconds(3 * POLL_MS));
    EXPECT_EQ(position_reads(), reads);
    EXPECT_TRUE(app_->_poll_timer.empty());

    // Shown again, the display catches up without a further move.
    ASSERT_NO_FATAL_FAILURE(show(how, true));
    const std::string expected = "X/Y " + std::to_string(x) + ", 7";
    ASSERT_TRUE(pump_until(tk_, [&] { return text(app_->stat_hint) == expected; }));
  }
}

TEST_F(QuietWindowTest, AMessageFromAnotherThreadWakesTheBlockedEventLoop) {
  open_shown();
  tk_.call({"wm", "withdraw", "."});
  ASSERT_TRUE(pump_until(tk_, [&] { return !app_->_pointer_shown() && app_->_poll_timer.empty(); }));
  motion_->script_positions({{210, 320}});

  // The capture hotkey writes the fixed point's fields. The event loop
  // waits for that write with nothing else scheduled but a far deadline:
  // only the wake-up that the post sends can end the wait in time.
  tk::Callbacks tcl(tk_);
  constexpr auto DEADLINE = std::chrono::seconds(20);
  const auto waiting_since = std::chrono::steady_clock::now();
  const std::string deadline = tcl.after(static_cast<int>(DEADLINE / std::chrono::milliseconds(1)),
                                         [&] { app_->fx.set("abgelaufen"); });
  std::thread poster([&] {
    // Posted once the UI thread sleeps in the event loop, so that the post
    // has to wake it rather than being found on its way in.
    test::wait_until([] { return thread_state(getpid()) == 'S'; });
    app_->inbox.post({"hotkey", {std::string("f7")}});
  });
  tk_.call({"vwait", app_->fx.name()});
  // The message must not wait in the queue until the deadline's timer
  // wakes the loop.
  EXPECT_LT(std::chrono::steady_clock::now() - waiting_since, DEADLINE)
      << "the message was handled only when the deadline woke the loop";
  poster.join();
  tcl.cancel_after(deadline);
  EXPECT_EQ(app_->fx.get(), "210");
  EXPECT_EQ(app_->fy.get(), "320");
}

TEST_F(QuietWindowTest, ARunKeepsTheCountersGoingEvenWhenHidden) {
  open_shown();
  tk_.call({"wm", "withdraw", "."});
  ASSERT_TRUE(pump_until(tk_, [&] { return !app_->_pointer_shown(); }));
  app_->start_clicking();
  ASSERT_TRUE(app_->engine->running());
  ASSERT_TRUE(pump_until(tk_, [&] { return count_text() != "KLICKS 0"; }))
      << "the count stood still during the run";
  // A later count too: the refresh goes on without any message.
  const std::string first = count_text();
  ASSERT_TRUE(pump_until(tk_, [&] { return count_text() != first; }));
  app_->stop_all();
  ASSERT_TRUE(pump_until(tk_, [&] { return status() == "GESTOPPT"; }));
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->_poll_timer.empty(); }))
      << "the polls go on after the run";
}

}  // namespace
}  // namespace tivorn
