// What the uinput facility takes from the X server under XWayland, shown on
// Xvfb: the screen's size as the layout, the pointer and the desktop-wide
// listeners, the server's keymap and its active group for characters.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdlib>

#include "input/uinput/uinput_facility.h"
#include "input/uinput/uinput_x11.h"
#include "input/uinput/uinput_xkb.h"

namespace tivorn::input::uinput {
namespace {

XkbCharacterKeys keys_of(const std::shared_ptr<XScreen>& screen) {
  return XkbCharacterKeys([screen] { return screen->keymap(); },
                          [screen](xkb_keymap* keymap) { return screen->active_layout(keymap); });
}

TEST(UinputX11, LayoutIsTheScreenSize) {
  auto screen = XScreen::open();
  ASSERT_NE(screen, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Layout expected{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
  XCloseDisplay(d);
  EXPECT_EQ(screen->layout(), expected);
}

// uinput only writes: the position and the listeners that the window, the
// fail-safe corner and the hotkeys rely on come from X, and so does the
// layout; what the caller gave stays.
TEST(UinputX11, TheSourcesLeftEmptyComeFromX) {
  const Sources sources = from_xwayland({}, XScreen::open());
  ASSERT_TRUE(sources.layout && sources.position && sources.listeners);
  // The X server is taken for XWayland's: over the bare root window X does
  // not see the pointer, over an X window it does.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 321, 234);
  XSync(d, False);
  EXPECT_EQ(sources.position(), (SeenPointer{{321, 234}, false}));
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window window = XCreateWindow(d, DefaultRootWindow(d), 300, 200, 50, 50, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  XMapWindow(d, window);
  XSync(d, False);
  EXPECT_EQ(sources.position(), (SeenPointer{{321, 234}, true}));
  XDestroyWindow(d, window);
  XCloseDisplay(d);
  auto listener = sources.listeners->keyboard_listener({[](const KeyEvent&) {}, [](const KeyEvent&) {}});
  ASSERT_NE(listener, nullptr);
  listener->start();
  listener->stop();

  Sources given;
  given.layout = [] { return Layout{0, 0, 10, 10}; };
  EXPECT_EQ(from_xwayland(std::move(given), XScreen::open()).layout(), (Layout{0, 0, 10, 10}));

  const std::string display = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  const Sources without_x = from_xwayland({}, nullptr);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_FALSE(without_x.layout || without_x.position || without_x.listeners);
}

TEST(UinputX11, NoDisplayNoScreen) {
  const std::string display = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  EXPECT_EQ(XScreen::open(), nullptr);
  setenv("DISPLAY", display.c_str(), 1);
}

// The server's layout is followed: the keymap is read again when a character
// is missing or the active group lies beyond it, and the active group picks
// the layout among several.
TEST(UinputX11, CharactersFollowTheServersLayoutAndGroup) {
  if (std::system("setxkbmap -layout us >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setxkbmap";
  auto screen = XScreen::open();
  ASSERT_NE(screen, nullptr);
  auto keys = keys_of(screen);
  EXPECT_EQ(keys.find(U'a'), (Stroke{KEY_A, {}}));
  EXPECT_EQ(keys.find(U'@'), (Stroke{KEY_2, {KEY_LEFTSHIFT}}));
  EXPECT_EQ(keys.find(U'ä'), std::nullopt);

  ASSERT_EQ(std::system("setxkbmap -layout us,de >/dev/null 2>&1"), 0);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XkbLockGroup(d, XkbUseCoreKbd, 0);
  XSync(d, False);
  EXPECT_EQ(keys.find(U'z'), (Stroke{KEY_Z, {}}));
  EXPECT_EQ(keys.find(U'ä'), std::nullopt);  // only in the layout not in use
  XkbLockGroup(d, XkbUseCoreKbd, 1);
  XSync(d, False);
  EXPECT_EQ(keys.find(U'z'), (Stroke{KEY_Y, {}}));
  EXPECT_EQ(keys.find(U'ä'), (Stroke{KEY_APOSTROPHE, {}}));
  XkbLockGroup(d, XkbUseCoreKbd, 0);
  XSync(d, False);
  XCloseDisplay(d);
  std::system("setxkbmap -layout us >/dev/null 2>&1");
}

}  // namespace
}  // namespace tivorn::input::uinput
