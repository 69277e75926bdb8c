// Which desktop's binding lines the Wayland card offers, and the lines on
// the user's hotkeys (here on Linux, whose keysym names the lines use).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "gui/desktop_bindings.h"

namespace tivorn {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(DesktopBindings, TheDesktopComesFromItsNamesOrItsCompositor) {
  struct Case {
    const char* current;
    const char* swaysock;
    const char* hyprland;
    Desktop expected;
  };
  const Case cases[] = {
      {"sway", nullptr, nullptr, Desktop::sway},
      {"sway:wlroots", nullptr, nullptr, Desktop::sway},
      {"Hyprland", nullptr, nullptr, Desktop::hyprland},
      {"GNOME", nullptr, nullptr, Desktop::gnome},
      {"ubuntu:GNOME", nullptr, nullptr, Desktop::gnome},
      {"KDE", nullptr, nullptr, Desktop::kde},
      {"XFCE", nullptr, nullptr, Desktop::other},
      {"", nullptr, nullptr, Desktop::other},
      {nullptr, nullptr, nullptr, Desktop::other},
      // Without a login manager nobody sets the names; the compositor's
      // own variables still tell.
      {nullptr, "/run/user/1000/sway-ipc.sock", nullptr, Desktop::sway},
      {"", "", "abc_123", Desktop::hyprland},
      // The names win over a compositor's variable left over in the
      // environment.
      {"KDE", "/run/user/1000/sway-ipc.sock", nullptr, Desktop::kde},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current ? c.current : "(none)");
    EXPECT_EQ(desktop_from(c.current, c.swaysock, c.hyprland), c.expected);
  }
}

TEST(DesktopBindings, EveryCommandOnItsDefaultKeyOneLineEach) {
  struct Case {
    Desktop desktop;
    std::string first_line;
    std::string where_starts;
  };
  const Case cases[] = {
      {Desktop::sway, "bindsym F6 exec tivorn --toggle", "sway: in ~/.config/sway/config"},
      {Desktop::hyprland, "bind = , F6, exec, tivorn --toggle", "Hyprland: in ~/.config/hypr/hyprland.conf"},
      {Desktop::gnome, "F6   tivorn --toggle", "GNOME: Einstellungen → Tastatur"},
      {Desktop::kde, "F6   tivorn --toggle", "KDE Plasma: Systemeinstellungen → Tastatur"},
      {Desktop::other, "F6   tivorn --toggle", "In den Einstellungen des Desktops"},
  };
  const std::vector<std::pair<std::string, std::string>> commands = {
      {"F6", "--toggle"}, {"F8", "--panic"}, {"F7", "--capture"}, {"F9", "--record"}, {"F10", "--play"}};
  for (const Case& c : cases) {
    const DesktopBindings bindings = desktop_bindings(c.desktop, Hotkeys{});
    SCOPED_TRACE(bindings.where);
    EXPECT_EQ(bindings.where.rfind(c.where_starts, 0), 0u);
    const auto lines = lines_of(bindings.lines);
    ASSERT_EQ(lines.size(), commands.size());
    EXPECT_EQ(lines.front(), c.first_line);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string key = commands[i].first;
      EXPECT_TRUE(lines[i].find(key + " ") != std::string::npos || lines[i].find(key + ",") != std::string::npos)
          << lines[i];
      EXPECT_EQ(lines[i].substr(lines[i].size() - commands[i].second.size() - 7), "tivorn " + commands[i].second);
    }
  }
}

// The line of the start/stop command on one hotkey, per desktop: modifiers
// and keys in each configuration's own names, the shown combo for the
// desktops whose dialogs take the key pressed; a key without a keysym name
// becomes a comment that names it instead of a line the desktop rejects.
TEST(DesktopBindings, TheLinesFollowTheHotkeyInEachDesktopsNames) {
  struct Case {
    std::string combo;
    std::string sway, hyprland, gnome;
  };
  const Case cases[] = {
      {"ctrl+shift+f6", "bindsym Ctrl+Shift+F6 exec tivorn --toggle", "bind = CTRL SHIFT, F6, exec, tivorn --toggle",
       "Strg + Umschalt + F6   tivorn --toggle"},
      {"alt+cmd+a", "bindsym Mod1+Mod4+a exec tivorn --toggle", "bind = ALT SUPER, a, exec, tivorn --toggle",
       "Alt + Cmd + A   tivorn --toggle"},
      {"ctrl+alt+shift+cmd+f12", "bindsym Ctrl+Mod1+Shift+Mod4+F12 exec tivorn --toggle",
       "bind = CTRL ALT SHIFT SUPER, F12, exec, tivorn --toggle", "Strg + Alt + Umschalt + Cmd + F12   tivorn --toggle"},
      {"7", "bindsym 7 exec tivorn --toggle", "bind = , 7, exec, tivorn --toggle", "7   tivorn --toggle"},
      {"space", "bindsym space exec tivorn --toggle", "bind = , space, exec, tivorn --toggle",
       "Leertaste   tivorn --toggle"},
      {"ctrl+enter", "bindsym Ctrl+Return exec tivorn --toggle", "bind = CTRL, Return, exec, tivorn --toggle",
       "Strg + Enter   tivorn --toggle"},
      {"shift+esc", "bindsym Shift+Escape exec tivorn --toggle", "bind = SHIFT, Escape, exec, tivorn --toggle",
       "Umschalt + Esc   tivorn --toggle"},
      {"tab", "bindsym Tab exec tivorn --toggle", "bind = , Tab, exec, tivorn --toggle", "TAB   tivorn --toggle"},
      {"up", "bindsym Up exec tivorn --toggle", "bind = , Up, exec, tivorn --toggle", "UP   tivorn --toggle"},
      {"page_down", "bindsym Next exec tivorn --toggle", "bind = , Next, exec, tivorn --toggle",
       "Page_down   tivorn --toggle"},
      {"print_screen", "bindsym Print exec tivorn --toggle", "bind = , Print, exec, tivorn --toggle",
       "Print_screen   tivorn --toggle"},
      {"media_play_pause", "bindsym XF86AudioPlay exec tivorn --toggle",
       "bind = , XF86AudioPlay, exec, tivorn --toggle", "Media_play_pause   tivorn --toggle"},
      // Punctuation: "," would split Hyprland's line, so every desktop
      // takes its name; "ctrl++" is the plus key.
      {"ctrl+,", "bindsym Ctrl+comma exec tivorn --toggle", "bind = CTRL, comma, exec, tivorn --toggle",
       "Strg + ,   tivorn --toggle"},
      {"ctrl++", "bindsym Ctrl+plus exec tivorn --toggle", "bind = CTRL, plus, exec, tivorn --toggle",
       "Strg +  +    tivorn --toggle"},
      {"shift+#", "bindsym Shift+numbersign exec tivorn --toggle", "bind = SHIFT, numbersign, exec, tivorn --toggle",
       "Umschalt + #   tivorn --toggle"},
      {"ä", "bindsym adiaeresis exec tivorn --toggle", "bind = , adiaeresis, exec, tivorn --toggle",
       "Ä   tivorn --toggle"},
      // Nothing the desktops could name: a key only known by its code, a
      // combo of modifiers alone, a modifier they do not have.
      {"ctrl+vk186", "# Strg + Vk186   tivorn --toggle   (Taste ohne Namen in sway, bitte selbst eintragen)",
       "# Strg + Vk186   tivorn --toggle   (Taste ohne Namen in Hyprland, bitte selbst eintragen)",
       "Strg + Vk186   tivorn --toggle"},
      {"ctrl+shift", "# Strg + Umschalt   tivorn --toggle   (Taste ohne Namen in sway, bitte selbst eintragen)",
       "# Strg + Umschalt   tivorn --toggle   (Taste ohne Namen in Hyprland, bitte selbst eintragen)",
       "Strg + Umschalt   tivorn --toggle"},
      {"hyper+a", "# Hyper + A   tivorn --toggle   (Taste ohne Namen in sway, bitte selbst eintragen)",
       "# Hyper + A   tivorn --toggle   (Taste ohne Namen in Hyprland, bitte selbst eintragen)",
       "Hyper + A   tivorn --toggle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combo);
    Hotkeys hotkeys{};
    hotkeys[Command::toggle] = c.combo;
    EXPECT_EQ(lines_of(desktop_bindings(Desktop::sway, hotkeys).lines).front(), c.sway);
    EXPECT_EQ(lines_of(desktop_bindings(Desktop::hyprland, hotkeys).lines).front(), c.hyprland);
    for (Desktop shown : {Desktop::gnome, Desktop::kde, Desktop::other})
      EXPECT_EQ(lines_of(desktop_bindings(shown, hotkeys).lines).front(), c.gnome);
  }
}

// An empty hotkey ("—") has no line; the others keep theirs, in order.
TEST(DesktopBindings, ACommandWithoutHotkeyHasNoLine) {
  Hotkeys hotkeys{};
  hotkeys[Command::panic].clear();
  hotkeys[Command::play].clear();
  EXPECT_EQ(desktop_bindings(Desktop::sway, hotkeys).lines,
            "bindsym F6 exec tivorn --toggle\nbindsym F7 exec tivorn --capture\nbindsym F9 exec tivorn --record");
  EXPECT_EQ(desktop_bindings(Desktop::kde, hotkeys).lines,
            "F6   tivorn --toggle\nF7   tivorn --capture\nF9   tivorn --record");
  Hotkeys none{};
  for (const CommandEntry& entry : COMMANDS) none[entry.command].clear();
  EXPECT_EQ(desktop_bindings(Desktop::hyprland, none).lines, "");
}

}  // namespace
}  // namespace tivorn
