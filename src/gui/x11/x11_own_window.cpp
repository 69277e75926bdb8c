// X11: the window at a point is the root's child that the server finds
// there in its stacking order: a window manager's frame, an
// override-redirect window (menus, the picker's overlays, other programs'
// pop-ups) or, without a window manager, a client's top-level itself. The
// point is ours when that window is one of Tk's or holds one (the frame
// around one of our top-levels, its title bar and border included).
//
// Which connection made a window shows in its id: the server hands every
// client a base of its own and a mask of the bits the client fills in, the
// same mask for every client. So all of Tk's windows share the base of the
// id of ".", also those of top-levels made after the recording started.
//
// The test runs on the recorder's listener thread over a connection of its
// own (xcb, which needs no locking of its own), never over Tk's.
//
// Under XWayland a point over a native Wayland window is over no X window:
// the root has no child there, so it is not ours. Where a native window
// lies over one of ours, the X server does not know it and the point counts
// as ours.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gui/own_window.h"

namespace tivorn {

namespace {

// A frame holds the client's window a level or two down (some window
// managers put a plate or wrapper between them); deeper lie only the
// client's own child windows, which belong to whoever made the client.
constexpr int FRAME_DEPTH = 3;

class X11OwnWindows {
 public:
  X11OwnWindows(const std::string& screen, std::uint32_t tk_window) {
    int screen_number = 0;
    connection_ = xcb_connect(screen.c_str(), &screen_number);
    if (xcb_connection_has_error(connection_)) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem <= 0 || tk_window == 0) return;
    root_ = it.data->root;
    mask_ = setup->resource_id_mask;
    base_ = tk_window & ~mask_;
    usable_ = true;
  }
  ~X11OwnWindows() { xcb_disconnect(connection_); }
  X11OwnWindows(const X11OwnWindows&) = delete;
  X11OwnWindows& operator=(const X11OwnWindows&) = delete;

  bool at(int x, int y) {
    if (!usable_) return false;
    const xcb_window_t top = top_level_at(x, y);
    return top != XCB_WINDOW_NONE && (ours(top) || holds_ours(top));
  }

 private:
  bool ours(xcb_window_t window) const { return (window & ~mask_) == base_; }

  xcb_window_t top_level_at(int x, int y) {
    // The protocol's coordinates are 16-bit; no window lies beyond them.
    constexpr int lo = std::numeric_limits<std::int16_t>::min();
    constexpr int hi = std::numeric_limits<std::int16_t>::max();
    if (x < lo || x > hi || y < lo || y > hi) return XCB_WINDOW_NONE;
    const auto cookie = xcb_translate_coordinates(connection_, root_, root_, static_cast<std::int16_t>(x),
                                                  static_cast<std::int16_t>(y));
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(connection_, cookie, nullptr);
    if (!reply) return XCB_WINDOW_NONE;
    const xcb_window_t child = reply->child;
    std::free(reply);
    return child;
  }

  // Level by level, each level's questions sent at once, so that a frame
  // costs FRAME_DEPTH round trips however many windows it holds.
  bool holds_ours(xcb_window_t top) {
    std::vector<xcb_window_t> level{top};
    for (int depth = 0; depth < FRAME_DEPTH && !level.empty(); ++depth) {
      std::vector<xcb_query_tree_cookie_t> cookies;
      cookies.reserve(level.size());
      for (xcb_window_t window : level) cookies.push_back(xcb_query_tree(connection_, window));
      std::vector<xcb_window_t> next;
      bool found = false;
      for (const auto& cookie : cookies) {
        xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection_, cookie, nullptr);
        if (!reply) continue;
        const xcb_window_t* children = xcb_query_tree_children(reply);
        const int count = xcb_query_tree_children_length(reply);
        for (int i = 0; i < count; ++i) {
          if (ours(children[i])) found = true;
          next.push_back(children[i]);
        }
        std::free(reply);
      }
      // Every reply is read before returning, or xcb would keep them.
      if (found) return true;
      level = std::move(next);
    }
    return false;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::uint32_t mask_ = 0;
  std::uint32_t base_ = 0;
  bool usable_ = false;
};

}  // namespace

std::function<bool(int, int)> own_window_test(tk::Interp& tk) {
  std::uint32_t tk_window = 0;
  try {
    tk_window = static_cast<std::uint32_t>(std::stoul(tk.call({"winfo", "id", "."}), nullptr, 0));
  } catch (const std::exception&) {
    // No id: nothing counts as ours.
  }
  auto windows = std::make_shared<X11OwnWindows>(tk.call({"winfo", "screen", "."}), tk_window);
  return [windows](int x, int y) { return windows->at(x, y); };
}

}  // namespace tivorn
