// Which desktop's binding lines the Wayland card offers, and the lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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
    const DesktopBindings bindings = desktop_bindings(c.desktop);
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

}  // namespace
}  // namespace tivorn
