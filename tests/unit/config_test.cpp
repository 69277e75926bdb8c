#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "platform/config_dir.h"
#include "settings.h"
#include "temp_dir.h"
#if !defined(_WIN32) && !defined(__APPLE__)
#include "environment.h"  // for the tests of the Linux folder below
#endif

namespace tivorn {

// Readable failure output: the record in its file form. Static, so that other
// test files may print these records their own way.
[[maybe_unused]] static void PrintTo(const AppConfig& cfg, std::ostream* out) {
  *out << json::write_config(cfg.to_dict());
}
[[maybe_unused]] static void PrintTo(const ClickSettings& click, std::ostream* out) {
  AppConfig cfg;
  cfg.click = click;
  *out << json::write_config(*cfg.to_dict().find("click"));
}

namespace {

std::string lines(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto part : parts) {
    if (!out.empty()) out += json::NEWLINE;
    out += part;
  }
  return out;
}

const std::string DEFAULT_TEXT = lines({
    "{",
    "  \"click\": {",
    "    \"action\": \"mouse\",",
    "    \"key\": \"space\",",
    "    \"button\": \"left\",",
    "    \"click_type\": \"single\",",
    "    \"hold_ms\": 0,",
    "    \"interval_ms\": 100,",
    "    \"jitter_ms\": 0,",
    "    \"repeat_mode\": \"infinite\",",
    "    \"repeat_count\": 100,",
    "    \"duration_s\": 60.0,",
    "    \"start_delay_s\": 0.0,",
    "    \"position_mode\": \"cursor\",",
    "    \"fixed_x\": 0,",
    "    \"fixed_y\": 0,",
    "    \"sequence\": [],",
    "    \"position_jitter_px\": 0,",
    "    \"restore_cursor\": false,",
    "    \"failsafe\": true",
    "  },",
    "  \"hotkeys\": {",
    "    \"toggle\": \"f6\",",
    "    \"panic\": \"f8\",",
    "    \"capture\": \"f7\",",
    "    \"record\": \"f9\",",
    "    \"play\": \"f10\"",
    "  },",
    "  \"always_on_top\": false,",
    "  \"minimize_on_start\": false,",
    "  \"beep\": false,",
    "  \"interval_unit\": \"ms\",",
    "  \"window_geometry\": \"\",",
    "  \"macro_repeat\": 1,",
    "  \"macro_speed\": 1.0,",
    "  \"macro_loop_pause_ms\": 0",
    "}",
});

AppConfig all_fields_changed() {
  AppConfig cfg;
  ClickSettings& c = cfg.click;
  c.action = "key";
  c.key = "ä";
  c.button = "middle";
  c.click_type = "triple";
  c.hold_ms = 15;
  c.interval_ms = 1;
  c.jitter_ms = 7;
  c.repeat_mode = "duration";
  c.repeat_count = 9223372036854775807;
  c.duration_s = 0.1 + 0.2;
  c.start_delay_s = 1e-5;
  c.position_mode = "sequence";
  c.fixed_x = -1920;
  c.fixed_y = 1080;
  c.sequence = {{10, -20}, {2147483647, -2147483647 - 1}};
  c.position_jitter_px = 3;
  c.restore_cursor = true;
  c.failsafe = false;
  cfg.hotkeys = Hotkeys{"ctrl+shift+s", "", "alt+ß", "f1", "\"\\"};
  cfg.always_on_top = true;
  cfg.minimize_on_start = true;
  cfg.beep = true;
  cfg.interval_unit = "cps";
  cfg.window_geometry = "800x600+-10+20";
  cfg.macro_repeat = 0;
  cfg.macro_speed = 2.5;
  cfg.macro_loop_pause_ms = 250;
  cfg.record_keys = true;
  return cfg;
}

// ---- writing -------------------------------------------------------------

TEST(ConfigSave, DefaultsAreWrittenAsExactly37Lines) {
  test::TempDir dir;
  save_config(AppConfig{}, dir / "config.json");
  const std::string text = dir.read("config.json");
  EXPECT_EQ(text, DEFAULT_TEXT);
  std::size_t breaks = 0;
  for (std::size_t pos = 0; (pos = text.find(json::NEWLINE, pos)) != std::string::npos;
       pos += json::NEWLINE.size())
    ++breaks;
  EXPECT_EQ(breaks + 1, 37u);
}

TEST(ConfigSave, PointsAndTextsInTheirWrittenForm) {
  test::TempDir dir;
  save_config(all_fields_changed(), dir / "config.json");
  const std::string text = dir.read("config.json");
  const std::string expected_parts[] = {
      lines({"    \"sequence\": [",
             "      [",
             "        10,",
             "        -20",
             "      ],",
             "      [",
             "        2147483647,",
             "        -2147483648",
             "      ]",
             "    ],"}),
      "\"key\": \"ä\",",
      "\"duration_s\": 0.30000000000000004,",
      "\"start_delay_s\": 1e-05,",
      "\"repeat_count\": 9223372036854775807,",
      "\"capture\": \"alt+ß\",",
      "\"play\": \"\\\"\\\\\"",
      "\"macro_speed\": 2.5,",
  };
  for (const auto& part : expected_parts)
    EXPECT_NE(text.find(part), std::string::npos) << "missing:\n" << part << "\nin:\n" << text;
  EXPECT_NE(text.back(), '\n');
}

TEST(ConfigSave, SaveThenLoadGivesTheSameRecord) {
  test::TempDir dir;
  const AppConfig saved = all_fields_changed();
  save_config(saved, dir / "profile.json");
  const AppConfig loaded = load_config(dir / "profile.json");
  EXPECT_EQ(loaded.click, saved.click);
  EXPECT_EQ(loaded.hotkeys, saved.hotkeys);
  EXPECT_EQ(loaded, saved);
}

// A text that is not UTF-8 must not make the whole file unreadable on the
// next start.
TEST(ConfigSave, BytesThatAreNotUtf8DoNotCostTheOtherFields) {
  test::TempDir dir;
  AppConfig cfg;
  cfg.window_geometry = "800x600\xFF";
  cfg.beep = true;
  save_config(cfg, dir / "config.json");
  const AppConfig loaded = load_config(dir / "config.json");
  EXPECT_EQ(loaded.window_geometry, "800x600\uFFFD");
  EXPECT_TRUE(loaded.beep);
}

TEST(ConfigSave, CreatesMissingFoldersAndReplacesTheWholeFile) {
  test::TempDir dir;
  const auto file = dir / "a" / "b" / "c" / "config.json";
  save_config(AppConfig{}, file);
  EXPECT_EQ(test::read_bytes(file), DEFAULT_TEXT);

  test::write_bytes(file, std::string(5000, 'x'));
  save_config(AppConfig{}, file);
  EXPECT_EQ(test::read_bytes(file), DEFAULT_TEXT);
}

TEST(ConfigSave, FailuresCarryTheSystemMessage) {
  test::TempDir dir;
  dir.write("blocker", "a file, not a folder");
  try {
    save_config(AppConfig{}, dir / "blocker" / "sub" / "config.json");
    ADD_FAILURE() << "saved below a file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Not a directory"), std::string::npos) << e.what();
  }
  std::filesystem::create_directory(dir / "folder.json");
  EXPECT_THROW(save_config(AppConfig{}, dir / "folder.json"), std::runtime_error);
}

TEST(ConfigSave, UnknownMembersAreGoneAfterTheNextSave) {
  test::TempDir dir;
  const auto file = dir.write("config.json", R"({"beep": true, "future_option": [1, 2]})");
  save_config(load_config(file), file);
  const std::string text = dir.read("config.json");
  EXPECT_EQ(text.find("future_option"), std::string::npos);
  EXPECT_NE(text.find("\"beep\": true"), std::string::npos);
}

// The switch for recording keys came after files were in use: while it is
// off the file is as it always was, while on it is the last member.
TEST(ConfigSave, RecordKeysIsWrittenLastAndOnlyWhileOn) {
  test::TempDir dir;
  AppConfig cfg;
  cfg.record_keys = true;
  save_config(cfg, dir / "config.json");
  const std::string text = dir.read("config.json");
  const std::string tail = lines({"  \"macro_loop_pause_ms\": 0,", "  \"record_keys\": true", "}"});
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_TRUE(load_config(dir / "config.json").record_keys);

  cfg.record_keys = false;
  save_config(cfg, dir / "config.json");
  EXPECT_EQ(dir.read("config.json"), DEFAULT_TEXT);

  for (const char* text : {R"({"beep": true})", R"({"record_keys": 1})", R"({"record_keys": "true"})"})
    EXPECT_FALSE(AppConfig::from_dict(json::parse(text)).record_keys) << text;
  EXPECT_TRUE(AppConfig::from_dict(json::parse(R"({"record_keys": true})")).record_keys);
}

TEST(ConfigToDict, FieldsInOrderWithTheirKinds) {
  const json::Value d = AppConfig{}.to_dict();
  const char* top[] = {"click", "hotkeys", "always_on_top", "minimize_on_start", "beep",
                       "interval_unit", "window_geometry", "macro_repeat", "macro_speed",
                       "macro_loop_pause_ms"};
  ASSERT_EQ(d.as_object().size(), std::size(top));
  for (std::size_t i = 0; i < std::size(top); ++i) EXPECT_EQ(d.as_object()[i].first, top[i]);
  EXPECT_EQ(d.find("click")->as_object().size(), 18u);
  EXPECT_TRUE(d.find("click")->find("duration_s")->is_double());
  EXPECT_TRUE(d.find("click")->find("hold_ms")->is_int());
  EXPECT_TRUE(d.find("click")->find("sequence")->is_array());
  EXPECT_TRUE(d.find("macro_speed")->is_double());
  EXPECT_TRUE(d.find("macro_repeat")->is_int());
}

// ---- reading -------------------------------------------------------------

struct ReadCase {
  const char* name;
  std::string text;
  std::function<void(AppConfig&)> expected;  // applied to the defaults
};

TEST(ConfigLoad, TolerantReader) {
  const auto defaults = [](AppConfig&) {};
  const ReadCase cases[] = {
      {"array at the top", "[1, 2]", defaults},
      {"number at the top", "5", defaults},
      {"string at the top", "\"config\"", defaults},
      {"null at the top", "null", defaults},
      {"not JSON", "{\"beep\": true", defaults},
      {"empty file", "", defaults},
      {"byte-order mark", "\xEF\xBB\xBF{\"beep\": true}", defaults},
      {"invalid UTF-8", "{\"beep\": true, \"window_geometry\": \"\xC3\x28\"}", defaults},
      {"click as a string keeps the rest",
       R"({"click": "fast", "hotkeys": {"toggle": "f2"}, "beep": true})",
       [](AppConfig& c) { c.hotkeys.toggle = "f2"; c.beep = true; }},
      {"integers truncated toward zero",
       R"({"click": {"hold_ms": 12.9, "jitter_ms": -12.9, "fixed_x": -0.5, "fixed_y": 1e3}})",
       [](AppConfig& c) { c.click.hold_ms = 12; c.click.jitter_ms = -12; c.click.fixed_y = 1000; }},
      {"wrong kinds refused",
       R"({"click": {"hold_ms": true, "restore_cursor": 1, "failsafe": "no", "key": 5,
                     "interval_ms": "50", "duration_s": false, "sequence": "none"},
           "hotkeys": {"panic": 8, "play": null},
           "always_on_top": 1, "interval_unit": ["s"], "macro_speed": "2"})",
       defaults},
      {"integers into floating-point fields",
       R"({"click": {"duration_s": 5, "start_delay_s": 2}, "macro_speed": 3})",
       [](AppConfig& c) { c.click.duration_s = 5.0; c.click.start_delay_s = 2.0; c.macro_speed = 3.0; }},
      {"sequence cleaning",
       R"({"click": {"sequence": [[1, 2], [3.7, -4.2], [1, 2, 3], [1, true], "5,6", [7],
                                  {"x": 1, "y": 2}, [null, 1], [], [-0.9, 8]]}})",
       [](AppConfig& c) { c.click.sequence = {{1, 2}, {3, -4}, {0, 8}}; }},
      {"no range or form tests",
       R"({"click": {"interval_ms": 0, "repeat_mode": "sometimes"}, "hotkeys": {"toggle": "F6"},
           "interval_unit": "h", "macro_speed": 0, "macro_repeat": -1})",
       [](AppConfig& c) {
         c.click.interval_ms = 0;
         c.click.repeat_mode = "sometimes";
         c.hotkeys.toggle = "F6";
         c.interval_unit = "h";
         c.macro_speed = 0.0;
         c.macro_repeat = -1;
       }},
      {"later of two equal keys wins",
       R"({"beep": true, "click": {"key": "a"}, "beep": false, "click": {"key": "b", "key": "c"}})",
       [](AppConfig& c) { c.click.key = "c"; }},
      {"nested records are not taken as top-level fields",
       R"({"hotkeys": "f1", "click": [], "always_on_top": true})",
       [](AppConfig& c) { c.always_on_top = true; }},
      {"widest integers still fit",
       R"({"click": {"repeat_count": 9223372036854775807, "fixed_x": -9223372036854775808,
                     "sequence": [[2147483647, -2147483648]]}})",
       [](AppConfig& c) {
         c.click.repeat_count = 9223372036854775807;
         c.click.fixed_x = -9223372036854775807 - 1;
         c.click.sequence = {{2147483647, -2147483647 - 1}};
       }},
      // Numbers with no integer value fail the whole file: everything above
      // that was readable is dropped as well.
      {"NaN in an integer field", R"({"beep": true, "click": {"interval_ms": NaN}})", defaults},
      {"Infinity in an integer field", R"({"beep": true, "macro_repeat": Infinity})", defaults},
      {"-Infinity in an integer field", R"({"beep": true, "click": {"hold_ms": -Infinity}})", defaults},
      {"NaN in a point", R"({"beep": true, "click": {"sequence": [[1, 2], [NaN, 3]]}})", defaults},
      {"Infinity in a point", R"({"beep": true, "click": {"sequence": [[1, Infinity]]}})", defaults},
      {"integer beyond 64 bits", R"({"beep": true, "click": {"hold_ms": 9223372036854775808}})",
       defaults},
      {"float beyond 64 bits", R"({"beep": true, "macro_loop_pause_ms": 1e19})", defaults},
      {"coordinate beyond 32 bits", R"({"beep": true, "click": {"sequence": [[2147483648, 0]]}})",
       defaults},
      {"negative coordinate beyond 32 bits",
       R"({"beep": true, "click": {"sequence": [[0, -2147483649.5]]}})", defaults},
      {"NaN in a refused point stays harmless",
       R"({"beep": true, "click": {"sequence": [[NaN, 1, 2]]}})", [](AppConfig& c) { c.beep = true; }},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto file = dir.write("config.json", c.text);
    AppConfig expected;
    c.expected(expected);
    EXPECT_EQ(load_config(file), expected) << c.name;
    EXPECT_EQ(dir.read("config.json"), c.text) << c.name << ": the file was touched";
  }
}

TEST(ConfigLoad, NaNAndInfinityAreTakenByFloatingPointFields) {
  test::TempDir dir;
  const auto file = dir.write(
      "config.json", R"({"click": {"duration_s": NaN, "start_delay_s": Infinity}, "macro_speed": -Infinity})");
  const AppConfig cfg = load_config(file);
  EXPECT_TRUE(std::isnan(cfg.click.duration_s));
  EXPECT_EQ(cfg.click.start_delay_s, std::numeric_limits<double>::infinity());
  EXPECT_EQ(cfg.macro_speed, -std::numeric_limits<double>::infinity());
}

TEST(ConfigLoad, MissingFileGivesDefaultsAndCreatesNothing) {
  test::TempDir dir;
  const auto file = dir / "not" / "there" / "config.json";
  EXPECT_EQ(load_config(file), AppConfig{});
  EXPECT_FALSE(std::filesystem::exists(dir / "not"));
  EXPECT_EQ(load_config(dir.path()), AppConfig{});  // a folder, not a file
}

TEST(ConfigLoad, AnUnreadableFileIsKeptBesideItselfBeforeAnySave) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"trailing comma", "{\n  \"beep\": true,\n}"},
      {"byte-order mark", "\xEF\xBB\xBF{\"beep\": true}"},
      {"number out of range", R"({"beep": true, "macro_repeat": 1e19})"},
      {"NaN in an integer field", R"({"click": {"interval_ms": NaN}})"},
      {"not UTF-8", "{\"window_geometry\": \"\xC3\x28\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const auto file = dir.write("config.json", c.text);
    const LoadedConfig loaded = read_config(file);
    EXPECT_EQ(loaded.config, AppConfig{});
    EXPECT_EQ(loaded.notice, "config.json unlesbar – Kopie: config.json.unreadable");
    EXPECT_EQ(dir.read("config.json.unreadable"), c.text);
    EXPECT_EQ(dir.read("config.json"), c.text);

    // The save on close replaces config.json, never the copy.
    AppConfig changed;
    changed.beep = true;
    save_config(changed, file);
    EXPECT_EQ(load_config(file), changed);
    EXPECT_EQ(dir.read("config.json.unreadable"), c.text);
  }
}

TEST(ConfigLoad, EarlierCopiesAreKeptAndTheSameFileIsKeptOnce) {
  test::TempDir dir;
  const auto file = dir.write("config.json", "{,}");
  EXPECT_EQ(read_config(file).notice, "config.json unlesbar – Kopie: config.json.unreadable");
  save_config(AppConfig{}, file);

  // Broken again later: the first copy stays, the new one gets a number.
  dir.write("config.json", "{\"beep\": tru}");
  EXPECT_EQ(read_config(file).notice, "config.json unlesbar – Kopie: config.json.unreadable.1");
  // A start that ends without a save (a crash) finds the same file again:
  // it is named again, not copied a third time.
  EXPECT_EQ(read_config(file).notice, "config.json unlesbar – Kopie: config.json.unreadable.1");
  EXPECT_EQ(dir.read("config.json.unreadable"), "{,}");
  EXPECT_EQ(dir.read("config.json.unreadable.1"), "{\"beep\": tru}");
  EXPECT_FALSE(std::filesystem::exists(dir / "config.json.unreadable.2"));
}

TEST(ConfigLoad, AReadableOrMissingFileGetsNoNoticeAndNoCopy) {
  test::TempDir dir;
  EXPECT_EQ(read_config(dir / "config.json").notice, std::nullopt);
  const auto file = dir.write("config.json", R"({"beep": true, "unbekannt": [1, 2]})");
  const LoadedConfig loaded = read_config(file);
  EXPECT_EQ(loaded.notice, std::nullopt);
  EXPECT_TRUE(loaded.config.beep);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ConfigLoad, AnUnreadableLinkedFileIsKeptAsItsContent) {
  // Dotfile managers link config.json to a file elsewhere: the copy holds
  // that file's bytes, and the save that follows goes through the link.
  test::TempDir dir;
  std::filesystem::create_directory(dir / "dotfiles");
  std::filesystem::create_directory(dir / "conf");
  dir.write("dotfiles/config.json", "{\"beep\": true,}");
  const auto link = dir / "conf" / "config.json";
  std::error_code no_links;
  std::filesystem::create_symlink("../dotfiles/config.json", link, no_links);
  if (no_links) GTEST_SKIP() << "no symbolic links here: " << no_links.message();
  EXPECT_EQ(read_config(link).notice, "config.json unlesbar – Kopie: config.json.unreadable");
  save_config(AppConfig{}, link);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(load_config(link), AppConfig{});
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "conf" / "config.json.unreadable"));
  EXPECT_EQ(dir.read("conf/config.json.unreadable"), "{\"beep\": true,}");
}

TEST(ConfigFromDict, FailsWithTheFieldNameForNumbersWithoutIntegerValue) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"click": {"interval_ms": NaN}})", "„interval_ms“: NaN ist keine ganze Zahl."},
      {R"({"macro_repeat": -Infinity})", "„macro_repeat“: -Infinity ist keine ganze Zahl."},
      {R"({"click": {"sequence": [[Infinity, 1]]}})", "„sequence“: Infinity ist keine ganze Zahl."},
      {R"({"click": {"fixed_x": 1e19}})", "„fixed_x“: 1e+19 liegt außerhalb des erlaubten Bereichs."},
      {R"({"click": {"sequence": [[1, 3000000000]]}})",
       "„sequence“: 3000000000 liegt außerhalb des erlaubten Bereichs."},
  };
  for (const auto& c : cases) {
    try {
      AppConfig::from_dict(json::parse(c.text));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ConfigFill, ChangesTheGivenRecordAndIgnoresNonObjects) {
  ClickSettings click;
  click.key = "x";
  EXPECT_EQ(&_fill(click, json::parse("[1]")), &click);
  EXPECT_EQ(click.key, "x");
  _fill(click, json::parse(R"({"button": "right", "unknown": 1})"));
  EXPECT_EQ(click.button, "right");
  EXPECT_EQ(click.key, "x");

  Hotkeys keys;
  _fill(keys, json::parse(R"({"record": "", "play": "ctrl+p"})"));
  EXPECT_EQ(keys, (Hotkeys{"f6", "f8", "f7", "", "ctrl+p"}));

  AppConfig cfg;
  _fill(cfg, json::parse(R"({"click": {"key": "q"}, "hotkeys": {"toggle": "f1"}, "beep": true})"));
  EXPECT_EQ(cfg.click, ClickSettings{});
  EXPECT_EQ(cfg.hotkeys, Hotkeys{});
  EXPECT_TRUE(cfg.beep);
}

// ---- the folder ----------------------------------------------------------

#if !defined(_WIN32) && !defined(__APPLE__)

// Sets environment variables for one test; the old values come back after it.
class ConfigEnvironmentTest : public ::testing::Test {
 protected:
  void set(const char* name, const char* value) {
    environment_.set(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

 private:
  test::ScopedEnvironment environment_;
};

TEST_F(ConfigEnvironmentTest, ConfigDirFollowsXdgConfigHome) {
  set("HOME", "/home/tester");
  set("XDG_CONFIG_HOME", "/xdg/conf");
  EXPECT_EQ(config_dir(), std::filesystem::path("/xdg/conf/tivorn"));
  set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(config_dir(), std::filesystem::path("/home/tester/.config/tivorn"));
  // The XDG rules count an empty or relative value as unset.
  set("XDG_CONFIG_HOME", "");
  EXPECT_EQ(config_dir(), std::filesystem::path("/home/tester/.config/tivorn"));
  set("XDG_CONFIG_HOME", "relative/conf");
  EXPECT_EQ(config_dir(), std::filesystem::path("/home/tester/.config/tivorn"));
}

TEST_F(ConfigEnvironmentTest, DefaultPathIsConfigJsonInTheFolder) {
  test::TempDir dir;
  set("XDG_CONFIG_HOME", dir.path().c_str());
  EXPECT_EQ(load_config(), AppConfig{});
  EXPECT_FALSE(std::filesystem::exists(dir / "tivorn"));
  AppConfig cfg;
  cfg.beep = true;
  save_config(cfg);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "tivorn" / "config.json"));
  EXPECT_EQ(load_config(), cfg);
}
#endif

}  // namespace
}  // namespace tivorn
