#include "full_disk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tivorn::test {

FullFileSystem::FullFileSystem() {
  if (::mount("tivorn-test", folder_.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0) {
    mounted_ = true;
  } else {
    why_not_ = std::string("tmpfs cannot be mounted here: ") + std::strerror(errno);
  }
}

FullFileSystem::~FullFileSystem() {
  if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
}

void FullFileSystem::fill() {
  const auto filler = path() / "filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) throw std::runtime_error("filler: " + std::string(std::strerror(errno)));
  const std::vector<char> block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // A last partial page, byte by byte.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

FileSizeLimit::FileSizeLimit(rlim_t max_bytes) {
  ::getrlimit(RLIMIT_FSIZE, &before_);
  old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = before_;
  limit.rlim_cur = max_bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
    throw std::runtime_error("setrlimit: " + std::string(std::strerror(errno)));
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &before_);
  ::signal(SIGXFSZ, old_handler_);
}

}  // namespace tivorn::test
