#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "settings.h"

namespace tivorn {
namespace {

using Messages = std::vector<std::string>;

struct ValidateCase {
  const char* name;
  std::function<void(ClickSettings&)> change;
  Messages expected;
};

TEST(ClickSettingsValidate, MessagesAndTheirOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ValidateCase cases[] = {
      {"defaults", [](ClickSettings&) {}, {}},
      {"unknown action", [](ClickSettings& s) { s.action = "Mouse"; }, {"Unbekannte Aktion."}},
      {"blank key", [](ClickSettings& s) { s.action = "key"; s.key = " \t\n "; },
       {"Welche Taste? Feld ist leer."}},
      {"empty key", [](ClickSettings& s) { s.action = "key"; s.key = ""; },
       {"Welche Taste? Feld ist leer."}},
      {"blank key with the mouse", [](ClickSettings& s) { s.key = "  "; }, {}},
      {"key with blanks around it", [](ClickSettings& s) { s.action = "key"; s.key = " a "; }, {}},
      {"button tested for keys too",
       [](ClickSettings& s) { s.action = "key"; s.button = "x1"; }, {"Unbekannte Maustaste."}},
      {"button case-sensitive", [](ClickSettings& s) { s.button = "Left"; }, {"Unbekannte Maustaste."}},
      {"unknown click type", [](ClickSettings& s) { s.click_type = "quadruple"; },
       {"Unbekannte Klickart."}},
      {"interval 0", [](ClickSettings& s) { s.interval_ms = 0; }, {"Intervall: mindestens 1 ms."}},
      {"interval 1", [](ClickSettings& s) { s.interval_ms = 1; }, {}},
      {"two negatives, one message",
       [](ClickSettings& s) { s.jitter_ms = -1; s.hold_ms = -5; }, {"Keine negativen Werte."}},
      {"negative position jitter", [](ClickSettings& s) { s.position_jitter_px = -1; },
       {"Keine negativen Werte."}},
      {"count 0 outside count mode", [](ClickSettings& s) { s.repeat_count = 0; }, {}},
      {"count 0 in count mode",
       [](ClickSettings& s) { s.repeat_mode = "count"; s.repeat_count = 0; }, {"Anzahl: mindestens 1."}},
      {"duration 0 outside duration mode", [](ClickSettings& s) { s.duration_s = 0; }, {}},
      {"duration 0 in duration mode",
       [](ClickSettings& s) { s.repeat_mode = "duration"; s.duration_s = 0; }, {"Sekunden: mehr als 0."}},
      {"negative duration", [](ClickSettings& s) { s.repeat_mode = "duration"; s.duration_s = -1; },
       {"Sekunden: mehr als 0."}},
      {"NaN duration never ends",
       [&](ClickSettings& s) { s.repeat_mode = "duration"; s.duration_s = nan; }, {"Sekunden: mehr als 0."}},
      {"negative start delay", [](ClickSettings& s) { s.start_delay_s = -0.5; }, {"Warten: nicht negativ."}},
      {"NaN start delay", [&](ClickSettings& s) { s.start_delay_s = nan; }, {"Warten: nicht negativ."}},
      {"empty list outside sequence mode", [](ClickSettings& s) { s.position_mode = "fixed"; }, {}},
      {"empty list in sequence mode", [](ClickSettings& s) { s.position_mode = "sequence"; },
       {"Noch keine Punkte gesetzt."}},
      {"points in sequence mode",
       [](ClickSettings& s) { s.position_mode = "sequence"; s.sequence = {{1, 2}}; }, {}},
      {"unknown modes pass",
       [](ClickSettings& s) { s.repeat_mode = "forever"; s.position_mode = "somewhere"; }, {}},
      {"interval before delay",
       [](ClickSettings& s) { s.interval_ms = 0; s.start_delay_s = -1; },
       {"Intervall: mindestens 1 ms.", "Warten: nicht negativ."}},
      {"all ten in order",
       [](ClickSettings& s) {
         s.action = "key!";
         s.button = "";
         s.click_type = "";
         s.interval_ms = -3;
         s.hold_ms = -1;
         s.repeat_mode = "count";
         s.repeat_count = -1;
         s.start_delay_s = -1;
         s.position_mode = "sequence";
       },
       {"Unbekannte Aktion.", "Unbekannte Maustaste.", "Unbekannte Klickart.",
        "Intervall: mindestens 1 ms.", "Keine negativen Werte.", "Anzahl: mindestens 1.",
        "Warten: nicht negativ.", "Noch keine Punkte gesetzt."}},
      {"key and duration messages in place",
       [](ClickSettings& s) {
         s.action = "key";
         s.key = "";
         s.button = "none";
         s.repeat_mode = "duration";
         s.duration_s = 0;
       },
       {"Welche Taste? Feld ist leer.", "Unbekannte Maustaste.", "Sekunden: mehr als 0."}},
  };
  for (const auto& c : cases) {
    ClickSettings s;
    c.change(s);
    const ClickSettings before = s;
    EXPECT_EQ(s.validate(), c.expected) << c.name;
    // NaN never compares equal, so records holding one are not compared.
    if (before == before) {
      EXPECT_EQ(s, before) << c.name << ": validate changed the record";
    }
  }
}

TEST(ClickSettingsVocabularies, ClickPairsFollowTheClickTypes) {
  EXPECT_EQ(click_pairs("single"), 1);
  EXPECT_EQ(click_pairs("double"), 2);
  EXPECT_EQ(click_pairs("triple"), 3);
  EXPECT_EQ(click_pairs("Single"), std::nullopt);
  EXPECT_EQ(click_pairs(""), std::nullopt);
}

TEST(ClickSettingsRecord, CopiesOwnTheirPointList) {
  ClickSettings a;
  a.sequence = {{1, 2}};
  ClickSettings b = a;
  b.sequence.push_back({3, 4});
  EXPECT_EQ(a.sequence.size(), 1u);
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace tivorn
