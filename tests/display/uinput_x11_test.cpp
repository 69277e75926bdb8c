// What the uinput facility takes from the X screen under XWayland, shown on
// Xvfb: the screen's size as the layout, the server's keymap and its active
// group for characters.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdlib>

#include "input/uinput_x11.h"
#include "input/uinput_xkb.h"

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
