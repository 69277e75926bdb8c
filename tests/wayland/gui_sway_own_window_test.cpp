// Whose window a click lands on under sway, where Tivorn is an XWayland
// window that tiling spreads over the whole first output: an X11 window of
// another client floating over it takes its clicks, and so does the native
// Wayland probe on the second output, which XWayland knows nothing of.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/own_window.h"
#include "input/wlroots/wlr_facility.h"
#include "macro.h"
#include "polling.h"
#include "tk/tk.h"
#include "tk_wait.h"
#include "wayland_rig.h"

// Last: Xlib's macros (None, Bool, …) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tivorn {
namespace {

using test::pump_until;

// A managed X11 window of a connection of its own, titled tivorn-float,
// 200x150.
class FloatingWindow {
 public:
  FloatingWindow() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 150, 0, 0, 0xffffff);
    XStoreName(display_, window_, "tivorn-float");
    // A window of one fixed size is one that sway floats.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = 200;
    hints.min_height = hints.max_height = 150;
    XSetWMNormalHints(display_, window_, &hints);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~FloatingWindow() {
    if (display_) XCloseDisplay(display_);
  }
  FloatingWindow(const FloatingWindow&) = delete;
  FloatingWindow& operator=(const FloatingWindow&) = delete;

  bool opened() const { return display_ != nullptr; }
  // Its size and where its top-left corner lies on the root.
  std::pair<int, int> size() const {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window_, &a);
    return {a.width, a.height};
  }
  std::pair<int, int> place() const {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

class SwayOwnWindow : public test::WaylandRigTest {
 protected:
  // Tivorn tiled alone over the whole first output (800x600), and the other
  // window floating over it at (100, 100), floating by its fixed size and
  // focused, as a click on it would focus it.
  void show_both() {
    // Made here, once the rig's DISPLAY is set (a skipped rig sets none).
    tk_ = std::make_unique<tk::Interp>();
    tk::Interp& tk = *tk_;
    other_ = std::make_unique<FloatingWindow>();
    FloatingWindow& other = *other_;
    tk.call({"wm", "title", ".", "Tivorn"});
    ASSERT_TRUE(pump_until(tk, [&] {
      return tk.call_bool({"winfo", "viewable", "."}) && tk.call_int({"winfo", "width", "."}) >= 700;
    })) << "Tivorn's window did not fill the first output";
    ASSERT_TRUE(other.opened());
    ASSERT_TRUE(pump_until(tk, [&] {
      return rig().swaymsg("'[title=\"^tivorn-float$\"] move to workspace 1, move position 100 100, focus'") &&
             other.place() == std::pair{100, 100} && other.size() == std::pair{200, 150};
    })) << "the other window did not float at (100, 100), 200x150, but at " << other.place().first << ", "
        << other.place().second << ", " << other.size().first << "x" << other.size().second;
  }

  std::unique_ptr<tk::Interp> tk_;
  std::unique_ptr<FloatingWindow> other_;
};

TEST_F(SwayOwnWindow, AnX11WindowFloatingOverOursAndANativeWindowAreNotOurs) {
  show_both();
  const auto ours = own_window_test(*tk_);
  EXPECT_TRUE(ours(50, 50));     // Tivorn beside the floating window
  EXPECT_FALSE(ours(150, 150));  // the floating window over Tivorn
  EXPECT_TRUE(ours(150, 300));   // Tivorn below it
  EXPECT_FALSE(ours(1000, 200)); // the native probe on the second output
}

// Real clicks through sway, the virtual pointer and XWayland, heard by the
// X11 listener: the one on the floating window is recorded, the one on
// Tivorn beside it is not. Tivorn has the focus first, as after a click on
// its record button, and sway then stacks it over the floating window in
// XWayland's order although the floating window stays in front; the press
// on the floating window raises that one before XWayland reports it.
TEST_F(SwayOwnWindow, ARecordingKeepsTheClicksOnTheFloatingWindowAlsoAfterTivornHadTheFocus) {
  show_both();
  ASSERT_TRUE(rig().swaymsg("'[title=\"^Tivorn$\"] focus'"));
  ASSERT_TRUE(pump_until(*tk_, [&] { return own_window_test(*tk_)(150, 150); }))
      << "sway did not stack Tivorn over the floating window in XWayland's order";
  auto facility = std::make_shared<input::wlr::WlrFacility>();
  // A scroll near the floating window's bottom right corner marks the end:
  // the listener's thread handles events in order, so once it asks about
  // such a point everything before has been recorded. (Over the native
  // probe XWayland hears nothing at all.)
  std::atomic<bool> end_seen{false};
  std::atomic<int> asked{0};
  const auto ours = own_window_test(*tk_);
  MacroRecorder recorder(
      [&](int x, int y) {
        if (x >= 290 && y >= 240) {
          end_seen = true;
          return true;
        }
        const bool answer = ours(x, y);
        ++asked;
        return answer;
      },
      facility);
  recorder.start();
  // The clicks come from a thread of their own while Tk's event loop runs,
  // as it always does in the program. Each waits, as a user's would, until
  // the one before has been looked at: the click on Tivorn raises it in
  // XWayland's stacking, and a look after that would find it over the
  // floating window.
  std::thread clicker([&] {
    int presses = 0;
    for (const auto& [x, y] : {std::pair{150, 150}, {50, 50}}) {
      facility->move_pointer(x, y);
      facility->press_button(input::Button::left);
      facility->release_button(input::Button::left);
      ++presses;
      if (!test::wait_until([&] { return asked.load() >= presses; })) return;
    }
    facility->move_pointer(295, 245);
    facility->scroll(0, 1);
  });
  const bool ended = pump_until(*tk_, [&] { return end_seen.load(); });
  clicker.join();
  ASSERT_TRUE(ended);
  const Macro macro = recorder.stop();
  std::vector<std::string> clicks;
  for (const MacroEvent& e : macro.events())
    if (e.kind == "press" || e.kind == "release")
      clicks.push_back(e.kind + " " + std::to_string(e.x) + " " + std::to_string(e.y));
  EXPECT_EQ(clicks, (std::vector<std::string>{"press 150 150", "release 150 150"}));
}

}  // namespace
}  // namespace tivorn
