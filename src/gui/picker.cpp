// Position picker and point list: half-transparent full-screen overlays on
// which one click picks a screen point, the capture of the pointer position,
// and the editing of the point list.
#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "gui/app.h"
#include "gui/session_notice.h"
#include "gui/theme.h"
#include "platform/platform.h"

namespace tivorn {

namespace {

constexpr double OVERLAY_ALPHA = 0.35;
constexpr int BANNER_TOP_PX = 40;
constexpr int LABEL_OFFSET_PX = 18;
constexpr int GRAB_DELAY_MS = 50;
// The grab fails while the overlay is not yet viewable or another client
// holds a grab; it is tried again for about a second. Picking by click works
// without it.
constexpr int GRAB_TRIES = 20;
// How long the pointer rests on the overlay before it takes the keyboard
// back in a Wayland session (see retake_keyboard).
constexpr int REST_MS = 250;

std::string right_aligned(long long number, std::size_t width) {
  std::string text = std::to_string(number);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string sequence_row(std::size_t index, const Point& point) {
  return "  " + right_aligned(static_cast<long long>(index) + 1, 2) + ".   X " +
         right_aligned(point.x, 5) + "   Y " + right_aligned(point.y, 5);
}

// Tk reports pointer coordinates as whole numbers; anything else is not a
// position we could use.
int coordinate(tk::Interp& tk, const std::string& text) {
  return static_cast<int>(tk.to_int(text));
}

// Takes focus and grab for the overlay while it is still the open one;
// retries a failed grab a limited number of times.
void grab_overlay(TivornApp& app, tk::Callbacks& cb, const tk::Widget& overlay, int tries_left) {
  if (!app._picker || !(*app._picker == overlay) || !overlay.exists()) return;
  try {
    app.root.call({"focus", "-force", overlay});
    app.root.call({"grab", "set", overlay});
  } catch (const tk::Error&) {
    if (tries_left > 1)
      cb.after(GRAB_DELAY_MS, [&app, &cb, overlay, tries_left] {
        grab_overlay(app, cb, overlay, tries_left - 1);
      });
  }
}

// Under XWayland the compositor, not X, decides who gets the keys, and tells
// X nothing when it moves them: focus and grab are X's alone. sway gives an
// override-redirect window the keyboard when it maps, and takes it away when
// its focus follows the pointer onto another output (the default), so that
// Escape went to the window there. Mapped anew, the overlay has the keys
// again; this is done whenever the pointer comes to rest on it, on every
// wlroots compositor (seen on sway 1.7, which has no request_activate for
// such windows); the other desktops are left as they were.
void retake_keyboard(TivornApp& app, tk::Callbacks& cb, const tk::Widget& overlay) {
  if (!app._picker || !(*app._picker == overlay) || !overlay.exists()) return;
  app.root.call({"wm", "withdraw", overlay});
  app.root.call({"wm", "deiconify", overlay});
  app.root.update_idletasks();
  grab_overlay(app, cb, overlay, GRAB_TRIES);
}

}  // namespace

void TivornApp::_pick(const std::string& target) {
  if (_picker) return;

  // Commands of an earlier overlay are unreachable now (their overlay is
  // gone); dropping them here rather than in finish keeps a running command
  // from deleting itself.
  _picker_tcl = std::make_unique<tk::Callbacks>(root);
  tk::Callbacks& cb = *_picker_tcl;

  root.call({"wm", "withdraw", "."});
  tk::Widget overlay;
  try {
    overlay = root.make("toplevel", root.root());
    _picker = overlay;
    // One overlay over Tk's screen, or one per display where the system
    // keeps a window on a single display. The first one has focus and grab;
    // the others are its child toplevels, so that the grab covers them and
    // destroying it takes them along.
    std::vector<platform::ScreenArea> areas = platform::picker_areas();
    if (areas.empty())
      areas.push_back({0, 0, static_cast<int>(root.call_int({"winfo", "screenwidth", "."})),
                       static_cast<int>(root.call_int({"winfo", "screenheight", "."}))});
    std::vector<tk::Widget> overlays{overlay};
    for (std::size_t i = 1; i < areas.size(); ++i)
      overlays.push_back(root.make("toplevel", overlay));

    auto finish = [this, overlay, target](std::optional<Point> position) {
      if (!_picker || !(*_picker == overlay)) return;  // a stale event of a closed overlay
      _picker.reset();
      if (overlay.exists()) root.call({"destroy", overlay});
      root.call({"wm", "deiconify", "."});
      if (position) _use_position(target, position->x, position->y);
    };

    for (std::size_t i = 0; i < overlays.size(); ++i) {
      const tk::Widget& window = overlays[i];
      const platform::ScreenArea& area = areas[i];
      root.call({"wm", "overrideredirect", window, 1});
      root.call({"wm", "geometry", window,
                 std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                     std::to_string(area.x) + "+" + std::to_string(area.y)});
      window.configure({"-background", FG, "-cursor", "crosshair"});
      root.call({"wm", "attributes", window, "-topmost", 1});

      tk::Widget banner = root.make(
          "label", window,
          {"-text", "HINKLICKEN  //  ESC ODER RECHTSKLICK = ABBRUCH", "-background", FG, "-foreground",
           BG, "-font", FONT.arg(4, true), "-padx", 16, "-pady", 8, "-highlightthickness", BORDER,
           "-highlightbackground", BG, "-highlightcolor", BG});
      root.call({"place", banner, "-relx", 0.5, "-y", BANNER_TOP_PX, "-anchor", "n"});

      tk::Widget coords = root.make("label", window,
                                    {"-text", "", "-background", BG, "-foreground", FG, "-font",
                                     FONT.arg(0, true), "-padx", 4});

      // Over the banner Tk reports %x/%y relative to the banner (the
      // overlay's binding fires for its children too); the label then sits
      // accordingly.
      auto follow = [this, coords](const tk::Args& a) {
        coords.configure({"-text", a.at(0) + ", " + a.at(1)});
        root.call({"place", coords, "-x", coordinate(root, a.at(2)) + LABEL_OFFSET_PX, "-y",
                   coordinate(root, a.at(3)) + LABEL_OFFSET_PX});
      };
      cb.bind(window.path(), "<Motion>", {"%X", "%Y", "%x", "%y"}, follow);
      if (i == 0 && in_wayland_session() && back_end_in_use(*this) == input::BackEnd::wlroots) {
        // The pending retake and the point of the last one: mapping anew
        // under the pointer brings a motion event of its own, which must
        // not start the next.
        struct Rest {
          std::string pending;
          std::string taken_at;
        };
        auto rest = std::make_shared<Rest>();
        cb.bind(window.path(), "<Motion>", {"%X", "%Y"}, [this, &cb, overlay, rest](const tk::Args& a) {
          const std::string at = a.at(0) + "," + a.at(1);
          if (at == rest->taken_at) return;
          if (!rest->pending.empty()) cb.cancel_after(rest->pending);
          rest->pending = cb.after(REST_MS, [this, &cb, overlay, rest, at] {
            rest->pending.clear();
            rest->taken_at = at;
            retake_keyboard(*this, cb, overlay);
          });
        });
      }
      cb.bind(window.path(), "<Button-1>", {"%X", "%Y"}, [this, finish](const tk::Args& a) {
        finish(Point{coordinate(root, a.at(0)), coordinate(root, a.at(1))});
      });
      for (const char* cancel : {"<Button-3>", "<Button-2>", "<Escape>"})
        cb.bind(window.path(), cancel, {}, [finish](const tk::Args&) { finish(std::nullopt); });
    }

    _picker_cancel = [finish] { finish(std::nullopt); };

    // Tk on X11 forgets an -alpha given before the overlay has its window-
    // manager frame, so the overlay is mapped first; the map and the opacity
    // reach the server together.
    root.update_idletasks();
    for (const tk::Widget& window : overlays) {
      try {
        root.call({"wm", "attributes", window, "-alpha", OVERLAY_ALPHA});
      } catch (const tk::Error&) {
        // No transparency on this platform: the overlay stays opaque.
      }
    }

    // Focus and grab wait until the overlay is on screen, so that Escape
    // reaches it and no other window of ours sees pointer or keys.
    cb.after(GRAB_DELAY_MS, [this, overlay, &cb] { grab_overlay(*this, cb, overlay, GRAB_TRIES); });
    // A window manager that moves the focus elsewhere as our main window
    // disappears (to the window below it) would take Escape away from the
    // overlay: it takes the focus back for as long as it is open.
    cb.bind(overlay.path(), "<FocusOut>", {"%W"}, [this, overlay, &cb](const tk::Args& a) {
      if (a.at(0) != overlay.path()) return;
      cb.after(GRAB_DELAY_MS, [this, overlay] {
        if (!_picker || !(*_picker == overlay) || !overlay.exists()) return;
        try {
          root.call({"focus", "-force", overlay});
        } catch (const tk::Error&) {
        }
      });
    });
  } catch (...) {
    // Never leave the user without a window.
    _picker.reset();
    try {
      if (overlay && overlay.exists()) root.call({"destroy", overlay});
    } catch (const tk::Error&) {
    }
    root.call({"wm", "deiconify", "."});
    throw;
  }
}

void TivornApp::_use_position(const std::string& target, int x, int y) {
  if (target == "sequence") {
    sequence.push_back({x, y});
    _refresh_sequence();
    seq_list.call("see", {"end"});
  } else {
    fx.set(std::to_string(x));
    fy.set(std::to_string(y));
  }
  pos_mode.set(target);
  _sync_state();
  _set_status("Gemerkt: " + std::to_string(x) + ", " + std::to_string(y));
}

void TivornApp::capture_cursor() {
  Point position;
  try {
    position = backend->position();
  } catch (const input::PositionUnknown&) {
    // Under Wayland over a native window: X's last point would be a wrong
    // one, so nothing is stored and the mode stays.
    _set_status("Position unbekannt", true);
    return;
  } catch (const std::exception&) {
    // Nothing is stored; the hotkey simply had no effect apart from saying so.
    _set_status("Position geht nicht", true);
    return;
  }
  const std::string target = pos_mode.get() == "sequence" ? "sequence" : "fixed";
  _use_position(target, position.x, position.y);
}

void TivornApp::_refresh_sequence() {
  seq_list.call("delete", {0, "end"});
  for (std::size_t i = 0; i < sequence.size(); ++i)
    seq_list.call("insert", {"end", sequence_row(i, sequence[i])});
}

std::optional<int> TivornApp::_selected() {
  const auto rows = root.to_list(seq_list.call("curselection"));
  if (rows.empty()) return std::nullopt;
  return static_cast<int>(root.to_int(rows.front()));
}

void TivornApp::_seq_remove() {
  const auto selected = _selected();
  if (!selected || *selected < 0 || *selected >= static_cast<int>(sequence.size())) return;
  sequence.erase(sequence.begin() + *selected);
  _refresh_sequence();
  if (!sequence.empty())
    seq_list.call("selection", {"set", std::min(*selected, static_cast<int>(sequence.size()) - 1)});
}

void TivornApp::_seq_move(int step) {
  const auto selected = _selected();
  if (!selected) return;
  const int from = *selected;
  const int to = from + step;
  const int count = static_cast<int>(sequence.size());
  if (from < 0 || from >= count || to < 0 || to >= count) return;
  std::swap(sequence[from], sequence[to]);
  _refresh_sequence();
  seq_list.call("selection", {"set", to});
}

void TivornApp::_seq_clear() {
  sequence.clear();
  _refresh_sequence();
}

}  // namespace tivorn
