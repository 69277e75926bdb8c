// Hotkey assignment on the SETUP page and the dispatch of incoming combos,
// on the real window with the null input facility. Combos are handed to
// _handle_hotkey as the poll would.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "key_names.h"

namespace tivorn {
namespace {

using test::pump_until;
using test::settle;

class HotkeyTest : public test::GuiTest {
 protected:
  ~HotkeyTest() override {
    if (app_) {
      app_->engine->stop();
      app_->engine->join();
      if (app_->recorder) app_->toggle_record();
    }
  }

  std::string value_text(const std::string& field) {
    return app_->hotkey_labels.at(field).cget("-text");
  }
  std::string button_text(const std::string& field) {
    return app_->hotkey_buttons.at(field).cget("-text");
  }
  std::string status() { return app_->status_label.cget("-text"); }

  // Every row shows its stored combo, except `captured`, which waits for one.
  void expect_rows(const std::string& captured = "") {
    const Hotkeys& keys = app_->cfg.hotkeys;
    const std::vector<std::pair<std::string, const std::string*>> rows = {
        {"toggle", &keys.toggle}, {"panic", &keys.panic},   {"capture", &keys.capture},
        {"record", &keys.record}, {"play", &keys.play}};
    for (const auto& [field, value] : rows) {
      SCOPED_TRACE(field);
      if (field == captured) {
        EXPECT_EQ(value_text(field), "▶ TASTE …");
        EXPECT_EQ(button_text(field), "Esc = leer");
      } else {
        EXPECT_EQ(value_text(field), pretty_combo(*value));
        EXPECT_EQ(button_text(field), "Ändern");
      }
      EXPECT_EQ(app_->hotkey_labels.at(field).cget("-foreground"), "#000000");
    }
  }
};

TEST_F(HotkeyTest, CaptureStoresTheNextComboAndEmptiesItsEarlierOwner) {
  open();
  struct Case {
    const char* field;
    const char* pressed;
    Hotkeys expected;
  };
  const Case cases[] = {
      // F8 belonged to the emergency stop.
      {"toggle", "f8", {"f8", "", "f7", "f9", "f10"}},
      // Escape alone means "none"; the others keep theirs.
      {"toggle", "esc", {"", "f8", "f7", "f9", "f10"}},
      // With a modifier, Escape is a combo like any other.
      {"panic", "ctrl+esc", {"f6", "ctrl+esc", "f7", "f9", "f10"}},
      // Stored in canonical form, whatever order the modifiers came in.
      {"capture", "shift+ctrl+S", {"f6", "f8", "ctrl+shift+s", "f9", "f10"}},
      // The play key ends the capture without playing anything.
      {"record", "f10", {"f6", "f8", "f7", "f10", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " ← " + c.pressed);
    app_->cfg.hotkeys = Hotkeys();
    app_->_set_status("Bereit");
    app_->_refresh_hotkeys();

    app_->_capture_hotkey(c.field);
    EXPECT_EQ(app_->_capturing, std::optional<std::string>(c.field));
    expect_rows(c.field);

    app_->_handle_hotkey(c.pressed);
    EXPECT_FALSE(app_->_capturing.has_value());
    EXPECT_EQ(app_->cfg.hotkeys, c.expected);
    expect_rows();
    EXPECT_EQ(status(), "BEREIT") << "a captured combo must not run a command";
    EXPECT_EQ(app_->recorder, nullptr);
    // The button captions repeat the new combos.
    EXPECT_EQ(app_->start_btn.cget("-text"), "START [" + pretty_combo(c.expected.toggle) + "]");
    EXPECT_EQ(app_->stop_btn.cget("-text"), "STOPP [" + pretty_combo(c.expected.panic) + "]");
  }
}

TEST_F(HotkeyTest, TheDefaultsShowF8MovedToStartStop) {
  open();
  app_->_capture_hotkey("toggle");
  app_->_handle_hotkey("f8");
  EXPECT_EQ(app_->cfg.hotkeys.toggle, "f8");
  EXPECT_EQ(app_->cfg.hotkeys.panic, "");
  EXPECT_EQ(value_text("panic"), "—");
  EXPECT_EQ(app_->stop_btn.cget("-text"), "STOPP [—]");
}

TEST_F(HotkeyTest, AnotherRowsButtonMovesTheCapture) {
  open();
  app_->_capture_hotkey("toggle");
  app_->_capture_hotkey("play");
  expect_rows("play");
  // Pressing the waiting row's button again only restarts the same capture.
  app_->_capture_hotkey("play");
  expect_rows("play");
  app_->_handle_hotkey("f11");
  EXPECT_EQ(app_->cfg.hotkeys, (Hotkeys{"f6", "f8", "f7", "f9", "f11"}));
  expect_rows();
}

TEST_F(HotkeyTest, CapturingTheRunningStartKeyDoesNotStopTheRun) {
  open();
  app_->start_clicking();
  ASSERT_TRUE(app_->engine->running());
  app_->_capture_hotkey("panic");
  app_->_handle_hotkey("f6");
  EXPECT_TRUE(app_->engine->running());
  EXPECT_EQ(app_->cfg.hotkeys.panic, "f6");
  EXPECT_EQ(app_->cfg.hotkeys.toggle, "");
  // Outside capture, the key now reaches the emergency stop.
  app_->_handle_hotkey("f6");
  EXPECT_TRUE(app_->engine->join());
  EXPECT_FALSE(app_->engine->running());
}

TEST_F(HotkeyTest, DispatchRunsTheCommandOfTheFirstMatchingField) {
  // Two fields with one combo can only come from a hand-edited file.
  {
    std::ofstream file(home_.path() / "config.json");
    file << R"({"hotkeys": {"toggle": "", "panic": "f8", "capture": "f7",
               "record": "f10", "play": "f10"}})";
  }
  AppConfig config = load_config(home_.path() / "config.json");
  ASSERT_EQ(config.hotkeys.record, "f10");
  ASSERT_EQ(config.hotkeys.play, "f10");
  open(config);
  app_->_set_status("Bereit");

  // Nothing is assigned to an empty combo, and an unknown combo does nothing.
  for (const char* nothing : {"", "f6", "f12"}) {
    app_->_handle_hotkey(nothing);
    EXPECT_EQ(status(), "BEREIT") << nothing;
    EXPECT_EQ(app_->recorder, nullptr) << nothing;
  }

  // Recording comes before playing: a record starts, and playing (which
  // would report the empty macro) is not tried.
  app_->_handle_hotkey("f10");
  ASSERT_NE(app_->recorder, nullptr);
  EXPECT_EQ(status(), "NIMMT AUF");
  EXPECT_EQ(facility_->mouse_listeners(), 1);
  app_->_handle_hotkey("f10");
  EXPECT_EQ(app_->recorder, nullptr);
  EXPECT_EQ(status(), "AUFGENOMMEN: 0 KLICKS");
}

TEST_F(HotkeyTest, ThePickerBlocksCommandsButNotCapture) {
  open();
  settle(tk_);
  app_->_set_status("Bereit");
  app_->fx.set("1");
  facility_->script_positions({{321, 654}});

  app_->_pick("fixed");
  ASSERT_TRUE(app_->_picker.has_value());
  for (const char* combo : {"f6", "f7", "f9", "f10"}) {
    app_->_handle_hotkey(combo);
    EXPECT_FALSE(app_->engine->running()) << combo;
    EXPECT_EQ(app_->recorder, nullptr) << combo;
    EXPECT_EQ(app_->fx.get(), "1") << combo;
    EXPECT_EQ(status(), "BEREIT") << combo;
  }

  app_->_capture_hotkey("play");
  app_->_handle_hotkey("f11");
  EXPECT_EQ(app_->cfg.hotkeys.play, "f11");
  expect_rows();

  // Right click cancels the picker; then hotkeys work again.
  tk::Widget overlay = *app_->_picker;
  ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call_bool({"winfo", "viewable", overlay}); }));
  tk_.call({"event", "generate", overlay, "<Button-3>"});
  ASSERT_TRUE(pump_until(tk_, [&] { return !app_->_picker.has_value(); }));
  app_->_handle_hotkey("f11");
  EXPECT_EQ(status(), "KEIN MAKRO DA");
}

TEST_F(HotkeyTest, CommandsByNameRunWhateverKeysAreAssigned) {
  // No key assigned at all, and one field's key under another name: a
  // command names the hotkey, not its keys.
  AppConfig config;
  config.hotkeys = Hotkeys{"", "f6", "", "", ""};
  open(config);
  settle(tk_);
  facility_->script_positions({{321, 654}});

  app_->_run_command(Command::toggle);
  ASSERT_TRUE(app_->engine->running());
  app_->_run_command(Command::panic);
  EXPECT_TRUE(app_->engine->join());
  EXPECT_FALSE(app_->engine->running());

  app_->_run_command(Command::capture);
  EXPECT_EQ(app_->fx.get(), "321");
  app_->_run_command(Command::record);
  EXPECT_NE(app_->recorder, nullptr);
  app_->_run_command(Command::record);
  EXPECT_EQ(app_->recorder, nullptr);

}

TEST_F(HotkeyTest, CommandsByNameWaitForNoCaptureButStopAtThePicker) {
  open();
  settle(tk_);
  app_->_set_status("Bereit");
  app_->fx.set("1");
  facility_->script_positions({{321, 654}});

  // Capture mode waits for keys; a command is none, runs, and leaves the
  // capture waiting.
  app_->_capture_hotkey("play");
  app_->_run_command(Command::toggle);
  EXPECT_TRUE(app_->engine->running());
  app_->_run_command(Command::toggle);
  EXPECT_TRUE(app_->engine->join());
  expect_rows("play");
  app_->_handle_hotkey("f11");
  EXPECT_EQ(app_->cfg.hotkeys.play, "f11");

  // The picker's overlay blocks them as it blocks hotkeys.
  app_->_set_status("Bereit");
  app_->_pick("fixed");
  ASSERT_TRUE(app_->_picker.has_value());
  for (Command command : {Command::toggle, Command::capture, Command::record, Command::play}) {
    const std::string_view name = entry_of(command).word;
    app_->_run_command(command);
    EXPECT_FALSE(app_->engine->running()) << name;
    EXPECT_EQ(app_->recorder, nullptr) << name;
    EXPECT_EQ(app_->fx.get(), "1") << name;
    EXPECT_EQ(status(), "BEREIT") << name;
  }
  tk::Widget overlay = *app_->_picker;
  ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call_bool({"winfo", "viewable", overlay}); }));
  tk_.call({"event", "generate", overlay, "<Button-3>"});
  ASSERT_TRUE(pump_until(tk_, [&] { return !app_->_picker.has_value(); }));
}

}  // namespace
}  // namespace tivorn
