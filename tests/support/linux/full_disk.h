// Places where writing fails as on a full disk: a small tmpfs filled to the
// last byte (a real ENOSPC; mounting needs root), and a file size limit for
// this process (EFBIG; works for any user).
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace tivorn::test {

class FullFileSystem {
 public:
  // Mounts a tmpfs of a few pages on a fresh folder; mounted() is false
  // (with the reason in why_not()) where mounting is not permitted.
  FullFileSystem();
  ~FullFileSystem();
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  // Takes the remaining space with a filler file; call it after placing
  // the files the test needs.
  void fill();

 private:
  TempDir folder_;
  bool mounted_ = false;
  std::string why_not_;
};

// While alive, no file of this process can grow beyond max_bytes: writes
// past it fail with EFBIG (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t max_bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*old_handler_)(int) = nullptr;
};

}  // namespace tivorn::test
