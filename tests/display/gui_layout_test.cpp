// Every control within reach and every word whole, at every window size
// from the minimum up: each page of the full view and the compact view are
// walked at a table of sizes, with the texts at their longest (long
// hotkeys, a long status, wide counters). The same file runs on Linux and,
// built for Windows, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/app.h"
#include "input/null/null.h"
#include "layout_walk.h"
#include "scripted_dialogs.h"
#include "tk_wait.h"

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

}  // namespace
}  // namespace tivorn
