// The macOS permission checks and requests over the simulated system: which
// calls answer for which permission, and that only the missing ones are
// asked for.
#include <gtest/gtest.h>

#include "gui/permission_notice.h"
#include "permissions_sim.h"
#include "platform/platform.h"

namespace tivorn {
namespace {

TEST(MacosPermissions, ChecksCombineTheSystemsAnswers) {
  struct Case {
    bool trusted, post, listen;
    bool want_post, want_listen;
  };
  const Case cases[] = {
      {true, true, true, true, true},
      // Either answer alone withholding the right to post counts.
      {false, true, true, false, true},
      {true, false, true, false, true},
      {false, false, true, false, true},
      {true, true, false, true, false},
      {false, false, false, false, false},
  };
  for (const auto& c : cases) {
    sim::reset_permissions();
    sim::permissions().accessibility_trusted = c.trusted;
    sim::permissions().post_events = c.post;
    sim::permissions().listen_events = c.listen;
    const auto granted = platform::input_permissions();
    EXPECT_EQ(granted.post_events, c.want_post) << c.trusted << c.post << c.listen;
    EXPECT_EQ(granted.listen_events, c.want_listen) << c.trusted << c.post << c.listen;
    // Checking never asks.
    EXPECT_EQ(sim::permissions().post_requests, 0);
    EXPECT_EQ(sim::permissions().listen_requests, 0);
  }
}

TEST(MacosPermissions, OnlyTheMissingPermissionsAreRequestedOnceEach) {
  struct Case {
    bool post, listen;
    int post_requests, listen_requests;
  };
  const Case cases[] = {{true, true, 0, 0}, {false, true, 1, 0}, {true, false, 0, 1}, {false, false, 1, 1}};
  for (const auto& c : cases) {
    sim::reset_permissions();
    platform::request_input_permissions({c.post, c.listen});
    EXPECT_EQ(sim::permissions().post_requests, c.post_requests) << c.post << c.listen;
    EXPECT_EQ(sim::permissions().listen_requests, c.listen_requests) << c.post << c.listen;
  }
}

// The whole start-up check as the Mac program runs it: the text for the
// status line, and one request for exactly what is missing.
TEST(MacosPermissions, TheStartUpCheckNamesAndRequestsWhatIsMissing) {
  struct Case {
    bool trusted, listen;
    std::optional<std::string> text;
    int post_requests, listen_requests;
  };
  const Case cases[] = {
      {true, true, std::nullopt, 0, 0},
      {false, true, "Bedienungshilfen fehlen", 1, 0},
      {true, false, "Eingabeüberwachung fehlt", 0, 1},
      {false, false, "macOS-Rechte fehlen", 1, 1},
  };
  for (const auto& c : cases) {
    sim::reset_permissions();
    sim::permissions().accessibility_trusted = c.trusted;
    sim::permissions().listen_events = c.listen;
    EXPECT_EQ(ask_for_missing_permissions(), c.text) << c.trusted << c.listen;
    EXPECT_EQ(sim::permissions().post_requests, c.post_requests) << c.trusted << c.listen;
    EXPECT_EQ(sim::permissions().listen_requests, c.listen_requests) << c.trusted << c.listen;
  }
}

}  // namespace
}  // namespace tivorn
