#include "xdotool.h"

#include <cstdlib>

namespace tivorn::test {

testing::AssertionResult xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  if (std::system(command.c_str()) == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << command << " failed";
}

}  // namespace tivorn::test
