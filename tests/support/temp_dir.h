// A temporary folder for one test, removed with everything in it when the
// object goes away.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tivorn::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() joined with a relative name; creates nothing.
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Writes bytes exactly as given into path()/name and returns the full path.
  std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;
  // The exact bytes of path()/name; fails the test helper with a
  // std::runtime_error when the file cannot be read.
  std::string read(const std::filesystem::path& name) const;

 private:
  std::filesystem::path path_;
};

// The exact bytes of a file, or a std::runtime_error naming it.
std::string read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tivorn::test
