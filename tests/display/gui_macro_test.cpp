// The MAKRO tab's commands on the real window with the null input facility:
// mutual exclusion with click runs, the recording's filter of clicks on our
// own windows, playback, and the macro file through scripted dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "number_text.h"
#include "xprobe.h"

namespace tivorn {
namespace {

using test::pump_until;
using test::settle;

}  // namespace

// Readable failures for lists of events.
void PrintTo(const MacroEvent& e, std::ostream* out) {
  *out << e.kind << " " << e.button << " (" << e.x << ", " << e.y << ") d=" << e.dx << "," << e.dy;
}

namespace {

MacroEvent event(const std::string& kind, int x, int y, double delay = 0.0) {
  MacroEvent e;
  e.delay = delay;
  e.kind = kind;
  e.x = x;
  e.y = y;
  return e;
}

// One click at (10, 20) and one at (30, 40).
Macro two_clicks() {
  return Macro({event("press", 10, 20), event("release", 10, 20, 0.01), event("press", 30, 40, 0.02),
                event("release", 30, 40, 0.01)});
}

// A playback that lasts until it is stopped: its first wait is a minute.
Macro slow_macro() { return Macro({event("press", 1, 1, 60.0), event("release", 1, 1)}); }

class MacroTest : public test::GuiTest {
 protected:
  void SetUp() override {
    open();
    ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call_bool({"winfo", "ismapped", "."}); }));
    settle(tk_);
  }
  ~MacroTest() override {
    if (app_) {
      app_->engine->stop();
      app_->engine->join();
      app_->player->stop();
      app_->player->join();
      if (app_->recorder) app_->toggle_record();
    }
  }

  std::string status() { return app_->status_label.cget("-text"); }
  bool status_active() { return app_->_status_active.value_or(false); }
  std::string info() { return app_->macro_info.cget("-text"); }
  void click(int x, int y) {
    facility_->send_click(x, y, std::string("left"), true);
    facility_->send_click(x, y, std::string("left"), false);
  }
  // Waits until the poll has shown the end of a playback.
  void wait_play_end(const std::string& shown) {
    ASSERT_TRUE(pump_until(tk_, [&] { return !app_->player->playing() && status() == shown; }))
        << "status stayed " << status();
  }
  std::filesystem::path file(const std::string& name) { return home_.path() / name; }
  // A click well to the right of the window, which no recording filters.
  void click_outside() {
    const long long right = tk_.call_int({"winfo", "rootx", "."}) + tk_.call_int({"winfo", "width", "."});
    click(static_cast<int>(right) + 10, static_cast<int>(tk_.call_int({"winfo", "rooty", "."})));
  }
};

TEST_F(MacroTest, RecordingIsRefusedWhileClickingOrPlaying) {
  app_->start_clicking();
  ASSERT_TRUE(app_->engine->running());
  app_->toggle_record();
  EXPECT_EQ(app_->recorder, nullptr);
  EXPECT_EQ(status(), "ERST KLICKEN STOPPEN");
  EXPECT_TRUE(status_active());
  app_->engine->stop();
  ASSERT_TRUE(app_->engine->join());
  // The run's "Gestoppt" is handled before the playback starts; left in the
  // inbox, a later poll would show it as if it were the playback's end.
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->inbox.empty(); }));

  app_->macro = slow_macro();
  app_->toggle_play();
  ASSERT_TRUE(app_->player->playing());
  app_->_set_status("Bereit");
  app_->toggle_record();
  EXPECT_EQ(app_->recorder, nullptr);
  EXPECT_EQ(facility_->mouse_listeners(), 0);
  EXPECT_EQ(status(), "ERST KLICKEN STOPPEN");
  EXPECT_TRUE(status_active());

  // The play command during a playback stops it; the poll shows the end.
  app_->toggle_play();
  wait_play_end("GESTOPPT");
  EXPECT_FALSE(status_active());
  EXPECT_EQ(app_->play_btn.cget("-text"), "▶ ABSPIELEN [F10]");
}

TEST_F(MacroTest, PlayingIsRefusedWhileRecordingOrClicking) {
  app_->macro = two_clicks();
  app_->toggle_record();
  ASSERT_NE(app_->recorder, nullptr);
  app_->toggle_play();
  EXPECT_FALSE(app_->player->playing());
  EXPECT_EQ(status(), "ERST STOPPEN");
  EXPECT_TRUE(status_active());
  app_->toggle_record();

  app_->macro = two_clicks();
  app_->start_clicking();
  ASSERT_TRUE(app_->engine->running());
  app_->_set_status("Läuft", true);
  app_->toggle_play();
  EXPECT_FALSE(app_->player->playing());
  EXPECT_EQ(status(), "ERST STOPPEN");
}

TEST_F(MacroTest, AnEmptyRecordingReplacesTheMacro) {
  app_->macro = two_clicks();
  app_->_sync_state();
  EXPECT_EQ(info(), "2 Klicks, 0.0 s");

  app_->toggle_record();
  ASSERT_NE(app_->recorder, nullptr);
  EXPECT_EQ(facility_->mouse_listeners(), 1);
  EXPECT_EQ(status(), "NIMMT AUF");
  EXPECT_TRUE(status_active());
  EXPECT_EQ(app_->rec_btn.cget("-text"), "■ STOPP [F9]");
  EXPECT_EQ(app_->start_btn.cget("-state"), "disabled");

  app_->toggle_record();
  EXPECT_EQ(app_->recorder, nullptr);
  EXPECT_EQ(facility_->mouse_listeners(), 0);
  EXPECT_TRUE(app_->macro.events().empty());
  EXPECT_EQ(status(), "AUFGENOMMEN: 0 KLICKS");
  EXPECT_FALSE(status_active());
  EXPECT_EQ(info(), "Noch leer");
  EXPECT_EQ(app_->rec_btn.cget("-text"), "● AUFNEHMEN [F9]");
  EXPECT_EQ(app_->start_btn.cget("-state"), "normal");
}

KeyEvent key_named(const char* name, long vk) { return KeyEvent{name, vk, std::nullopt}; }

TEST_F(MacroTest, ARecordingWithKeysCountsBothAndLeavesOutKeysTypedIntoTheWindow) {
  const int keyboards = facility_->keyboard_listeners();
  app_->record_keys.set(true);
  EXPECT_EQ(app_->record_keys_box.cget("-state"), "normal");

  // The window has the keyboard focus when the recording starts (its
  // record button was just clicked): keys typed now stay out.
  tk_.call({"focus", "-force", "."});
  settle(tk_);
  app_->toggle_record();
  ASSERT_NE(app_->recorder, nullptr);
  EXPECT_EQ(facility_->keyboard_listeners(), keyboards + 1);
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->_own_focus->load(); }));
  facility_->send_key_press(key_named("f5", 65474));
  facility_->send_key_release(key_named("f5", 65474));

  {
    // Another program takes the focus.
    support::XProbe elsewhere;
    ASSERT_TRUE(pump_until(tk_, [&] { return !app_->_own_focus->load(); }));
    facility_->send_key_press(key_named("shift_l", 65505));
    facility_->send_key_press(KeyEvent{std::nullopt, 'A', "A"});
    facility_->send_key_release(KeyEvent{std::nullopt, 'A', "A"});
    facility_->send_key_release(key_named("shift_l", 65505));
    facility_->send_key_press(KeyEvent{std::nullopt, 186, std::nullopt});  // no name
    // The record hotkey, which ends recordings, is not recorded.
    facility_->send_key_press(key_named("f9", 65478));
    click_outside();
  }
  app_->toggle_record();
  EXPECT_EQ(facility_->keyboard_listeners(), keyboards);
  std::vector<std::string> keys;
  for (const auto& e : app_->macro.events())
    if (is_key_event(e)) keys.push_back(e.kind + " " + e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"key_down shift_l", "key_down a", "key_up a",
                                            "key_up shift_l"}));
  EXPECT_EQ(status(), "AUFGENOMMEN: 1 KLICKS, 2 TASTEN");
  EXPECT_EQ(info(), "1 Klicks, 2 Tasten, " + number_text::fixed(app_->macro.duration(), 1) +
                        " s – 1 Taste ohne Namen ausgelassen");
  EXPECT_TRUE(app_->_collect().record_keys);

  // A recording without keys keeps the old words; so does clearing.
  app_->record_keys.set(false);
  app_->toggle_record();
  EXPECT_EQ(facility_->keyboard_listeners(), keyboards);
  click_outside();
  app_->toggle_record();
  EXPECT_EQ(status(), "AUFGENOMMEN: 1 KLICKS");
  EXPECT_EQ(info(), "1 Klicks, 0.0 s");
  EXPECT_FALSE(app_->_collect().record_keys);
}

TEST_F(MacroTest, OnlyClicksOnOurOwnWindowsAreLeftOut) {
  // The main window's first and last pixel columns and rows.
  const int left = static_cast<int>(tk_.call_int({"winfo", "rootx", "."}));
  const int top = static_cast<int>(tk_.call_int({"winfo", "rooty", "."}));
  const int width = static_cast<int>(tk_.call_int({"winfo", "width", "."}));
  const int right = left + width - 1;
  const int bottom = top + static_cast<int>(tk_.call_int({"winfo", "height", "."})) - 1;
  const int split = (left + right) / 2;

  // Another top-level of ours, away from the main window, and another
  // program's window over the right half of the main window and beyond.
  tk_.call({"toplevel", ".extra", "-width", "120", "-height", "80"});
  tk_.call({"wm", "geometry", ".extra", "+" + std::to_string(right + 200) + "+" + std::to_string(bottom + 50)});
  ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call_bool({"winfo", "viewable", ".extra"}); }));
  settle(tk_);
  const int extra_x = static_cast<int>(tk_.call_int({"winfo", "rootx", ".extra"}));
  const int extra_y = static_cast<int>(tk_.call_int({"winfo", "rooty", ".extra"}));
  support::XProbe other(support::XProbe::Area{split, top + 10, static_cast<unsigned>(width), 60},
                        support::XProbe::Focus::leave);

  app_->toggle_record();
  ASSERT_NE(app_->recorder, nullptr);

  struct Case {
    int x, y;
    bool recorded;
  };
  const Case cases[] = {
      {left, top, false},          {right, bottom, false},       // our corners
      {split - 1, top + 30, false},                              // just left of the other window
      {split, top + 30, true},     {right, top + 69, true},      // the other window over ours
      {right + 5, top + 30, true},                               // the other window beside ours
      {split, top + 70, false},                                  // ours, below the other window
      {right + 1, bottom, true},   {left, bottom + 1, true},     // one pixel beyond ours: no window
      {extra_x + 5, extra_y + 5, false},                         // our other top-level
  };
  std::vector<MacroEvent> expected;
  int clicks = 0;
  for (const Case& c : cases) {
    click(c.x, c.y);
    if (c.recorded) {
      expected.push_back(event("press", c.x, c.y));
      expected.push_back(event("release", c.x, c.y));
      ++clicks;
    }
  }
  facility_->send_scroll(left + 5, top + 5, 0, 1);
  facility_->send_scroll(split + 5, top + 30, 0, -1);
  MacroEvent scroll = event("scroll", split + 5, top + 30);
  scroll.dy = -1;
  expected.push_back(scroll);

  // The window that is there at each click decides: moved away, the main
  // window leaves its old place to be recorded and takes its new one along.
  tk_.call({"wm", "geometry", ".", "+" + std::to_string(right + 50) + "+" + std::to_string(top)});
  ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call_int({"winfo", "rootx", "."}) > right; }));
  settle(tk_);
  click(left + 5, bottom - 5);
  expected.push_back(event("press", left + 5, bottom - 5));
  expected.push_back(event("release", left + 5, bottom - 5));
  ++clicks;
  click(static_cast<int>(tk_.call_int({"winfo", "rootx", "."})) + 5, bottom - 5);
  app_->toggle_record();

  std::vector<MacroEvent> got = app_->macro.events();
  for (MacroEvent& e : got) e.delay = 0.0;
  EXPECT_EQ(got, expected);
  EXPECT_EQ(status(), "AUFGENOMMEN: " + std::to_string(clicks) + " KLICKS");
  tk_.call({"destroy", ".extra"});
}

TEST_F(MacroTest, AHiddenWindowFiltersNothing) {
  const int x = static_cast<int>(tk_.call_int({"winfo", "rootx", "."})) + 5;
  const int y = static_cast<int>(tk_.call_int({"winfo", "rooty", "."})) + 5;
  tk_.call({"wm", "withdraw", "."});
  ASSERT_EQ(tk_.call({"wm", "state", "."}), "withdrawn");

  app_->toggle_record();
  ASSERT_NE(app_->recorder, nullptr);
  click(x, y);
  app_->toggle_record();
  EXPECT_EQ(app_->macro.click_count(), 1);
  tk_.call({"wm", "deiconify", "."});
}

TEST_F(MacroTest, AFailingListenerShowsABoxAndChangesNothing) {
  facility_->set_listeners_fail(std::string("kein Zugriff auf die Maus"));
  app_->macro = two_clicks();
  app_->_set_status("Bereit");
  app_->_sync_state();

  app_->toggle_record();
  EXPECT_EQ(app_->recorder, nullptr);
  EXPECT_EQ(dialogs_.errors(),
            std::vector<std::string>{"Aufnahme geht nicht:\nkein Zugriff auf die Maus"});
  EXPECT_EQ(dialogs_.calls().at(0).title, "Tivorn");
  EXPECT_EQ(status(), "BEREIT");
  EXPECT_EQ(app_->rec_btn.cget("-text"), "● AUFNEHMEN [F9]");
  EXPECT_EQ(app_->macro.events(), two_clicks().events());
  facility_->set_listeners_fail(std::nullopt);
}

TEST_F(MacroTest, PlayChecksTheMacroAndTheFormFirst) {
  app_->toggle_play();
  EXPECT_EQ(status(), "KEIN MAKRO DA");
  EXPECT_TRUE(status_active());

  app_->macro = two_clicks();
  app_->macro_speed.set("schnell");
  std::string form_message;
  try {
    app_->_collect();
  } catch (const std::exception& e) {
    form_message = e.what();
  }
  ASSERT_FALSE(form_message.empty()) << "the form should not collect";
  app_->toggle_play();
  EXPECT_FALSE(app_->player->playing());
  EXPECT_EQ(dialogs_.errors(), std::vector<std::string>{form_message});
  EXPECT_EQ(facility_->mouse_listeners(), 0);
}

TEST_F(MacroTest, PlayTakesTheFormAndPlaysTheMacro) {
  app_->macro = two_clicks();
  app_->macro_repeat.set("2");
  app_->macro_speed.set("2");
  app_->minimize.set(true);
  facility_->clear_calls();

  app_->toggle_play();
  EXPECT_EQ(app_->cfg.macro_repeat, 2);
  EXPECT_EQ(app_->cfg.macro_speed, 2.0);
  EXPECT_EQ(status(), "MAKRO LÄUFT");
  EXPECT_TRUE(status_active());
  wait_play_end("FERTIG");
  // A playback never iconifies the window.
  EXPECT_EQ(tk_.call({"wm", "state", "."}), "normal");

  std::vector<std::string> presses;
  for (const std::string& line : facility_->calls())
    if (line.rfind("press", 0) == 0 || line.rfind("release", 0) == 0) presses.push_back(line);
  EXPECT_EQ(presses, (std::vector<std::string>{"press left", "release left", "press left",
                                               "release left", "press left", "release left",
                                               "press left", "release left"}));
}

TEST_F(MacroTest, SaveAndLoadGoThroughTheFileDialogs) {
  const std::filesystem::path path = file("klicks.tvm");
  app_->macro = two_clicks();
  dialogs_.answer_file(path.string());
  app_->_macro_save();
  EXPECT_EQ(status(), "MAKRO GESPEICHERT");
  EXPECT_FALSE(status_active());
  ASSERT_TRUE(std::filesystem::exists(path));

  app_->_macro_clear();
  EXPECT_TRUE(app_->macro.events().empty());
  EXPECT_EQ(info(), "Noch leer");

  dialogs_.answer_file(path.string());
  app_->_macro_load();
  EXPECT_EQ(app_->macro.events(), two_clicks().events());
  EXPECT_EQ(status(), "MAKRO GELADEN");
  EXPECT_EQ(info(), "2 Klicks, 0.0 s");

  ASSERT_EQ(dialogs_.calls().size(), 2u);
  const auto& save = dialogs_.calls()[0];
  EXPECT_EQ(save.kind, "save_file");
  ASSERT_EQ(save.options.types.size(), 2u);
  EXPECT_EQ(save.options.types[0].label, "Tivorn-Makro");
  EXPECT_EQ(save.options.types[0].patterns, std::vector<std::string>{"*.tvm"});
  EXPECT_EQ(save.options.types[1].label, "JSON");
  EXPECT_EQ(save.options.types[1].patterns, std::vector<std::string>{"*.json"});
  EXPECT_EQ(save.options.default_extension, ".tvm");
  EXPECT_FALSE(save.options.initial_dir.has_value());
  const auto& load = dialogs_.calls()[1];
  EXPECT_EQ(load.kind, "open_file");
  ASSERT_EQ(load.options.types.size(), 2u);
  EXPECT_EQ(load.options.types[0].label, "Tivorn-Makro");
  EXPECT_EQ(load.options.types[0].patterns, (std::vector<std::string>{"*.tvm", "*.json"}));
  EXPECT_EQ(load.options.types[1].label, "Alle Dateien");
  EXPECT_EQ(load.options.types[1].patterns, std::vector<std::string>{"*"});
  EXPECT_EQ(load.options.default_extension, "");
  EXPECT_FALSE(load.options.initial_dir.has_value());
}

TEST_F(MacroTest, CancelledDialogsAndAnEmptyMacroChangeNothing) {
  app_->_macro_save();
  EXPECT_EQ(status(), "KEIN MAKRO DA");
  EXPECT_TRUE(dialogs_.calls().empty()) << "nothing to save, so no dialog";

  app_->macro = two_clicks();
  app_->_set_status("Bereit");
  app_->_sync_state();
  app_->_macro_save();
  app_->_macro_load();
  ASSERT_EQ(dialogs_.calls().size(), 2u);
  EXPECT_TRUE(dialogs_.errors().empty());
  EXPECT_EQ(status(), "BEREIT");
  EXPECT_EQ(app_->macro.events(), two_clicks().events());
  EXPECT_EQ(info(), "2 Klicks, 0.0 s");
}

TEST_F(MacroTest, AFailedWriteShowsTheSystemsMessageAlone) {
  app_->macro = two_clicks();
  app_->_set_status("Bereit");
  dialogs_.answer_file((file("fehlt") / "klicks.tvm").string());
  app_->_macro_save();
  ASSERT_EQ(dialogs_.errors().size(), 1u);
  EXPECT_FALSE(dialogs_.errors()[0].empty());
  EXPECT_EQ(dialogs_.errors()[0].rfind("Datei geht nicht", 0), std::string::npos);
  EXPECT_EQ(status(), "BEREIT");
}

TEST_F(MacroTest, ABrokenFileKeepsTheCurrentMacro) {
  const std::filesystem::path path = file("kaputt.tvm");
  {
    std::ofstream out(path);
    out << R"({"format": "tivorn-macro", "version": 1, "events": [)"
           R"({"delay": 0.0, "kind": "press", "x": 1e999, "y": 5, "button": "left", "dx": 0, "dy": 0}]})";
  }
  app_->macro = two_clicks();
  app_->_set_status("Bereit");
  dialogs_.answer_file(path.string());
  app_->_macro_load();

  ASSERT_EQ(dialogs_.errors().size(), 1u);
  const std::string message = dialogs_.errors()[0];
  const std::string head = "Datei geht nicht:\n";
  EXPECT_EQ(message.substr(0, head.size()), head);
  EXPECT_GT(message.size(), head.size()) << "the failure's message follows";
  EXPECT_EQ(app_->macro.events(), two_clicks().events());
  EXPECT_EQ(info(), "2 Klicks, 0.0 s");
  EXPECT_EQ(status(), "BEREIT");
}

TEST_F(MacroTest, ClearWaitsForAPlaybackButNotForARecording) {
  app_->macro = slow_macro();
  app_->toggle_play();
  ASSERT_TRUE(app_->player->playing());
  app_->_macro_clear();
  EXPECT_EQ(app_->macro.events(), slow_macro().events());
  app_->toggle_play();
  wait_play_end("GESTOPPT");

  app_->toggle_record();
  ASSERT_NE(app_->recorder, nullptr);
  app_->_macro_clear();
  EXPECT_TRUE(app_->macro.events().empty());
  EXPECT_EQ(info(), "Noch leer");
  // The end of the recording replaces the cleared macro.
  click_outside();
  app_->toggle_record();
  EXPECT_EQ(app_->macro.click_count(), 1);
}


// Where keys cannot be heard, the box says why and is off limits, and a
// recording takes the mouse alone; the setting itself is kept.
class KeysUnheardTest : public test::GuiTest {};

TEST_F(KeysUnheardTest, TheBoxSaysWhyAndRecordingsTakeTheMouseAlone) {
  facility_->set_key_recording_refusal("Hier keine Tasten.");
  AppConfig config;
  config.record_keys = true;
  open(config);
  EXPECT_EQ(app_->record_keys_box.cget("-state"), "disabled");
  bool said = false;
  const tk::Widget card(tk_, tk_.call({"winfo", "parent", app_->record_keys_box}));
  for (const tk::Widget& label : of_class(card, "TLabel"))
    said = said || label.cget("-text") == "Hier keine Tasten.";
  EXPECT_TRUE(said);
  const int keyboards = facility_->keyboard_listeners();
  app_->toggle_record();
  ASSERT_NE(app_->recorder, nullptr);
  EXPECT_EQ(facility_->keyboard_listeners(), keyboards);
  app_->toggle_record();
  EXPECT_EQ(app_->status_label.cget("-text"), "AUFGENOMMEN: 0 KLICKS");
  EXPECT_TRUE(app_->_collect().record_keys);
}

}  // namespace
}  // namespace tivorn
