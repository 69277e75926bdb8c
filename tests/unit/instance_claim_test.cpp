// What the running instance does with the words that reach its channel:
// only the five commands pass, in order, also those that came before the
// window was ready to take them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "instance/instance.h"

namespace tivorn {
namespace {

// A claim whose channel is the test itself.
class ChannelClaim : public InstanceClaim {
 public:
  using InstanceClaim::receive;
};

TEST(InstanceClaim, OnlyTheFiveCommandsReachTheHandlerInOrder) {
  ChannelClaim claim;
  std::vector<std::string> taken;
  claim.on_command([&](Command command) { taken.emplace_back(entry_of(command).word); });
  const std::string_view arriving[] = {"toggle", "quit", "", "TOGGLE", "panic ",
                                       std::string_view("play\0", 5), "play", "panic"};
  for (std::string_view word : arriving) claim.receive(word);
  EXPECT_EQ(taken, (std::vector<std::string>{"toggle", "play", "panic"}));
}

TEST(InstanceClaim, CommandsBeforeTheHandlerWaitForIt) {
  ChannelClaim claim;
  claim.receive("record");
  claim.receive("bogus");
  claim.receive("capture");
  std::vector<std::string> taken;
  claim.on_command([&](Command command) { taken.emplace_back(entry_of(command).word); });
  EXPECT_EQ(taken, (std::vector<std::string>{"record", "capture"}));

  // Without a handler (the window is going) they wait again, a bounded few.
  claim.on_command({});
  for (int i = 0; i < 1000; ++i) claim.receive("toggle");
  taken.clear();
  claim.on_command([&](Command command) { taken.emplace_back(entry_of(command).word); });
  EXPECT_GE(taken.size(), 1u);
  EXPECT_LE(taken.size(), 64u);
}

}  // namespace
}  // namespace tivorn
