// The form ↔ configuration binding: number reading, unit conversion, the
// messages of a form that cannot be collected, and the profile commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "json.h"
#include "platform/config_dir.h"
#include "settings.h"
#include "unicode.h"

namespace tivorn {
namespace {

using test::GuiTest;
using unicode::upper;

// What collecting gives: the configuration, or the failure's message.
struct Collected {
  std::optional<AppConfig> config;
  std::string error;
};

Collected collect(TivornApp& app) {
  try {
    return {app._collect(), ""};
  } catch (const std::runtime_error& e) {
    return {std::nullopt, e.what()};
  }
}

// A configuration in which every field differs from its default.
AppConfig sample_config() {
  AppConfig c;
  c.click.action = "key";
  c.click.key = "enter";
  c.click.button = "middle";
  c.click.click_type = "triple";
  c.click.hold_ms = 35;
  c.click.interval_ms = 1500;
  c.click.jitter_ms = 20;
  c.click.repeat_mode = "duration";
  c.click.repeat_count = 7;
  c.click.duration_s = 12.5;
  c.click.start_delay_s = 0.25;
  c.click.position_mode = "sequence";
  c.click.fixed_x = -40;
  c.click.fixed_y = 1200;
  c.click.sequence = {{10, 20}, {-5, 300}};
  c.click.position_jitter_px = 3;
  c.click.restore_cursor = true;
  c.click.failsafe = false;
  c.hotkeys = {"ctrl+f6", "f4", "", "alt+r", "f12"};
  c.always_on_top = true;
  c.minimize_on_start = true;
  c.beep = true;
  c.interval_unit = "s";
  c.macro_repeat = 0;
  c.macro_speed = 1.5;
  c.macro_loop_pause_ms = 250;
  return c;
}

std::string shown_status(TivornApp& app) { return upper(app.status_label.cget("-text")); }

// ---------------------------------------------------------------- _fmt

TEST(FormFormat, ThreeDecimalsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {100, "100"},          {1.5, "1.5"},         {0.05, "0.05"},
      {1000.0 / 3, "333.333"}, {0.0005, "0.001"},  {0.0001, "0"},
      {-1000000, "-1000000"}, {0.0625, "0.062"},  // exact tie goes to the even digit
      {0.0, "0"},            {1e17, "100000000000000000"}, {1000.0 / 333, "3.003"},
      {1.0005, "1"},  // 1.000499999… in binary: no tie, rounds down
  };
  for (const auto& c : cases) EXPECT_EQ(TivornApp::_fmt(c.value), c.text) << c.value;
}

// ---------------------------------------------------------------- _num

class Form : public GuiTest {
 protected:
  Form() { open(); }

  // Cases of one table share the window; each starts from the form of cfg.
  void reset_form() { app_->_load(app_->cfg); }
};

TEST_F(Form, NumberGrammarRoundingAndMessages) {
  const struct {
    const char* text;
    const char* label;
    double minimum;
    bool integer;
    double value;         // when no message is expected
    const char* message;  // empty when the text is accepted
  } cases[] = {
      {"1,5", "Zeit", 0.1, false, 1.5, ""},
      {"  42\t", "Zeit", 0, false, 42, ""},
      {"\u00A07\u00A0", "Zeit", 0, false, 7, ""},  // pasted no-break spaces
      {"5.", "Zeit", 0, false, 5, ""},
      {".5", "Zeit", 0, false, 0.5, ""},
      {"+3", "Zeit", 0, false, 3, ""},
      {"1e3", "Zeit", 0, false, 1000, ""},
      {"2E-1", "Zeit", 0, false, 0.2, ""},
      {"1e-999", "Zeit", 0, false, 0, ""},  // too small for a double: zero
      {"1e300", "Tempo", 0.05, false, 1e300, ""},
      {"-7", "X", -1000000, true, -7, ""},
      {"", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"   ", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {".", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"1.2.3", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"1,5,0", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"1 000", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"1e", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"1e+", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"e5", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"0x10", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"--1", "Halten", 0, true, 0, "„Halten“ ist keine Zahl."},
      {"nan", "Zeit", 0.1, false, 0, "„Zeit“ ist keine Zahl."},
      {"inf", "Zeit", 0.1, false, 0, "„Zeit“ ist keine Zahl."},
      {"-Infinity", "X", -1000000, true, 0, "„X“ ist keine Zahl."},
      {"1e999", "Zeit", 0.1, false, 0, "„Zeit“ ist keine Zahl."},
      {"-1e999", "Zeit", 0, false, 0, "„Zeit“ ist keine Zahl."},
      {"0,0005", "Intervall", 0.001, false, 0, "„Intervall“: mindestens 0.001."},
      {"-1000001", "X", -1000000, true, 0, "„X“: mindestens -1000000."},
      // The minimum is tested before rounding.
      {"0.9", "Anzahl", 1, true, 0, "„Anzahl“: mindestens 1."},
      {"1.4", "Anzahl", 1, true, 1, ""},
      {"2.5", "Anzahl", 1, true, 2, ""},
      {"3.5", "Anzahl", 1, true, 4, ""},
      {"0.5", "Halten", 0, true, 0, ""},
      {"-2.5", "X", -1000000, true, -2, ""},
      {"1e18", "Halten", 0, true, 1e18, ""},
      // Whole-number fields are 64 bits wide: no wrap-around.
      {"9223372036854774784", "Halten", 0, true, 9223372036854774784.0, ""},
      {"9223372036854775807", "Halten", 0, true, 0, "„Halten“ ist zu groß."},
      {"1e19", "Pause", 0, true, 0, "„Pause“ ist zu groß."},
      {"1e300", "X", -1000000, true, 0, "„X“ ist zu groß."},
  };
  tk::StringVar field(tk_);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    field.set(c.text);
    try {
      const double value = app_->_num(field, c.label, c.minimum, c.integer);
      EXPECT_STREQ(c.message, "") << "accepted as " << value;
      EXPECT_EQ(value, c.value);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), std::string(c.message));
    }
  }
}

// ---------------------------------------------------------------- _collect

TEST_F(Form, IntervalIsConvertedFromEachUnit) {
  const struct {
    const char* unit_label;
    const char* text;
    std::int64_t interval_ms;
    const char* unit;
  } cases[] = {
      {"Sekunden", "1,5", 1500, "s"},
      {"Minuten", "0,5", 30000, "min"},
      {"Millisekunden", "0.001", 1, "ms"},  // at least 1 after rounding
      {"Millisekunden", "2.5", 2, "ms"},
      {"Klicks pro Sekunde", "4", 250, "cps"},
      {"Klicks pro Sekunde", "2000", 1, "cps"},  // 0.5 rounds to 0, raised to 1
      {"Klicks pro Sekunde", "400", 2, "cps"},   // 2.5 rounds to the even 2
      {"Klicks pro Sekunde", "3", 333, "cps"},
      {"Minuten", "1e14", 6000000000000000000, "min"},
      {"Parsec", "250", 250, "ms"},  // a label that is not in the table
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unit_label) + " " + c.text);
    app_->unit.set(c.unit_label);
    app_->interval.set(c.text);
    Collected got = collect(*app_);
    ASSERT_TRUE(got.config) << got.error;
    EXPECT_EQ(got.config->click.interval_ms, c.interval_ms);
    EXPECT_EQ(got.config->interval_unit, c.unit);
  }
}

TEST_F(Form, IntervalIsShownInTheStoredUnit) {
  const struct {
    const char* unit;
    std::int64_t interval_ms;
    const char* unit_label;
    const char* text;
  } cases[] = {
      {"s", 1500, "Sekunden", "1.5"},
      {"min", 90000, "Minuten", "1.5"},
      {"cps", 100, "Klicks pro Sekunde", "10"},
      {"cps", 333, "Klicks pro Sekunde", "3.003"},
      {"cps", 0, "Klicks pro Sekunde", "1000"},  // hand-edited 0 ms: the fastest rate
      {"ms", 0, "Millisekunden", "0"},
      {"furlongs", 250, "Millisekunden", "250"},
      {"CPS", 250, "Millisekunden", "250"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.interval_ms));
    AppConfig config;
    config.interval_unit = c.unit;
    config.click.interval_ms = c.interval_ms;
    ASSERT_NO_THROW(app_->_load(config));
    EXPECT_EQ(app_->unit.get(), c.unit_label);
    EXPECT_EQ(app_->interval.get(), c.text);
  }
}

TEST_F(Form, LoadThenCollectGivesTheSameConfiguration) {
  const AppConfig sample = sample_config();
  app_->cfg = sample;
  app_->_load(sample);
  EXPECT_EQ(app_->interval.get(), "1.5");
  EXPECT_EQ(app_->button.get(), "Mitte");
  EXPECT_EQ(app_->click_type.get(), "Dreifach");
  EXPECT_EQ(app_->fx.get(), "-40");
  EXPECT_EQ(app_->duration.get(), "12.5");
  EXPECT_EQ(app_->start_delay.get(), "0.25");
  EXPECT_EQ(app_->macro_speed.get(), "1.5");
  EXPECT_EQ(app_->sequence, sample.click.sequence);

  Collected got = collect(*app_);
  ASSERT_TRUE(got.config) << got.error;
  AppConfig expected = sample;
  expected.window_geometry = tk_.call({"wm", "geometry", "."});
  EXPECT_EQ(*got.config, expected);
}

TEST_F(Form, LoadTakesTheHotkeysAndTheTopmostOption) {
  AppConfig config;
  config.hotkeys.toggle = "ctrl+s";
  config.always_on_top = true;
  app_->_load(config);
  EXPECT_EQ(app_->cfg.hotkeys, config.hotkeys);
  // Tk reports the attribute once the window shows it.
  EXPECT_TRUE(test::pump_until(tk_, [&] { return tk_.call_bool({"wm", "attributes", ".", "-topmost"}); }));
}

// Without a window manager (the test's bare X server) nobody answers Tk's
// request to change the attribute of a mapped window; before the window is
// first shown Tk sets it itself, so the check happens then.
TEST_F(GuiTest, ClearingImmerObenClearsTheTopmostAttribute) {
  AppConfig config;
  config.always_on_top = true;
  open(config);
  app_->on_top.set(false);
  app_->_apply_on_top();
  test::settle(tk_);
  ASSERT_TRUE(tk_.call_bool({"winfo", "ismapped", "."}));
  EXPECT_FALSE(tk_.call_bool({"wm", "attributes", ".", "-topmost"}));
}

TEST_F(Form, UnknownStoredValuesAreShownAsTheFirstLabelAndCollectedAsItsValue) {
  AppConfig config;
  config.interval_unit = "furlongs";
  config.click.interval_ms = 250;
  config.click.button = "thumb";
  config.click.click_type = "quadruple";
  app_->_load(config);
  EXPECT_EQ(app_->unit.get(), "Millisekunden");
  EXPECT_EQ(app_->button.get(), "Links");
  EXPECT_EQ(app_->click_type.get(), "Einfach");

  Collected got = collect(*app_);
  ASSERT_TRUE(got.config) << got.error;
  EXPECT_EQ(got.config->interval_unit, "ms");
  EXPECT_EQ(got.config->click.interval_ms, 250);
  EXPECT_EQ(got.config->click.button, "left");
  EXPECT_EQ(got.config->click.click_type, "single");
}

// One form edit: a variable of the app and the text it gets.
struct Edit {
  tk::StringVar TivornApp::*field;
  const char* text;
};

TEST_F(Form, OnlyTheFirstFailingNumberFieldIsReported) {
  const struct {
    std::vector<Edit> edits;
    const char* message;
  } cases[] = {
      {{{&TivornApp::hold, "x"}, {&TivornApp::jitter, "y"}}, "„Halten“ ist keine Zahl."},
      {{{&TivornApp::hold, "x"}, {&TivornApp::interval, ""}}, "„Intervall“ ist keine Zahl."},
      {{{&TivornApp::pos_jitter, "-1"}, {&TivornApp::fy, "oben"}}, "„Y“ ist keine Zahl."},
      // Every number field is read whatever the modes say.
      {{{&TivornApp::repeat_mode, "infinite"}, {&TivornApp::repeat_count, "viele"}},
       "„Anzahl“ ist keine Zahl."},
      {{{&TivornApp::pos_mode, "cursor"}, {&TivornApp::fx, "links"}}, "„X“ ist keine Zahl."},
      {{{&TivornApp::duration, "0.05"}}, "„Zeit“: mindestens 0.1."},
      {{{&TivornApp::start_delay, "-1"}}, "„Warten“: mindestens 0."},
      {{{&TivornApp::macro_repeat, "-1"}}, "„Wie oft“: mindestens 0."},
      {{{&TivornApp::macro_speed, "0,01"}}, "„Tempo“: mindestens 0.05."},
      {{{&TivornApp::macro_pause, "kurz"}}, "„Pause“ ist keine Zahl."},
      // A number field stops collecting before the click settings are tested.
      {{{&TivornApp::action, "key"}, {&TivornApp::key, ""}, {&TivornApp::jitter, "?"}},
       "„Zufall“ ist keine Zahl."},
      // The click settings' problems come together, one per line…
      {{{&TivornApp::action, "key"},
        {&TivornApp::key, "  "},
        {&TivornApp::pos_mode, "sequence"},
        {&TivornApp::repeat_mode, "nie"}},
       "Welche Taste? Feld ist leer.\nNoch keine Punkte gesetzt."},
      // …and the macro fields are not reached while they fail.
      {{{&TivornApp::action, "tippen"}, {&TivornApp::macro_speed, "0"}}, "Unbekannte Aktion."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    reset_form();
    for (const Edit& edit : c.edits) (app_.get()->*edit.field).set(edit.text);
    EXPECT_EQ(collect(*app_).error, c.message);
  }
}

TEST_F(Form, OutOfRangeNumbersGiveAGermanMessage) {
  const struct {
    std::vector<Edit> edits;
    const char* message;
  } cases[] = {
      {{{&TivornApp::unit, "Minuten"}, {&TivornApp::interval, "1e15"}}, "„Intervall“ ist zu groß."},
      {{{&TivornApp::unit, "Minuten"}, {&TivornApp::interval, "1e305"}}, "„Intervall“ ist zu groß."},
      {{{&TivornApp::unit, "Millisekunden"}, {&TivornApp::interval, "1e19"}},
       "„Intervall“ ist zu groß."},
      {{{&TivornApp::hold, "1e19"}}, "„Halten“ ist zu groß."},
      {{{&TivornApp::repeat_count, "99999999999999999999"}}, "„Anzahl“ ist zu groß."},
      {{{&TivornApp::fx, "9.3e18"}}, "„X“ ist zu groß."},
      {{{&TivornApp::macro_pause, "1e300"}}, "„Pause“ ist zu groß."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    reset_form();
    for (const Edit& edit : c.edits) (app_.get()->*edit.field).set(edit.text);
    EXPECT_EQ(collect(*app_).error, c.message);
  }
}

TEST_F(Form, KeyMessages) {
  const std::string unknown_xyz =
      "Taste „xyz“ kenne ich nicht. Geht z. B.: a, space, enter, tab, f1–f12.";
  const struct {
    const char* key;
    const char* toggle;  // the start/stop hotkey
    std::string message;  // empty: collects
    const char* stored = "";  // the collected key
  } cases[] = {
      {"xyz", "f6", unknown_xyz},
      {"F6", "f6", "„F6“ ist schon ein Hotkey – nimm eine andere Taste."},
      {" f8 ", "f6", "„f8“ ist schon ein Hotkey – nimm eine andere Taste."},  // the panic key
      {"", "f6", "Welche Taste? Feld ist leer."},
      {"", "", "Welche Taste? Feld ist leer."},
      {"ctrl+f6", "ctrl+f6",
       "Taste „ctrl+f6“ kenne ich nicht. Geht z. B.: a, space, enter, tab, f1–f12.\n"
       "„ctrl+f6“ ist schon ein Hotkey – nimm eine andere Taste."},
      {"F6", "F6", "", "F6"},  // a stored combo that is not canonical never matches
      {"+", "", "", "+"},  // normalizes to nothing, which is no hotkey
      {"a", "f6", "", "a"},
      {" Enter ", "f6", "", "Enter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key \"") + c.key + "\"");
    reset_form();
    app_->cfg.hotkeys = Hotkeys{};
    app_->cfg.hotkeys.toggle = c.toggle;
    app_->action.set("key");
    app_->key.set(c.key);
    Collected got = collect(*app_);
    EXPECT_EQ(got.error, c.message);
    if (c.message.empty() && got.config) {
      EXPECT_EQ(got.config->click.key, c.stored);
      EXPECT_EQ(got.config->hotkeys, app_->cfg.hotkeys);
    }
  }
  // Mouse clicks do not care what the key field holds.
  reset_form();
  app_->action.set("mouse");
  app_->key.set("xyz");
  EXPECT_EQ(collect(*app_).error, "");
}

TEST_F(Form, CollectingChangesNeitherTheFormNorTheConfiguration) {
  const AppConfig before = app_->cfg;
  app_->hold.set("x");
  EXPECT_EQ(collect(*app_).error, "„Halten“ ist keine Zahl.");
  app_->hold.set("12");
  ASSERT_TRUE(collect(*app_).config);
  EXPECT_EQ(app_->hold.get(), "12");
  EXPECT_EQ(app_->cfg, before);
}

// ---------------------------------------------------------------- profiles

TEST_F(Form, ProfileSaveThenLoadRestoresTheForm) {
  const AppConfig sample = sample_config();
  app_->_load(sample);
  const AppConfig held = app_->cfg;
  const auto file = home_ / "profile" / "deeper" / "mein.json";  // folders made on save
  dialogs_.answer_file(file.string());
  app_->_profile_save();

  ASSERT_TRUE(dialogs_.errors().empty()) << dialogs_.errors().front();
  ASSERT_EQ(dialogs_.calls().size(), 1u);
  const auto& save = dialogs_.calls()[0];
  EXPECT_EQ(save.kind, "save_file");
  EXPECT_EQ(save.options.default_extension, ".json");
  EXPECT_EQ(save.options.initial_dir, config_dir().string());
  ASSERT_EQ(save.options.types.size(), 1u);
  EXPECT_EQ(save.options.types[0].label, "Tivorn-Profil");
  EXPECT_EQ(save.options.types[0].patterns, std::vector<std::string>{"*.json"});
  EXPECT_EQ(shown_status(*app_), upper("Profil gespeichert"));
  EXPECT_EQ(app_->cfg, held) << "saving does not adopt the collected configuration";

  AppConfig expected = sample;
  expected.window_geometry = tk_.call({"wm", "geometry", "."});
  EXPECT_EQ(load_config(file), expected);

  dialogs_.answer_yes_no(true);
  app_->_reset();
  ASSERT_EQ(collect(*app_).config->click, ClickSettings{});

  dialogs_.clear();
  dialogs_.answer_file(file.string());
  app_->_profile_load();
  ASSERT_TRUE(dialogs_.errors().empty()) << dialogs_.errors().front();
  const auto& open = dialogs_.calls().at(0);
  EXPECT_EQ(open.kind, "open_file");
  EXPECT_EQ(open.options.initial_dir, config_dir().string());
  ASSERT_EQ(open.options.types.size(), 2u);
  EXPECT_EQ(open.options.types[0].label, "Tivorn-Profil");
  EXPECT_EQ(open.options.types[0].patterns, std::vector<std::string>{"*.json"});
  EXPECT_EQ(open.options.types[1].label, "Alle Dateien");
  EXPECT_EQ(open.options.types[1].patterns, std::vector<std::string>{"*"});
  EXPECT_EQ(shown_status(*app_), upper("Profil geladen"));
  EXPECT_EQ(app_->cfg, expected) << "the loaded configuration is adopted, geometry string included";
  Collected got = collect(*app_);
  ASSERT_TRUE(got.config) << got.error;
  EXPECT_EQ(got.config->click, sample.click);
  EXPECT_EQ(got.config->hotkeys, sample.hotkeys);
  EXPECT_EQ(got.config->macro_speed, sample.macro_speed);
}

TEST_F(Form, ProfileWhoseTopLevelIsAListLoadsAsDefaults) {
  app_->cfg = sample_config();
  app_->_load(app_->cfg);
  dialogs_.answer_file(home_.write("liste.json", "[1, 2, 3]").string());
  app_->_profile_load();
  EXPECT_TRUE(dialogs_.errors().empty());
  EXPECT_EQ(shown_status(*app_), upper("Profil geladen"));
  EXPECT_EQ(app_->cfg, AppConfig{});
  Collected got = collect(*app_);
  ASSERT_TRUE(got.config) << got.error;
  AppConfig expected;
  expected.window_geometry = tk_.call({"wm", "geometry", "."});
  EXPECT_EQ(*got.config, expected);
}

TEST_F(Form, UnreadableProfileLeavesEverythingAsItWas) {
  const struct {
    const char* name;
    std::string bytes;  // nothing written when empty
  } cases[] = {
      {"kein.json", "das ist kein JSON"},
      {"bom.json", "\xEF\xBB\xBF{}"},
      {"latin1.json", "{\"interval_unit\": \"M\xFC\"}"},
      {"nan.json", "{\"click\": {\"interval_ms\": NaN}}"},
      {"fehlt.json", ""},
  };
  app_->cfg = sample_config();
  app_->_load(app_->cfg);
  app_->_set_status("Vorher");
  const AppConfig before = app_->cfg;
  const AppConfig form_before = *collect(*app_).config;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.clear();
    const auto path = c.bytes.empty() ? home_ / c.name : home_.write(c.name, c.bytes);
    dialogs_.answer_file(path.string());
    app_->_profile_load();
    ASSERT_EQ(dialogs_.errors().size(), 1u);
    EXPECT_EQ(dialogs_.calls().back().title, "Tivorn");
    const std::string message = dialogs_.errors()[0];
    EXPECT_EQ(message.rfind("Datei geht nicht:\n", 0), 0u) << message;
    EXPECT_GT(message.size(), std::string("Datei geht nicht:\n").size()) << "the cause is named";
    EXPECT_EQ(app_->cfg, before);
    EXPECT_EQ(*collect(*app_).config, form_before);
    EXPECT_EQ(shown_status(*app_), upper("Vorher"));
  }
}

TEST_F(Form, CancelledDialogsAndAnsweredNoChangeNothing) {
  app_->cfg = sample_config();
  app_->_load(app_->cfg);
  const AppConfig before = app_->cfg;
  const AppConfig form_before = *collect(*app_).config;
  app_->_set_status("Vorher");

  app_->_profile_save();  // no answer: cancelled
  app_->_profile_load();
  app_->_reset();  // no answer: no
  ASSERT_EQ(dialogs_.calls().size(), 3u);
  EXPECT_EQ(dialogs_.calls()[2].kind, "ask_yes_no");
  EXPECT_EQ(dialogs_.calls()[2].title, "Tivorn");
  EXPECT_EQ(dialogs_.calls()[2].text, "Alles zurücksetzen?");
  EXPECT_TRUE(dialogs_.errors().empty());
  EXPECT_EQ(app_->cfg, before);
  EXPECT_EQ(*collect(*app_).config, form_before);
  EXPECT_EQ(shown_status(*app_), upper("Vorher"));
  EXPECT_TRUE(std::filesystem::is_empty(home_.path())) << "a cancelled save writes nothing";
}

TEST_F(Form, ResetGivesDefaultsButKeepsTheWindowGeometry) {
  app_->cfg = sample_config();
  app_->_load(app_->cfg);
  tk_.call({"wm", "geometry", ".", "640x500+30+40"});
  ASSERT_TRUE(test::pump_until(tk_, [&] { return tk_.call({"wm", "geometry", "."}) == "640x500+30+40"; }));
  // Text selected in every field, as a double click or the Tab key leaves it.
  std::vector<std::string> fields;
  std::vector<std::string> pending{"."};
  while (!pending.empty()) {
    const std::string widget = pending.back();
    pending.pop_back();
    for (const std::string& child : tk_.call_list({"winfo", "children", widget})) pending.push_back(child);
    const std::string kind = tk_.call({"winfo", "class", widget});
    if ((kind == "TEntry" || kind == "TSpinbox" || kind == "TCombobox") && !tk_.call({widget, "get"}).empty()) {
      tk_.call({widget, "selection", "range", 0, "end"});
      // Disabled fields take no selection.
      if (tk_.call_bool({widget, "selection", "present"})) fields.push_back(widget);
    }
  }
  ASSERT_GE(fields.size(), 10u);
  dialogs_.answer_yes_no(true);
  app_->_reset();
  for (const std::string& field : fields)
    EXPECT_FALSE(tk_.call_bool({field, "selection", "present"})) << field << " keeps a stale selection";
  EXPECT_EQ(app_->cfg, AppConfig{});
  EXPECT_EQ(app_->unit.get(), "Millisekunden");
  EXPECT_EQ(app_->interval.get(), "100");
  EXPECT_FALSE(app_->on_top.get());
  test::settle(tk_);
  EXPECT_EQ(tk_.call({"wm", "geometry", "."}), "640x500+30+40");
  AppConfig expected;
  expected.window_geometry = "640x500+30+40";
  EXPECT_EQ(*collect(*app_).config, expected);
}

TEST_F(Form, ProfileSaveReportsAnInvalidFormAndAWriteFailure) {
  app_->interval.set("schnell");
  app_->_profile_save();
  ASSERT_EQ(dialogs_.calls().size(), 1u) << "no file dialog for an invalid form";
  EXPECT_EQ(dialogs_.calls()[0].title, "Tivorn");
  EXPECT_EQ(dialogs_.errors(), std::vector<std::string>{"„Intervall“ ist keine Zahl."});

  reset_form();
  dialogs_.clear();
  app_->_set_status("Vorher");
  const auto blocker = home_.write("blocker", "a file, not a folder");
  dialogs_.answer_file((blocker / "profil.json").string());
  app_->_profile_save();
  ASSERT_EQ(dialogs_.errors().size(), 1u);
  EXPECT_FALSE(dialogs_.errors()[0].empty());
  EXPECT_EQ(shown_status(*app_), upper("Vorher"));
}

}  // namespace
}  // namespace tivorn
