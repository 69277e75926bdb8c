#include "event_nodes.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace tivorn::uinput_test {

int open_device(const char* name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (DIR* dir = opendir("/dev/input")) {
      while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
        const std::string path = std::string("/dev/input/") + entry->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        char found[256] = {};
        if (ioctl(fd, EVIOCGNAME(sizeof found - 1), found) >= 0 && std::strcmp(found, name) == 0) {
          closedir(dir);
          return fd;
        }
        close(fd);
      }
      closedir(dir);
    }
    // devtmpfs makes the node a moment after the device exists.
    usleep(10000);
  }
  return -1;
}

}  // namespace tivorn::uinput_test
