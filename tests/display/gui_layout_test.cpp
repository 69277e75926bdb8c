// Every control within reach and every word whole, at every window size
// from the minimum up: each page of the full view and the compact view are
// walked at a table of sizes, with the texts at their longest (long
// hotkeys, a long status, wide counters). The same file runs on Linux and,
// built for Windows, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/app.h"
#include "input/null/null.h"
#include "layout_walk.h"
#include "scripted_dialogs.h"
#include "tk_wait.h"
#include "unicode.h"

namespace tivorn {
namespace {

using test::describe;
using test::layout_faults;
using test::pump_until;
using test::settle;

// Sizes a user may give the window. Below the minimum the window stays at
// the minimum.
struct Size {
  int width, height;
};
constexpr Size SIZES[] = {
    // The full view: its smallest, low, narrow, the default, wide and large.
    {600, 460}, {600, 520}, {600, 760}, {640, 600}, {720, 860}, {1200, 800}, {1260, 1000},
    // The compact view, side by side and stacked, down to below the minimum.
    {599, 800}, {800, 459}, {420, 300}, {300, 459}, {299, 300}, {260, 320}, {200, 150}, {120, 120}};

// The longest status a start can show: a failed hotkey start beside the
// notice about an unreadable configuration.
const std::string LONG_STATUS =
    "Hotkeys gehen nicht · config.json unlesbar – Kopie: config.json.unreadable.12";

AppConfig long_texts() {
  AppConfig config;
  config.hotkeys.toggle = "ctrl+shift+s";
  config.hotkeys.panic = "ctrl+alt+f12";
  config.hotkeys.capture = "ctrl+alt+shift+space";
  config.hotkeys.record = "ctrl+shift+f9";
  config.hotkeys.play = "ctrl+shift+f10";
  return config;
}

class Layout : public ::testing::Test {
 protected:
  ~Layout() override { app_.reset(); }

  TivornApp& open(AppConfig config) {
    app_ = std::make_unique<TivornApp>(tk_, std::move(config), nullptr, facility_, &dialogs_);
    settle(tk_);
    return *app_;
  }

  // Gives the window the size (or the minimum, where the size is below it)
  // and waits until the view for it is packed. Returns the size reached.
  Size resize(Size wanted) {
    const auto minimum = tk_.call_list({"wm", "minsize", "."});
    const Size size{std::max<int>(wanted.width, static_cast<int>(tk_.to_int(minimum.at(0)))),
                    std::max<int>(wanted.height, static_cast<int>(tk_.to_int(minimum.at(1))))};
    tk_.call({"wm", "geometry", ".",
              std::to_string(wanted.width) + "x" + std::to_string(wanted.height) + "+0+0"});
    const bool mini = size.width < FULL_MIN_W || size.height < FULL_MIN_H;
    EXPECT_TRUE(pump_until(tk_, [&] {
      return tk_.call_int({"winfo", "width", "."}) == size.width &&
             tk_.call_int({"winfo", "height", "."}) == size.height && app_->_mini == mini &&
             tk_.call_bool({"winfo", "ismapped", mini ? app_->mini : app_->full});
    })) << "the window did not reach " << size.width << "x" << size.height;
    settle(tk_);
    return size;
  }

  // Walks what is shown now: every page of the full view, or the compact view.
  void expect_all_within_reach(const std::string& where) {
    if (app_->_mini == true) {
      auto faults = layout_faults(tk_, app_->mini, app_->_scrollers);
      EXPECT_TRUE(faults.empty()) << where << ", compact view:\n" << describe(faults);
      return;
    }
    for (const std::string& page : tk_.call_list({app_->notebook, "tabs"})) {
      app_->notebook.call("select", {page});
      ASSERT_TRUE(pump_until(tk_, [&] { return tk_.call_bool({"winfo", "ismapped", page}); }));
      settle(tk_);
      const std::string title = app_->notebook.call("tab", {page, "-text"});
      auto faults = layout_faults(tk_, app_->full, app_->_scrollers);
      EXPECT_TRUE(faults.empty()) << where << ", page " << title << ":\n" << describe(faults);
      // The page's content spans the whole width of its canvas.
      const tk::Widget& canvas = app_->_scrollers.at(page);
      const std::string content = canvas.call("itemcget", {canvas.call("find", {"all"}), "-window"});
      EXPECT_EQ(tk_.call_int({"winfo", "width", content}), tk_.call_int({"winfo", "width", canvas}))
          << where << ", page " << title << " does not stretch";
    }
    app_->notebook.call("select", {0});
  }

  tk::Interp tk_;
  std::shared_ptr<input::NullFacility> facility_ = std::make_shared<input::NullFacility>();
  test::ScriptedDialogs dialogs_;
  std::unique_ptr<TivornApp> app_;
};

TEST_F(Layout, EveryControlIsWithinReachAtEverySize) {
  open(AppConfig{});
  for (const Size& wanted : SIZES) {
    const Size size = resize(wanted);
    expect_all_within_reach(std::to_string(size.width) + "x" + std::to_string(size.height));
  }
}

TEST_F(Layout, LongTextsStayWholeAtEverySize) {
  open(long_texts());
  facility_->script_positions({{-3840, -2160}});
  app_->_count = 1234567890;
  app_->_set_status(LONG_STATUS, true);
  app_->stat_cps.configure({"-text", "TEMPO 1000.0/S"});
  app_->stat_time.configure({"-text", "ZEIT 1234:56"});
  for (const Size& wanted : SIZES) {
    const Size size = resize(wanted);
    // The poll has shown the count and the pointer position by now.
    ASSERT_TRUE(pump_until(tk_, [&] {
      return app_->stat_hint.cget("-text") == "X/Y -3840, -2160" &&
             app_->mini_count.cget("-text") == "KLICKS 1.234.567.890";
    })) << app_->stat_hint.cget("-text") << " / " << app_->mini_count.cget("-text");
    expect_all_within_reach(std::to_string(size.width) + "x" + std::to_string(size.height));
  }
}

// The minimum size follows what the compact view needs with its texts:
// longer captions and status make it larger, and a window at the old
// minimum grows to the new one; shorter ones make it smaller again.
TEST_F(Layout, TheMinimumFollowsTheTexts) {
  open(AppConfig{});
  auto minimum = [&] {
    const auto words = tk_.call_list({"wm", "minsize", "."});
    return Size{static_cast<int>(tk_.to_int(words.at(0))), static_cast<int>(tk_.to_int(words.at(1)))};
  };
  const Size plain = minimum();
  resize({120, 120});
  app_->cfg.hotkeys = long_texts().hotkeys;
  app_->cfg.hotkeys.toggle = "ctrl+alt+shift+f12";
  app_->_sync_state();
  app_->_set_status(LONG_STATUS, true);
  ASSERT_TRUE(pump_until(tk_, [&] { return minimum().height > plain.height; }));
  const Size longer = minimum();
  EXPECT_GT(longer.width, plain.width);
  ASSERT_TRUE(pump_until(tk_, [&] {
    return tk_.call_int({"winfo", "width", "."}) == longer.width &&
           tk_.call_int({"winfo", "height", "."}) == longer.height;
  })) << tk_.call({"winfo", "width", "."}) << "x" << tk_.call({"winfo", "height", "."});
  settle(tk_);
  const auto faults = layout_faults(tk_, app_->mini, app_->_scrollers);
  EXPECT_TRUE(faults.empty()) << describe(faults);

  app_->cfg.hotkeys = Hotkeys{};
  app_->_sync_state();
  app_->_set_status("Bereit");
  ASSERT_TRUE(pump_until(tk_, [&] { return minimum().height < longer.height; }));
  EXPECT_EQ(minimum().width, plain.width);
  EXPECT_EQ(minimum().height, plain.height);
}

// A status in the smaller font (too long for the big one) never makes the
// status card lower, so the tabs below it stay where they are.
TEST_F(Layout, AnErrorStatusKeepsTheStatusCardsHeight) {
  open(AppConfig{});
  resize({720, 860});
  auto tabs_top = [&] { return tk_.call_int({"winfo", "rooty", app_->notebook}); };
  const long long card = tk_.call_int({"winfo", "height", app_->status_box});
  const long long top = tabs_top();
  // A short one in the big font, one just too long for it that takes one
  // line in the smaller font (found with this machine's fonts), and the
  // normal one again.
  auto width_in = [&](const char* style, const std::string& text) {
    return tk_.call_int({"font", "measure", tk_.call({"ttk::style", "lookup", style, "-font"}),
                         "-displayof", ".", unicode::upper(text)});
  };
  const long long room = tk_.call_int({"winfo", "width", app_->status_box}) - 2 * 14;
  std::string longer = "Fehler: Eingabe";
  while (width_in("Status.TLabel", longer) <= room) longer += " x";
  ASSERT_LT(width_in("MiniStatus.TLabel", longer), room - 20);
  for (const std::string& status : {std::string("Fehler: x"), longer, std::string("Bereit")}) {
    SCOPED_TRACE(status);
    app_->_set_status(status, true);
    settle(tk_);
    EXPECT_EQ(tk_.call_int({"winfo", "height", app_->status_box}), card);
    EXPECT_EQ(tabs_top(), top);
  }
}

// A long status takes more lines in a narrow window and fewer again once it
// is widened.
TEST_F(Layout, StatusReflowsWhenTheWindowIsWidened) {
  open(AppConfig{});
  app_->_set_status(LONG_STATUS, true);
  for (const tk::Widget& label : {app_->status_label, app_->mini_status}) {
    const bool mini = label == app_->mini_status;
    resize(mini ? Size{260, 320} : Size{600, 600});
    const long long narrow = tk_.call_int({"winfo", "height", label});
    resize(mini ? Size{599, 320} : Size{1260, 600});
    const long long wide = tk_.call_int({"winfo", "height", label});
    EXPECT_LT(wide, narrow) << label.path();
  }
}

// Where every widget of the shown view (and of its selected page) is and
// whether it is on screen, as one text per widget.
std::map<std::string, std::string> placement(tk::Interp& tk, const std::string& widget) {
  std::map<std::string, std::string> out;
  std::vector<std::string> pending{widget};
  while (!pending.empty()) {
    const std::string w = pending.back();
    pending.pop_back();
    if (!tk.call_bool({"winfo", "ismapped", w})) {
      out[w] = "unmapped";
      continue;
    }
    out[w] = tk.call({"winfo", "rootx", w}) + "," + tk.call({"winfo", "rooty", w}) + " " +
             tk.call({"winfo", "width", w}) + "x" + tk.call({"winfo", "height", w});
    for (const std::string& child : tk.call_list({"winfo", "children", w})) pending.push_back(child);
  }
  return out;
}

// After a resize the layout is whole once the window's Configure has been
// handled and the idle work it queued has run: nothing that comes later (a
// repaint, the window system's answers, the poll) may still change it. The
// sizes switch views and cross the widths where the status wraps, the
// pointer position moves below the counters and the pages scroll.
TEST_F(Layout, AResizeSettlesInItsOwnTurn) {
  facility_->script_positions({{-3840, -2160}});
  open(long_texts());
  app_->_count = 1234567890;
  app_->_set_status(LONG_STATUS, true);
  resize({720, 860});
  // The count and the pointer position shown now, not by a poll in the
  // middle of the resizes.
  app_->_poll();
  ASSERT_TRUE(pump_until(tk_, [&] {
    return app_->stat_hint.cget("-text") == "X/Y -3840, -2160" &&
           app_->stat_count.cget("-text") == "KLICKS 1.234.567.890";
  }));
  const Size sizes[] = {{1260, 1000}, {600, 760}, {420, 300}, {600, 760}, {640, 600},
                        {600, 760},   {1200, 800}, {600, 760}, {599, 760}, {600, 760}};
  // Runs after the window's own handler of the event; what the status lines
  // are told then must be what they keep.
  std::string configured, told;
  auto status_options = [&] {
    std::string out;
    for (const tk::Widget& label : {app_->status_label, app_->mini_status})
      for (const char* option : {"-wraplength", "-font", "-padding"}) out += label.cget(option) + ";";
    return out;
  };
  tk::Callbacks watch(tk_);
  watch.bind(".", "<Configure>", {"%W", "%w", "%h"}, [&](const tk::Args& a) {
    if (a.at(0) != ".") return;
    configured = a.at(1) + "x" + a.at(2);
    told = status_options();
  });
  for (const Size& wanted : sizes) {
    const auto minimum = tk_.call_list({"wm", "minsize", "."});
    const std::string where =
        std::to_string(std::max<long long>(wanted.width, tk_.to_int(minimum.at(0)))) + "x" +
        std::to_string(std::max<long long>(wanted.height, tk_.to_int(minimum.at(1))));
    SCOPED_TRACE(where);
    configured.clear();
    tk_.call({"wm", "geometry", ".", where});
    ASSERT_TRUE(pump_until(tk_, [&] { return configured == where; })) << configured;
    tk_.call({"update", "idletasks"});
    const tk::Widget& view = app_->_mini == true ? app_->mini : app_->full;
    const auto faults = layout_faults(tk_, view, app_->_scrollers);
    EXPECT_TRUE(faults.empty()) << describe(faults);
    const auto turn = placement(tk_, view.path());
    settle(tk_);
    EXPECT_EQ(placement(tk_, view.path()), turn) << "the layout changed after its turn";
    EXPECT_EQ(status_options(), told) << "the status was fitted to another width";
  }
}

}  // namespace
}  // namespace tivorn
