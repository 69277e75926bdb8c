// The real window with the null input facility: title, size limits, the two
// views, tab pages, scrolling, geometry restore and plain-text fields.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>

#include "gui/theme.h"
#include "gui_fixture.h"
#include "unicode.h"

namespace tivorn {
namespace {

using test::GuiTest;
using test::pump_until;
using test::settle;
using unicode::upper;

// The minimum size is what the compact view needs with its texts, and
// never below five centimetres either way; it holds from the start.
TEST_F(GuiTest, TitleAndMinimumSizeOfAtLeastFiveCentimetres) {
  open();
  EXPECT_EQ(tk_.call({"wm", "title", "."}), "Tivorn");
  const double five_cm = tk_.call_double({"winfo", "fpixels", ".", "5c"});
  const long long least = static_cast<long long>(std::trunc(five_cm));
  const auto minimum = tk_.call_list({"wm", "minsize", "."});
  ASSERT_EQ(minimum.size(), 2u);
  EXPECT_GE(tk_.to_int(minimum[0]), least);
  EXPECT_GE(tk_.to_int(minimum[1]), least);
  // A quick cross-check of the conversion: 5 cm is 50/25.4 inches.
  const double per_inch = tk_.call_double({"winfo", "fpixels", ".", "1i"});
  EXPECT_NEAR(five_cm, per_inch * 50 / 25.4, 0.01);
}

// A window manager that ignores the minimum (Wine's X windows carry none)
// makes the window smaller: the window asks for its minimum again. Tk on
// X11 undoes such a resize by itself, so the window's handler is handed the
// size here as such a manager would report it; the Wine test of the
// program makes the X window smaller for real.
TEST_F(GuiTest, AWindowMadeSmallerFromOutsideReturnsToItsMinimum) {
  open();
  resize(720, 860);
  const auto minimum = tk_.call_list({"wm", "minsize", "."});
  ASSERT_EQ(minimum.size(), 2u);
  app_->_on_resize(".", 150, 120);
  EXPECT_TRUE(pump_until(tk_, [&] {
    return tk_.call({"winfo", "width", "."}) == minimum[0] &&
           tk_.call({"winfo", "height", "."}) == minimum[1];
  })) << tk_.call({"winfo", "width", "."}) << "x" << tk_.call({"winfo", "height", "."});
  EXPECT_TRUE(compact_shown());
}

// The wanted family where Tk has it, in whatever case it was named; else the
// family of TkFixedFont, never a proportional substitute of the system's.
TEST_F(GuiTest, BaseFontFallsBackToTheFixedFontWhereTheFamilyIsMissing) {
  const std::string fixed = tk_.call({"font", "actual", "TkFixedFont", "-family"});
  const auto families = tk_.call_list({"font", "families"});
  ASSERT_FALSE(families.empty());
  std::string other = families.front();
  for (const auto& family : families)
    if (family != fixed) other = family;
  std::string shouted = other;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const struct {
    std::string wanted, family;
  } cases[] = {{other, other}, {shouted, shouted}, {"", fixed}, {"Keine Schrift 7f3a", fixed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    const Font font = resolve_base_font(tk_, c.wanted, 12);
    EXPECT_EQ(font.family, c.family);
    EXPECT_EQ(font.size, 12);
  }
}

// The look is monospaced everywhere, fields included: Ttk's entries, spin
// boxes and combo boxes take their font from their own option, not from
// the style.
TEST_F(GuiTest, EveryFieldWritesInTheBaseFont) {
  open();
  const std::string family = tk_.call({"font", "actual", FONT.arg(), "-family"});
  const std::string size = tk_.call({"font", "actual", FONT.arg(), "-size"});
  std::vector<std::string> pending{"."};
  std::map<std::string, int> fields;
  while (!pending.empty()) {
    const std::string widget = pending.back();
    pending.pop_back();
    for (const std::string& child : tk_.call_list({"winfo", "children", widget})) pending.push_back(child);
    const std::string kind = tk_.call({"winfo", "class", widget});
    if (kind != "TEntry" && kind != "TSpinbox" && kind != "TCombobox") continue;
    ++fields[kind];
    const std::string font = tk_.call({widget, "cget", "-font"});
    EXPECT_EQ(tk_.call({"font", "actual", font, "-family"}), family) << widget;
    EXPECT_EQ(tk_.call({"font", "actual", font, "-size"}), size) << widget;
  }
  EXPECT_GT(fields["TEntry"], 0);
  EXPECT_GT(fields["TSpinbox"], 0);
  EXPECT_GT(fields["TCombobox"], 0);
}

TEST_F(GuiTest, FullViewIsPackedAfterBuildingAndBothDecisionsWaitForTheFirstResize) {
  open();
  EXPECT_FALSE(app_->_mini.has_value());
  EXPECT_FALSE(app_->_stacked.has_value());
  EXPECT_EQ(tk_.call_list({"pack", "slaves", "."}), std::vector<std::string>{app_->full.path()});
  EXPECT_EQ(tk_.call({"grid", "slaves", app_->mini_btns}), "");
}

TEST_F(GuiTest, WindowSizeChoosesTheView) {
  open();
  struct Case {
    int width, height;
    bool compact;
  };
  // The smallest window there is: the minimum, which follows the fonts.
  const auto minimum = tk_.call_list({"wm", "minsize", "."});
  ASSERT_EQ(minimum.size(), 2u);
  const int min_w = static_cast<int>(tk_.to_int(minimum[0]));
  const int min_h = static_cast<int>(tk_.to_int(minimum[1]));
  ASSERT_LT(min_w, STACK_BELOW_W);
  const Case cases[] = {{600, 460, false}, {599, 800, true}, {800, 459, true},
                        {720, 860, false}, {STACK_BELOW_W, min_h, true}, {min_w, min_h, true},
                        {600, 460, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    resize(c.width, c.height);
    EXPECT_EQ(compact_shown(), c.compact);
    EXPECT_EQ(app_->_mini, c.compact);
  }
}

TEST_F(GuiTest, CompactButtonsStackBelowThreeHundredPixels) {
  open();
  auto info = [&](const tk::Widget& w) {
    auto words = tk_.call_list({"grid", "info", w});
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) out[words[i]] = words[i + 1];
    return out;
  };
  resize(299, 400);
  EXPECT_EQ(app_->_stacked, true);
  auto start = info(app_->mini_start), stop = info(app_->mini_stop);
  EXPECT_EQ(start["-row"], "0");
  EXPECT_EQ(start["-column"], "0");
  EXPECT_EQ(start["-pady"], "0 4");
  EXPECT_EQ(stop["-row"], "1");
  EXPECT_EQ(stop["-column"], "0");
  EXPECT_EQ(tk_.call({"grid", "rowconfigure", app_->mini_btns, 1, "-uniform"}), "m");

  resize(300, 400);
  EXPECT_EQ(app_->_stacked, false);
  start = info(app_->mini_start);
  stop = info(app_->mini_stop);
  EXPECT_EQ(start["-row"], "0");
  EXPECT_EQ(stop["-row"], "0");
  EXPECT_EQ(stop["-column"], "1");
  EXPECT_EQ(start["-padx"], "0 3");
  EXPECT_EQ(stop["-padx"], "3 0");
  // The stacked arrangement's settings are gone.
  EXPECT_EQ(tk_.call({"grid", "rowconfigure", app_->mini_btns, 1, "-uniform"}), "");
  EXPECT_EQ(tk_.call({"grid", "columnconfigure", app_->mini_btns, 1, "-uniform"}), "m");
  // Both buttons are laid out side by side with equal widths.
  EXPECT_EQ(tk_.call_int({"winfo", "width", app_->mini_start}),
            tk_.call_int({"winfo", "width", app_->mini_stop}));
}

TEST_F(GuiTest, CompactUnitTagFollowsTheUnitLabel) {
  open();
  const std::pair<const char*, const char*> cases[] = {{"Klicks pro Sekunde", "/s"},
                                                       {"Sekunden", "s"},
                                                       {"Minuten", "min"},
                                                       {"Millisekunden", "ms"},
                                                       {"Stunden", "ms"},
                                                       {"[exit]", "ms"}};
  for (const auto& [label, tag] : cases) {
    app_->unit.set(label);
    EXPECT_EQ(app_->mini_unit.cget("-text"), tag) << label;
  }
}

TEST_F(GuiTest, TabTitlesInOrderFirstSelected) {
  open();
  std::vector<std::string> titles;
  for (const tk::Widget& page : pages()) titles.push_back(app_->notebook.call("tab", {page, "-text"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"KLICKEN", "POSITION", "MAKRO", "SETUP"}));
  EXPECT_EQ(app_->notebook.call("select"), pages().front().path());
}

TEST_F(GuiTest, EveryPageHasItsCardsInOrder) {
  open();
  const std::vector<std::vector<std::string>> expected = {
      {"AKTION", "TEMPO", "DAUER"},
      {"WO", "PUNKTE", "EXTRAS"},
      {"AUFNAHME", "ABSPIELEN", "DATEI"},
#if defined(__APPLE__)
      {"HOTKEYS", "FENSTER", "PROFIL", "MACOS"},
#else
      {"HOTKEYS", "FENSTER", "PROFIL"},
#endif
  };
  auto all = pages();
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(card_titles(all[i]), expected[i]);
    // One shadowed wrap per card, packed into the page's content frame.
    EXPECT_EQ(tk_.call_list({"pack", "slaves", page_content(all[i])}).size(), expected[i].size());
  }
}

TEST_F(GuiTest, HotkeyRowsInTableOrderWithTheirButtons) {
  open();
  auto setup = pages().at(3);
  std::vector<std::string> rows;
  for (const tk::Widget& label : of_class(page_content(setup), "TLabel")) {
    auto info = tk_.call_list({"grid", "info", label});
    if (label.cget("-style") == "Panel.TLabel" && info.size() > 5 && info[3] == "0" &&
        label.cget("-text") != "")
      rows.push_back(label.cget("-text"));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Start / Stopp", "Not-Aus", "Position merken", "Aufnehmen",
                                            "Abspielen"}));
  ASSERT_EQ(app_->hotkey_buttons.size(), 5u);
  ASSERT_EQ(app_->hotkey_labels.size(), 5u);
  EXPECT_EQ(tk_.call({"grid", "info", app_->hotkey_buttons.at("record")}).find("-row 4") !=
                std::string::npos,
            true);
  // Each button captures its own field.
  app_->hotkey_buttons.at("panic").call("invoke");
  app_->hotkey_buttons.at("panic").call("invoke");
  EXPECT_TRUE(tk_.background_errors().empty());
}

TEST_F(GuiTest, CompactAndTempoIntervalFieldsShareOneVariable) {
  open();
  int spinboxes_on_interval = 0, boxes_on_unit = 0;
  for (const tk::Widget& w : of_class(tk_.root(), "TSpinbox"))
    if (w.cget("-textvariable") == app_->interval.name()) ++spinboxes_on_interval;
  for (const tk::Widget& w : of_class(tk_.root(), "TCombobox"))
    if (w.cget("-textvariable") == app_->unit.name()) ++boxes_on_unit;
  EXPECT_EQ(spinboxes_on_interval, 2);
  EXPECT_EQ(boxes_on_unit, 1);
}

TEST_F(GuiTest, PointListLooksAndBehavesAsConfigured) {
  open();
  const tk::Widget& list = app_->seq_list;
  EXPECT_EQ(list.cget("-height"), "7");
  EXPECT_EQ(list.cget("-exportselection"), "0");
  EXPECT_EQ(list.cget("-activestyle"), "none");
  EXPECT_EQ(list.cget("-selectbackground"), "#000000");
  EXPECT_EQ(list.cget("-highlightthickness"), "2");
  EXPECT_TRUE(app_->sequence.empty());
}

TEST_F(GuiTest, ScrollBarOnlyWhileThePageIsTallerThanItsCanvas) {
  open();
  const tk::Widget page = pages().front();
  const tk::Widget bar = page_bar(page);
  const tk::Widget canvas = page_canvas(page);
  auto content_height = [&] { return tk_.call_int({"winfo", "reqheight", page_content(page)}); };
  auto bar_shown = [&] { return tk_.call({"winfo", "manager", bar}) == "grid"; };

  resize(600, 460);
  ASSERT_GT(content_height(), tk_.call_int({"winfo", "height", canvas}));
  EXPECT_TRUE(bar_shown());
  canvas.call("yview", {"scroll", 3, "units"});
  EXPECT_GT(tk_.call_double({"lindex", canvas.call("yview"), 0}), 0.0);

  resize(720, 1000);
  ASSERT_LE(content_height(), tk_.call_int({"winfo", "height", canvas}));
  EXPECT_FALSE(bar_shown());
  // Back at the top.
  EXPECT_EQ(tk_.to_list(canvas.call("yview")), (std::vector<std::string>{"0.0", "1.0"}));
  // The content spans the canvas's whole width.
  EXPECT_EQ(tk_.call_int({"winfo", "width", page_content(page)}),
            tk_.call_int({"winfo", "width", canvas}));

  resize(600, 460);
  EXPECT_TRUE(bar_shown());
}

// The scroll bar's thumb stands out from its track, also under the pointer.
TEST_F(GuiTest, ScrollBarThumbIsClearlyDarkerThanItsTrack) {
  open();
  auto brightness = [&](const std::string& color) {
    long long sum = 0;
    for (const std::string& part : tk_.call_list({"winfo", "rgb", ".", color})) sum += tk_.to_int(part);
    return sum / 3 / 257;  // 0 (black) to 255 (white)
  };
  const long long track = brightness(tk_.call({"ttk::style", "lookup", "Vertical.TScrollbar", "-troughcolor"}));
  for (const char* state : {"!active", "active"}) {
    SCOPED_TRACE(state);
    const long long thumb = brightness(
        tk_.call({"ttk::style", "lookup", "Vertical.TScrollbar", "-background", tk::list({state})}));
    EXPECT_GE(track - thumb, 96) << "thumb " << thumb << ", track " << track;
  }
}

// Hints wrap at their card's width: one line where the page is wide, more
// where it is narrow, never beyond the card.
TEST_F(GuiTest, HintsWrapAtTheWidthOfTheirCard) {
  open();
  app_->notebook.call("select", {2});
  const std::string text = "Klicks, Ziehen und Scrollen. Klicks hier im Fenster zählen nicht.";
  tk::Widget hint;
  for (const tk::Widget& label : of_class(page_content(pages().at(2)), "TLabel"))
    if (label.cget("-text") == text) hint = label;
  ASSERT_FALSE(hint.path().empty());
  const tk::Widget card(tk_, tk_.call({"winfo", "parent", hint}));
  const long long one_line =
      tk_.call_int({"font", "metrics", tk_.call({"ttk::style", "lookup", "Muted.TLabel", "-font"}),
                    "-displayof", hint, "-linespace"});
  std::vector<long long> wraps;
  // Tall enough that the page needs no scroll bar, which would narrow it.
  for (const int width : {600, 1260}) {
    SCOPED_TRACE(width);
    resize(width, 1000);
    const long long wrap = tk_.call_int({"winfo", "pixels", hint, hint.cget("-wraplength")});
    EXPECT_EQ(wrap, tk_.call_int({"winfo", "width", card}) - 24);
    EXPECT_LE(tk_.call_int({"winfo", "width", hint}), wrap);
    // The text fits one line in the narrowest full view (it was cut into
    // two at a fixed 480 pixels).
    EXPECT_LT(tk_.call_int({"winfo", "height", hint}), 2 * one_line);
    wraps.push_back(wrap);
  }
  EXPECT_EQ(wraps[1] - wraps[0], 1260 - 600);
}

TEST_F(GuiTest, WheelScrollsTwoUnitsPerNotchOnlyWhereThereIsSomethingToScroll) {
  open();
  resize(600, 460);
  const tk::Widget page = pages().front();
  const tk::Widget canvas = page_canvas(page);
  auto top = [&] { return tk_.call_double({canvas, "canvasy", 0}); };
  // Where one and two of Tk's scroll units take the page, asked of Tk: the
  // size of a unit follows from the canvas's height, insets and
  // -yscrollincrement and from Tk's rounding, all of which differ with the
  // fonts of the machine.
  const double start = top();
  auto after_units = [&](int units) {
    canvas.call("yview", {"scroll", units, "units"});
    const double reached = top();
    canvas.call("yview", {"moveto", 0});
    return reached;
  };
  const double one_unit = after_units(1);
  const double two_units = after_units(2);
  ASSERT_EQ(top(), start);
  ASSERT_GT(one_unit, start);
  ASSERT_GT(two_units, one_unit) << "the page is too short to tell one unit from two";

  // Through the application-wide bindings, delivered to any widget.
  tk_.call({"event", "generate", app_->status_label, "<Button-5>", "-when", "now"});
  EXPECT_EQ(top(), two_units);
  tk_.call({"event", "generate", app_->start_btn, "<Button-4>", "-when", "now"});
  EXPECT_EQ(top(), start);
  tk_.call({"event", "generate", ".", "<MouseWheel>", "-delta", -120, "-when", "now"});
  EXPECT_EQ(top(), two_units);
  tk_.call({"event", "generate", ".", "<MouseWheel>", "-delta", 120, "-when", "now"});
  EXPECT_EQ(top(), start);
  app_->_on_wheel({0, 0});  // a delta of 0 counts as down
  EXPECT_EQ(top(), two_units);
  app_->_on_wheel({4, 0});
  EXPECT_EQ(top(), start);

  // Compact view: nothing moves.
  resize(599, 460);
  app_->_on_wheel({5, 0});
  EXPECT_EQ(top(), start);

  // A page that fits: nothing moves.
  resize(720, 1000);
  ASSERT_EQ(tk_.to_list(canvas.call("yview")), (std::vector<std::string>{"0.0", "1.0"}));
  const double fitting_start = top();
  app_->_on_wheel({5, 0});
  EXPECT_EQ(top(), fitting_start);
  EXPECT_TRUE(tk_.background_errors().empty());
}

// A combo or spin box turns its value by wheel only while it has the
// keyboard focus; over any other the page scrolls as everywhere else.
TEST_F(GuiTest, WheelOverAFieldScrollsThePageUnlessTheFieldHasTheFocus) {
  open();
  resize(600, 460);
  const tk::Widget page = pages().front();
  const tk::Widget canvas = page_canvas(page);
  auto top = [&] { return tk_.call_double({canvas, "canvasy", 0}); };
  // The page's spin box for the hold time sits beside the button's combo box.
  std::string spin;
  for (const std::string& child : tk_.call_list({"winfo", "children", tk_.call({"winfo", "parent", app_->button_box})}))
    if (tk_.call({"winfo", "class", child}) == "TSpinbox") spin = child;
  ASSERT_FALSE(spin.empty());
  const std::string box = app_->button_box.path();

  struct Notch {
    std::string sequence;
    std::vector<tk::Arg> extra;
  };
  const Notch notches[] = {{"<Button-5>", {}}, {"<MouseWheel>", {"-delta", -120}}};
  // Off the ends, so that a turn either way changes the value.
  tk_.call({spin, "set", 50});
  for (const std::string& field : {box, spin}) {
    for (const Notch& notch : notches) {
      SCOPED_TRACE(field + " " + notch.sequence);
      auto wheel = [&] {
        std::vector<tk::Arg> words{"event", "generate", field, notch.sequence};
        for (const tk::Arg& word : notch.extra) words.push_back(word);
        words.insert(words.end(), {"-when", "now"});
        tk_.call(words);
      };
      canvas.call("yview", {"moveto", 0});
      tk_.call({"focus", "-force", app_->start_btn});
      settle(tk_);
      const std::string before = tk_.call({field, "get"});
      const double start = top();
      wheel();
      EXPECT_EQ(tk_.call({field, "get"}), before) << "the value turned without the focus";
      EXPECT_GT(top(), start) << "the page did not scroll";

      canvas.call("yview", {"moveto", 0});
      tk_.call({"focus", "-force", field});
      settle(tk_);
      ASSERT_EQ(tk_.call({"focus"}), field);
      wheel();
      EXPECT_NE(tk_.call({field, "get"}), before) << "the focused field did not turn";
      EXPECT_EQ(top(), start) << "the page scrolled under the focused field";
      tk_.call({field, "set", before});
    }
  }
  EXPECT_TRUE(tk_.background_errors().empty());
}

// Replaces `wm` and `winfo` for the time of a test: geometry requests for the
// root are recorded instead of applied, and the screen has a chosen size.
class FakeScreen {
 public:
  FakeScreen(tk::Interp& tk, int width, int height) : tk_(tk), cb_(tk) {
    replace("wm", [this](const tk::Args& args) -> std::string {
      if (args.size() == 3 && args[0] == "geometry" && args[1] == ".") {
        requested.push_back(args[2]);
        return "";
      }
      return forward("wm", args);
    });
    replace("winfo", [this, width, height](const tk::Args& args) -> std::string {
      if (args.size() == 2 && args[0] == "screenwidth") return std::to_string(width);
      if (args.size() == 2 && args[0] == "screenheight") return std::to_string(height);
      return forward("winfo", args);
    });
  }
  ~FakeScreen() {
    for (const std::string name : {"wm", "winfo"}) {
      tk_.call({"rename", "::" + name, ""});
      tk_.call({"rename", "::tivorn_test_real_" + name, "::" + name});
    }
  }
  std::vector<std::string> requested;

 private:
  void replace(const std::string& name, tk::Callbacks::ResultFn fn) {
    tk_.call({"rename", "::" + name, "::tivorn_test_real_" + name});
    tk_.call({"rename", cb_.function(std::move(fn)), "::" + name});
  }
  std::string forward(const std::string& name, const tk::Args& args) {
    std::vector<tk::Arg> words{"::tivorn_test_real_" + name};
    words.insert(words.end(), args.begin(), args.end());
    return tk_.call(words);
  }
  tk::Interp& tk_;
  tk::Callbacks cb_;
};

TEST_F(GuiTest, RestoreGeometryAppliesWhatFitsTheScreen) {
  open();
  struct Case {
    std::string geometry;
    int screen_w, screen_h;
    const char* applied;
  };
  const std::string many_digits(200000, '7');
  const Case cases[] = {
      {"", 1920, 1080, "720x860"},
      {"", 1366, 768, "720x688"},
      {"800x600", 1920, 1080, "720x860"},
      {"800x600+100+50", 1920, 1080, "800x600+100+50"},
      {"1936x1056+-8+-8", 1920, 1080, "1936x1056"},
      {"1936x1056--8--8", 1920, 1080, "1936x1056"},
      {"800x600-10+20", 1920, 1080, "800x600"},
      {"800x600+1880+50", 1920, 1080, "800x600"},
      {"800x600+1879+50", 1920, 1080, "800x600+1879+50"},
      {"800x600+100+1040", 1920, 1080, "800x600"},
      {"800x600+0+0", 1920, 1080, "800x600+0+0"},
      {"800x600+120+120 ", 1920, 1080, "720x860"},
      {"800X600+1+1", 1920, 1080, "720x860"},
      {"800x600++1+1", 1920, 1080, "720x860"},
      {"800x600+1", 1920, 1080, "720x860"},
      {"abc", 1920, 1080, "720x860"},
      {"99999999999999999999x600+1+1", 1920, 1080, "720x860"},
      {"999999999x999999999+100+50", 1920, 1080, "999999999x999999999+100+50"},
      {"800x600+0000000100+50", 1920, 1080, "720x860"},
      // A hand-edited file: such strings once overflowed the stack at start-up.
      {many_digits, 1920, 1080, "720x860"},
      {many_digits + "x600+1+1", 1920, 1080, "720x860"},
      {"800x600+1+" + many_digits, 1920, 1080, "720x860"},
      {"800x600+1+1" + many_digits + "x", 1920, 1080, "720x860"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geometry.substr(0, 40));
    FakeScreen screen(tk_, c.screen_w, c.screen_h);
    app_->_restore_geometry(c.geometry);
    EXPECT_EQ(screen.requested, std::vector<std::string>{c.applied});
  }
}

TEST_F(GuiTest, StartUpRestoresTheStoredGeometry) {
  AppConfig config;
  config.window_geometry = "640x500+30+40";
  open(config);
  settle(tk_);
  ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call({"wm", "geometry", "."}) == "640x500+30+40"; }))
      << tk_.call({"wm", "geometry", "."});
}

// Text with Tcl syntax typed key by key into every text field stays text.
TEST_F(GuiTest, TclSyntaxTypedIntoFieldsStaysPlainText) {
  open();
  resize(720, 860);
  const std::string typed = "[set ::pwned 1] $x { \\ [exit]";
  const std::map<char, std::string> keysyms = {
      {'[', "bracketleft"}, {']', "bracketright"}, {'$', "dollar"},    {'{', "braceleft"},
      {'\\', "backslash"},  {' ', "space"},        {':', "colon"},     {'1', "1"}};
  std::vector<tk::Widget> fields;
  for (const char* tk_class : {"TEntry", "TSpinbox", "TCombobox"})
    for (const tk::Widget& w : of_class(tk_.root(), tk_class))
      if (w.cget("-state") == "normal") fields.push_back(w);
  ASSERT_GE(fields.size(), 10u);
  for (const tk::Widget& field : fields) {
    SCOPED_TRACE(field.path());
    // Pages other than the selected one are not mapped; show the field's page.
    for (const tk::Widget& page : pages())
      if (field.path().rfind(page.path() + ".", 0) == 0) app_->notebook.call("select", {page});
    if (field.path().rfind(app_->mini.path() + ".", 0) == 0) {
      resize(599, 800);
    } else {
      resize(720, 860);
    }
    tk_.call({"focus", "-force", field});
    settle(tk_);
    field.call("delete", {0, "end"});
    for (char c : typed) {
      auto named = keysyms.find(c);
      const std::string keysym = named != keysyms.end() ? named->second : std::string(1, c);
      tk_.call({"event", "generate", field, "<KeyPress>", "-keysym", keysym, "-when", "now"});
    }
    settle(tk_);
    EXPECT_EQ(field.call("get"), typed);
    const std::string variable = field.cget("-textvariable");
    if (!variable.empty()) {
      EXPECT_EQ(tk_.call({"set", variable}), typed);
    }
  }
  EXPECT_FALSE(tk_.call_bool({"info", "exists", "::pwned"}));
  EXPECT_TRUE(tk_.alive());
}

TEST_F(GuiTest, HotkeyListenerThatCannotStartIsReportedInTheStatus) {
  facility_->set_listeners_fail("kein Zugriff");
  open();
  EXPECT_EQ(upper(app_->status_label.cget("-text")), "HOTKEYS GEHEN NICHT");
  EXPECT_EQ(app_->_status_active, true);
}

TEST_F(GuiTest, PollKeepsRunning) {
  open();
  app_->inbox.post({"unknown kind", {}});
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->inbox.empty(); }));
  app_->inbox.post({"unknown kind", {}});
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->inbox.empty(); }));
}

}  // namespace
}  // namespace tivorn
