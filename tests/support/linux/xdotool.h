// Driving pointer and keyboard from outside, the way a user does, with the
// xdotool command.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace tivorn::test {

// Runs xdotool with the given arguments (split at spaces by the shell). Its
// input has reached the server when it returns. A failure names the command.
[[nodiscard]] testing::AssertionResult xdotool(const std::string& arguments);

}  // namespace tivorn::test
