#include "child_environment.h"

extern char** environ;

namespace tivorn::test {

ChildEnvironment::ChildEnvironment(const std::filesystem::path& home) {
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (text.rfind("XDG_CONFIG_HOME=", 0) == 0 || text.rfind("HOME=", 0) == 0) continue;
    entries_.push_back(text);
  }
  entries_.push_back("XDG_CONFIG_HOME=" + home.string());
  entries_.push_back("HOME=" + home.string());
  for (auto& text : entries_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

}  // namespace tivorn::test
