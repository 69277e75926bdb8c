// Environment variables changed for as long as an object lives.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tivorn::test {

// Each set() remembers the variable's value from before (or that it was
// unset); restore(), and at the latest the destructor, puts every value
// back, the last change first.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // One variable changed from the start.
  ScopedEnvironment(const std::string& name, const std::optional<std::string>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Sets the variable, or removes it for nullopt.
  void set(const std::string& name, const std::optional<std::string>& value);
  void restore();

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tivorn::test
