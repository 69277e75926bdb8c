#include "environment.h"

#include <cstdlib>

namespace tivorn::test {

namespace {

void put(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::optional<std::string>& value) {
  set(name, value);
}

ScopedEnvironment::~ScopedEnvironment() { restore(); }

void ScopedEnvironment::set(const std::string& name, const std::optional<std::string>& value) {
  const char* before = std::getenv(name.c_str());
  saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
  put(name, value);
}

void ScopedEnvironment::restore() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) put(it->first, it->second);
  saved_.clear();
}

}  // namespace tivorn::test
