// START to STOPP through the window with the real X11 input: a window of
// our own sits at the fixed point and counts the clicks that reach it, and
// the status block must report the same number once the run has stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "xprobe.h"

namespace tivorn {
namespace {

using support::ProbeEvent;
using support::XProbe;
using test::GuiTest;
using test::pump_until;
using test::settle;

constexpr int POINT_X = 1000;
constexpr int POINT_Y = 800;

class ClickEndToEnd : public GuiTest {
 protected:
  ~ClickEndToEnd() override {
    // The engine uses backend_, which goes before the base's members.
    if (app_) app_->stop_all();
    app_.reset();
  }

  // The count the status block shows, without its grouping points.
  long long shown_count() {
    std::string text = app_->stat_count.cget("-text");
    EXPECT_EQ(text.rfind("KLICKS ", 0), 0u) << text;
    text.erase(0, 7);
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    return std::stoll(text);
  }

  SystemInputBackend backend_{input::system_facility()};
};

TEST_F(ClickEndToEnd, StartClicksAtTheFixedPointAndStopReportsTheCount) {
  // Mapped once constructed; it leaves the keyboard focus where it was.
  XProbe probe(XProbe::Area{POINT_X - 100, POINT_Y - 100, 200, 200}, XProbe::Focus::leave);
  auto left = [&](ProbeEvent::Kind kind) { return static_cast<long long>(probe.count(kind, 1)); };
  auto presses = [&] { return left(ProbeEvent::Kind::button_press); };
  auto releases = [&] { return left(ProbeEvent::Kind::button_release); };

  AppConfig config;
  config.window_geometry = "640x480+0+0";  // well away from the probe
  config.click.interval_ms = 20;
  config.click.position_mode = "fixed";
  config.click.fixed_x = POINT_X;
  config.click.fixed_y = POINT_Y;
  // Clicks go through the X server; hotkeys stay on the null facility.
  app_ = std::make_unique<TivornApp>(tk_, config, &backend_, facility_, &dialogs_);
  settle(tk_);
  // The form is what START reads.
  app_->pos_mode.set("fixed");
  app_->fx.set(std::to_string(POINT_X));
  app_->fy.set(std::to_string(POINT_Y));

  app_->start_btn.call("invoke");
  ASSERT_TRUE(dialogs_.errors().empty()) << dialogs_.errors().front();
  ASSERT_TRUE(app_->engine->running());
  EXPECT_EQ(app_->status_label.cget("-text"), "LÄUFT");
  ASSERT_TRUE(pump_until(tk_, [&] { return presses() >= 5; }));
  ASSERT_TRUE(pump_until(tk_, [&] { return shown_count() >= 1; })) << "the poll shows the ticks";
  EXPECT_EQ(app_->stat_time.cget("-text").rfind("ZEIT 0:", 0), 0u);

  app_->stop_btn.call("invoke");
  ASSERT_TRUE(pump_until(tk_, [&] { return app_->status_label.cget("-text") == "GESTOPPT"; }));
  EXPECT_FALSE(app_->engine->running());
  EXPECT_EQ(app_->start_btn.cget("-state"), "normal");
  EXPECT_EQ(app_->stop_btn.cget("-state"), "disabled");

  // Every click the run counted reaches the probe, and no other.
  const long long count = shown_count();
  EXPECT_GE(count, 5);
  ASSERT_TRUE(pump_until(tk_, [&] { return presses() >= count && releases() >= count; }));
  settle(tk_);
  ASSERT_TRUE(probe.settle());
  EXPECT_EQ(presses(), count);
  EXPECT_EQ(releases(), count);
  for (const ProbeEvent& e : probe.events()) {
    if (e.kind != ProbeEvent::Kind::button_press || e.button != 1) continue;
    EXPECT_EQ(e.x, POINT_X);
    EXPECT_EQ(e.y, POINT_Y);
  }
}

}  // namespace
}  // namespace tivorn
