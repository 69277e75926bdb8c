// The start-up check of the input permissions: which text the status line
// gets, and that the system is asked once for exactly what is missing.
#include <gtest/gtest.h>

#include <vector>

#include "gui/permission_notice.h"

namespace tivorn {
namespace {

TEST(PermissionNotice, NamesWhatIsMissingAndAsksForItOnce) {
  struct Case {
    bool post, listen;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {true, true, std::nullopt},
      {false, true, "Bedienungshilfen fehlen"},
      {true, false, "Eingabeüberwachung fehlt"},
      {false, false, "macOS-Rechte fehlen"},
  };
  for (const auto& c : cases) {
    int checks = 0;
    std::vector<platform::InputPermissions> requests;
    PermissionCalls calls{[&] {
                            ++checks;
                            return platform::InputPermissions{c.post, c.listen};
                          },
                          [&](const platform::InputPermissions& missing) {
                            requests.push_back(missing);
                          }};
    EXPECT_EQ(ask_for_missing_permissions(calls), c.text) << c.post << c.listen;
    EXPECT_EQ(checks, 1);
    if (c.post && c.listen) {
      EXPECT_TRUE(requests.empty());
    } else {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].post_events, c.post);
      EXPECT_EQ(requests[0].listen_events, c.listen);
    }
  }
}

TEST(PermissionNotice, TextsFitTheStatusLine) {
  // The status line holds 26 characters (upper-cased, so count code points).
  for (const char* text :
       {POST_PERMISSION_MISSING, LISTEN_PERMISSION_MISSING, BOTH_PERMISSIONS_MISSING}) {
    std::size_t code_points = 0;
    for (const char* p = text; *p; ++p) code_points += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    EXPECT_LE(code_points, 26u) << text;
  }
}

}  // namespace
}  // namespace tivorn
