// The position picker against a real X server (driven by xdotool), the
// capture of the pointer position and the editing of the point list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/theme.h"
#include "gui_fixture.h"
#include "xdotool.h"

namespace tivorn {
namespace {

using test::pump_until;
using test::settle;
using test::xdotool;

class Picker : public test::GuiTest {
 protected:
  void SetUp() override {
    open();
    // The POSITION page is shown so the point list has its real height.
    app_->notebook.call("select", {pages().at(1)});
    settle(tk_);
    ASSERT_EQ(tk_.call({"wm", "state", "."}), "normal");
  }

  // Opens the picker and waits until the overlay is on screen with focus
  // and grab, so that real clicks and keys reach it.
  tk::Widget open_picker(const std::string& target) {
    app_->_pick(target);
    EXPECT_TRUE(app_->_picker.has_value());
    if (!app_->_picker) return {};
    tk::Widget overlay = *app_->_picker;
    EXPECT_TRUE(pump_until(tk_, [&] {
      return tk_.call_bool({"winfo", "viewable", overlay}) &&
             tk_.call({"focus"}) == overlay.path() && tk_.call({"grab", "current"}) == overlay.path();
    })) << "overlay never got focus and grab";
    return overlay;
  }

  void wait_closed() {
    EXPECT_TRUE(pump_until(tk_, [&] {
      return !app_->_picker && tk_.call({"wm", "state", "."}) == "normal";
    })) << "picker did not close";
    settle(tk_);
  }

  std::vector<tk::Widget> toplevels() { return of_class(tk_.root(), "Toplevel"); }
  std::vector<std::string> rows() { return tk_.call_list({app_->seq_list, "get", 0, "end"}); }
  std::optional<int> selection() { return app_->_selected(); }
  std::string status() { return app_->status_label.cget("-text"); }

  void set_points(const std::vector<Point>& points) {
    app_->sequence = points;
    app_->_refresh_sequence();
  }

  // Fixed point, mode, point list and status as they stand.
  struct Form {
    std::string fx, fy, mode, status;
    std::vector<Point> sequence;
    bool operator==(const Form&) const = default;
  };
  Form form() {
    return {app_->fx.get(), app_->fy.get(), app_->pos_mode.get(), status(), app_->sequence};
  }
  void set_form(const std::string& x, const std::string& y, const std::string& mode) {
    app_->fx.set(x);
    app_->fy.set(y);
    app_->pos_mode.set(mode);
  }
};

std::map<std::string, std::string> place_info(tk::Interp& tk, const tk::Widget& widget) {
  auto words = tk.call_list({"place", "info", widget});
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) out[words[i]] = words[i + 1];
  return out;
}

TEST_F(Picker, OverlayCoversTheScreenAboveAHiddenMainWindow) {
  const std::size_t toplevels_before = toplevels().size();
  tk::Widget overlay = open_picker("fixed");
  ASSERT_TRUE(overlay);

  EXPECT_EQ(tk_.call({"winfo", "parent", overlay}), ".");
  EXPECT_EQ(tk_.call({"winfo", "class", overlay}), "Toplevel");
  EXPECT_EQ(tk_.call({"wm", "state", "."}), "withdrawn");
  EXPECT_TRUE(tk_.call_bool({"wm", "overrideredirect", overlay}));
  const long long sw = tk_.call_int({"winfo", "screenwidth", "."});
  const long long sh = tk_.call_int({"winfo", "screenheight", "."});
  EXPECT_EQ(tk_.call({"wm", "geometry", overlay}),
            std::to_string(sw) + "x" + std::to_string(sh) + "+0+0");
  // Where the server actually put it.
  EXPECT_EQ(tk_.call_int({"winfo", "rootx", overlay}), 0);
  EXPECT_EQ(tk_.call_int({"winfo", "rooty", overlay}), 0);
  EXPECT_EQ(tk_.call_int({"winfo", "width", overlay}), sw);
  EXPECT_EQ(tk_.call_int({"winfo", "height", overlay}), sh);
  EXPECT_EQ(overlay.cget("-background"), "#000000");
  EXPECT_EQ(overlay.cget("-cursor"), "crosshair");
  EXPECT_TRUE(tk_.call_bool({"wm", "attributes", overlay, "-topmost"}));
  EXPECT_DOUBLE_EQ(tk_.call_double({"wm", "attributes", overlay, "-alpha"}), 0.35);

  // Banner: top centre 40 px below the top edge; the coordinate label waits
  // for the first motion.
  auto labels = of_class(overlay, "Label");
  ASSERT_EQ(labels.size(), 2u);
  const tk::Widget& banner = labels[0];
  const tk::Widget& coords = labels[1];
  EXPECT_EQ(banner.cget("-text"), "HINKLICKEN  //  ESC ODER RECHTSKLICK = ABBRUCH");
  EXPECT_EQ(banner.cget("-background"), "#000000");
  EXPECT_EQ(banner.cget("-foreground"), "#ffffff");
  EXPECT_EQ(banner.cget("-highlightbackground"), "#ffffff");
  EXPECT_EQ(banner.cget("-highlightthickness"), "3");
  EXPECT_EQ(tk_.to_list(banner.cget("-font")),
            (std::vector<std::string>{FONT.family, std::to_string(FONT.size + 4), "bold"}));
  auto placed = place_info(tk_, banner);
  EXPECT_EQ(placed["-relx"], "0.5");
  EXPECT_EQ(placed["-y"], "40");
  EXPECT_EQ(placed["-anchor"], "n");
  settle(tk_);
  const long long banner_w = tk_.call_int({"winfo", "width", banner});
  EXPECT_EQ(tk_.call_int({"winfo", "y", banner}), 40);
  EXPECT_LE(std::abs(tk_.call_int({"winfo", "x", banner}) + banner_w / 2 - sw / 2), 1);
  EXPECT_EQ(coords.cget("-text"), "");
  EXPECT_EQ(coords.cget("-background"), "#ffffff");
  EXPECT_EQ(tk_.to_list(coords.cget("-font")),
            (std::vector<std::string>{FONT.family, std::to_string(FONT.size), "bold"}));
  EXPECT_FALSE(tk_.call_bool({"winfo", "ismapped", coords}));

  // The label follows the pointer 18 px to the right and below.
  EXPECT_TRUE(xdotool("mousemove 200 300"));
  ASSERT_TRUE(pump_until(tk_, [&] { return coords.cget("-text") == "200, 300"; }))
      << coords.cget("-text");
  placed = place_info(tk_, coords);
  EXPECT_EQ(placed["-x"], "218");
  EXPECT_EQ(placed["-y"], "318");
  EXPECT_TRUE(xdotool("mousemove 900 700"));
  ASSERT_TRUE(pump_until(tk_, [&] { return coords.cget("-text") == "900, 700"; }));
  EXPECT_EQ(place_info(tk_, coords)["-x"], "918");

  // A second pick while one is open is ignored.
  app_->_pick("sequence");
  EXPECT_EQ(app_->_picker, overlay);
  EXPECT_EQ(toplevels().size(), toplevels_before + 1);

  EXPECT_TRUE(xdotool("key Escape"));
  wait_closed();
  EXPECT_FALSE(overlay.exists());
  EXPECT_EQ(toplevels().size(), toplevels_before);
  EXPECT_TRUE(tk_.background_errors().empty()) << tk_.background_errors().front();
}

// The keyboard listener sees Escape wherever the focus is; while the
// overlay is open it cancels the pick as Escape on the overlay does.
TEST_F(Picker, EscapeThroughTheKeyboardListenerCancelsToo) {
  set_form("5", "6", "fixed");
  const Form before = form();
  tk::Widget overlay = open_picker("sequence");
  ASSERT_TRUE(overlay);
  app_->inbox.post({"hotkey", {std::string("esc")}});
  wait_closed();
  EXPECT_FALSE(overlay.exists());
  EXPECT_EQ(form(), before);
}

TEST_F(Picker, CancellingRestoresTheWindowAndChangesNothing) {
  const char* cancels[] = {"key Escape", "click 3", "click 2"};
  set_points({{5, 6}});
  for (const char* cancel : cancels) {
    SCOPED_TRACE(cancel);
    for (const char* target : {"fixed", "sequence"}) {
      SCOPED_TRACE(target);
      set_form("11", "22", "cursor");
      app_->_set_status("Bereit");
      const Form before = form();
      tk::Widget overlay = open_picker(target);
      ASSERT_TRUE(overlay);
      EXPECT_TRUE(xdotool("mousemove 640 360"));
      EXPECT_TRUE(xdotool(cancel));
      wait_closed();
      EXPECT_FALSE(overlay.exists());
      EXPECT_EQ(form(), before);
      EXPECT_EQ(rows().size(), 1u);
    }
  }
  EXPECT_TRUE(tk_.background_errors().empty()) << tk_.background_errors().front();
}

TEST_F(Picker, LeftClickUsesThePoint) {
  struct Case {
    const char* target;
    int x, y;
    std::vector<Point> points_before;
    const char* expect_fx;
    const char* expect_fy;
    std::vector<Point> expect_points;
  };
  const Case cases[] = {
      {"fixed", 0, 0, {{1, 2}}, "0", "0", {{1, 2}}},
      {"fixed", 640, 360, {}, "640", "360", {}},
      {"sequence", 640, 360, {{1, 2}}, "7", "8", {{1, 2}, {640, 360}}},
      {"sequence", 0, 0, {}, "7", "8", {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    set_points(c.points_before);
    set_form("7", "8", "cursor");
    ASSERT_TRUE(open_picker(c.target));
    EXPECT_TRUE(
        xdotool("mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1"));
    wait_closed();
    EXPECT_EQ(app_->fx.get(), c.expect_fx);
    EXPECT_EQ(app_->fy.get(), c.expect_fy);
    EXPECT_EQ(app_->pos_mode.get(), c.target);
    EXPECT_EQ(app_->sequence, c.expect_points);
    EXPECT_EQ(rows().size(), c.expect_points.size());
    EXPECT_EQ(status(), "GEMERKT: " + std::to_string(c.x) + ", " + std::to_string(c.y));
  }
  // The appended row of the second point, as the user reads it.
  set_points({{1, 2}});
  ASSERT_TRUE(open_picker("sequence"));
  EXPECT_TRUE(xdotool("mousemove 640 360 click 1"));
  wait_closed();
  EXPECT_EQ(rows().back(), "   2.   X   640   Y   360");
  EXPECT_TRUE(tk_.background_errors().empty()) << tk_.background_errors().front();
}

TEST_F(Picker, AppendedPointIsScrolledIntoView) {
  std::vector<Point> many;
  for (int i = 0; i < 20; ++i) many.push_back({i, i});
  set_points(many);
  settle(tk_);
  ASSERT_LT(tk_.call_double({"lindex", tk_.call({app_->seq_list, "yview"}), 1}), 1.0)
      << "the list must be longer than its window for this test";
  ASSERT_TRUE(open_picker("sequence"));
  EXPECT_TRUE(xdotool("mousemove 10 20 click 1"));
  wait_closed();
  ASSERT_EQ(rows().size(), 21u);
  EXPECT_DOUBLE_EQ(tk_.call_double({"lindex", tk_.call({app_->seq_list, "yview"}), 1}), 1.0);
}

TEST_F(Picker, RefusedTransparencyLeavesAnOpaqueOverlayThatStillPicks) {
  // A window manager interface that refuses -alpha, as some platforms do.
  tk_.call({"rename", "::wm", "::real_wm"});
  tk_.call({"proc", "::wm", "args",
            "if {[lsearch -exact $args -alpha] >= 0 && [llength $args] > 3} {\n"
            "  error {setting -alpha is not supported}\n"
            "}\n"
            "uplevel 1 [list ::real_wm {*}$args]"});
  tk::Widget overlay = open_picker("fixed");
  ASSERT_TRUE(overlay);
  EXPECT_DOUBLE_EQ(tk_.call_double({"::real_wm", "attributes", overlay, "-alpha"}), 1.0);
  EXPECT_TRUE(tk_.call_bool({"wm", "overrideredirect", overlay}));
  EXPECT_TRUE(xdotool("mousemove 321 123 click 1"));
  wait_closed();
  EXPECT_EQ(app_->fx.get(), "321");
  EXPECT_EQ(app_->fy.get(), "123");
  tk_.call({"rename", "::wm", ""});
  tk_.call({"rename", "::real_wm", "::wm"});
}

TEST_F(Picker, RowsLineUpAndWideNumbersAreWrittenInFull) {
  std::vector<Point> points = {{100, -20}, {123456, -123456}, {0, 0}, {-5, 99999},
                               {1, 2},     {3, 4},            {5, 6}, {7, 8},
                               {9, 10},    {-1280, 1024}};
  set_points(points);
  const std::vector<std::string> expected = {
      "   1.   X   100   Y   -20",     "   2.   X 123456   Y -123456",
      "   3.   X     0   Y     0",     "   4.   X    -5   Y 99999",
      "   5.   X     1   Y     2",     "   6.   X     3   Y     4",
      "   7.   X     5   Y     6",     "   8.   X     7   Y     8",
      "   9.   X     9   Y    10",     "  10.   X -1280   Y  1024"};
  EXPECT_EQ(rows(), expected);
  // Redrawing replaces every row and drops the selection.
  tk_.call({app_->seq_list, "selection", "set", 3});
  set_points({{1, 1}});
  EXPECT_EQ(rows(), std::vector<std::string>{"   1.   X     1   Y     1"});
  EXPECT_EQ(selection(), std::nullopt);
}

TEST_F(Picker, ListEditing) {
  const std::vector<Point> three = {{1, 1}, {2, 2}, {3, 3}};
  enum class Op { remove, up, down, clear };
  struct Case {
    const char* name;
    std::vector<Point> before;
    std::optional<int> selected;
    Op op;
    std::vector<Point> after;
    std::optional<int> selected_after;
  };
  const Case cases[] = {
      {"remove last of three", three, 2, Op::remove, {{1, 1}, {2, 2}}, 1},
      {"remove middle", three, 1, Op::remove, {{1, 1}, {3, 3}}, 1},
      {"remove first", three, 0, Op::remove, {{2, 2}, {3, 3}}, 0},
      {"remove only row", {{9, 9}}, 0, Op::remove, {}, std::nullopt},
      {"remove without selection", three, std::nullopt, Op::remove, three, std::nullopt},
      {"up on first", three, 0, Op::up, three, 0},
      {"down on last", three, 2, Op::down, three, 2},
      {"up without selection", three, std::nullopt, Op::up, three, std::nullopt},
      {"down without selection", three, std::nullopt, Op::down, three, std::nullopt},
      {"up", three, 2, Op::up, {{1, 1}, {3, 3}, {2, 2}}, 1},
      {"down", three, 0, Op::down, {{2, 2}, {1, 1}, {3, 3}}, 1},
      {"clear", three, 1, Op::clear, {}, std::nullopt},
      {"clear empty", {}, std::nullopt, Op::clear, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_points(c.before);
    if (c.selected) tk_.call({app_->seq_list, "selection", "set", *c.selected});
    ASSERT_EQ(selection(), c.selected);
    set_form("4", "5", "sequence");
    app_->_set_status("Bereit");
    switch (c.op) {
      case Op::remove: app_->_seq_remove(); break;
      case Op::up: app_->_seq_move(-1); break;
      case Op::down: app_->_seq_move(+1); break;
      case Op::clear: app_->_seq_clear(); break;
    }
    EXPECT_EQ(app_->sequence, c.after);
    EXPECT_EQ(rows().size(), c.after.size());
    EXPECT_EQ(selection(), c.selected_after);
    // The list operations leave mode, fixed point and status alone.
    EXPECT_EQ(app_->pos_mode.get(), "sequence");
    EXPECT_EQ(app_->fx.get(), "4");
    EXPECT_EQ(status(), "BEREIT");
  }
  // The rows are redrawn with their new numbers.
  set_points(three);
  tk_.call({app_->seq_list, "selection", "set", 0});
  app_->_seq_move(+1);
  EXPECT_EQ(rows(), (std::vector<std::string>{"   1.   X     2   Y     2", "   2.   X     1   Y     1",
                                               "   3.   X     3   Y     3"}));
}

TEST_F(Picker, CaptureTakesThePointerPosition) {
  struct Case {
    const char* mode;
    const char* expect_mode;
    const char* expect_fx;
    const char* expect_fy;
    std::vector<Point> expect_points;
  };
  const Case cases[] = {
      {"cursor", "fixed", "321", "-45", {{8, 8}}},
      {"fixed", "fixed", "321", "-45", {{8, 8}}},
      {"sequence", "sequence", "1", "2", {{8, 8}, {321, -45}}},
  };
  facility_->script_positions({{321.7, -45.2}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    set_points({{8, 8}});
    set_form("1", "2", c.mode);
    app_->capture_cursor();
    EXPECT_EQ(app_->pos_mode.get(), c.expect_mode);
    EXPECT_EQ(app_->fx.get(), c.expect_fx);
    EXPECT_EQ(app_->fy.get(), c.expect_fy);
    EXPECT_EQ(app_->sequence, c.expect_points);
    EXPECT_EQ(rows().size(), c.expect_points.size());
    EXPECT_EQ(status(), "GEMERKT: 321, -45");
  }
}

TEST_F(Picker, CaptureWithoutAPositionStoresNothing) {
  set_points({{8, 8}});
  for (const char* mode : {"cursor", "sequence"}) {
    SCOPED_TRACE(mode);
    set_form("1", "2", mode);
    const std::vector<Point> points = app_->sequence;
    facility_->fail_on("position", 1, "Zeiger weg");
    EXPECT_NO_THROW(app_->capture_cursor());
    EXPECT_EQ(app_->fx.get(), "1");
    EXPECT_EQ(app_->fy.get(), "2");
    EXPECT_EQ(app_->pos_mode.get(), mode);
    EXPECT_EQ(app_->sequence, points);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(status(), "POSITION GEHT NICHT");
  }
  // A position the facility cannot tell (NaN, or unknown under Wayland over
  // a native window) is no position either, and the status says so.
  for (const auto& unknown : {std::pair<double, double>{std::nan(""), 5.0}, input::NullFacility::UNKNOWN}) {
    facility_->script_positions({unknown});
    set_form("1", "2", "cursor");
    EXPECT_NO_THROW(app_->capture_cursor());
    EXPECT_EQ(app_->fx.get(), "1");
    EXPECT_EQ(app_->pos_mode.get(), "cursor");
    EXPECT_EQ(status(), "POSITION UNBEKANNT");
  }
}

}  // namespace
}  // namespace tivorn
