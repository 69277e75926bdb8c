// The environment a test or benchmark starts a program with: this process's
// own, with XDG_CONFIG_HOME and HOME pointing at a private folder, so that
// the program reads and writes nothing of the user's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tivorn::test {

class ChildEnvironment {
 public:
  explicit ChildEnvironment(const std::filesystem::path& home);
  // NUL-terminated, for posix_spawn; valid while this object lives.
  char* const* envp() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

}  // namespace tivorn::test
