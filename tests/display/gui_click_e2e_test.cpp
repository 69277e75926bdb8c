// START to STOPP through the window with the real X11 input: a window of
// our own sits at the fixed point and counts the clicks that reach it, and
// the status block must report the same number once the run has stopped.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace tivorn {
namespace {

using test::GuiTest;
using test::pump_until;
using test::settle;

// An override-redirect window on its own connection that notes every
// button-1 press and release inside it (root coordinates).
class ClickProbe {
 public:
  ClickProbe(int x, int y, int width, int height) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display_, window_);
    XFlush(display_);
  }
  ~ClickProbe() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  ClickProbe(const ClickProbe&) = delete;
  ClickProbe& operator=(const ClickProbe&) = delete;

  bool usable() const { return display_ != nullptr; }
  bool mapped() {
    drain();
    return mapped_;
  }
  const std::vector<std::pair<int, int>>& presses() {
    drain();
    return presses_;
  }
  int releases() {
    drain();
    return releases_;
  }

 private:
  // Reads what the server has sent so far; never waits.
  void drain() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == MapNotify) mapped_ = true;
      if (event.type == ButtonPress && event.xbutton.button == Button1)
        presses_.emplace_back(event.xbutton.x_root, event.xbutton.y_root);
      if (event.type == ButtonRelease && event.xbutton.button == Button1) ++releases_;
    }
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  bool mapped_ = false;
  std::vector<std::pair<int, int>> presses_;
  int releases_ = 0;
};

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
  ClickProbe probe(POINT_X - 100, POINT_Y - 100, 200, 200);
  ASSERT_TRUE(probe.usable());
  ASSERT_TRUE(pump_until(tk_, [&] { return probe.mapped(); }));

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
  ASSERT_TRUE(pump_until(tk_, [&] { return probe.presses().size() >= 5; }));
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
  ASSERT_TRUE(pump_until(tk_, [&] {
    return static_cast<long long>(probe.presses().size()) >= count && probe.releases() >= count;
  }));
  settle(tk_);
  EXPECT_EQ(static_cast<long long>(probe.presses().size()), count);
  EXPECT_EQ(probe.releases(), count);
  for (const auto& [x, y] : probe.presses()) {
    EXPECT_EQ(x, POINT_X);
    EXPECT_EQ(y, POINT_Y);
  }
}

}  // namespace
}  // namespace tivorn
