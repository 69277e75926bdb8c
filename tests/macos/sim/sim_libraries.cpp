// dlopen as a Mac program meets it: the system's libraries at their Mac
// paths, served by stand-ins built for the tests. The definition here takes
// the place of the C library's for the whole test program; every other
// path goes on to the real one.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "quartz_sim.h"

namespace tivorn::quartz_sim {

namespace {

struct Libraries {
  std::mutex mutex;
  std::map<std::string, std::string> served{{"/usr/lib/libicucore.A.dylib", TIVORN_SIM_ICUCORE}};
  std::vector<std::string> opened;
};

Libraries& libraries() {
  static Libraries instance;
  return instance;
}

using Open = void* (*)(const char*, int);

Open real_dlopen() {
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
  return real;
}

}  // namespace

void serve_library(const std::string& mac_path, const std::string& stand_in) {
  auto& l = libraries();
  std::lock_guard lock(l.mutex);
  l.served[mac_path] = stand_in;
}

std::vector<std::string> opened_libraries() {
  auto& l = libraries();
  std::lock_guard lock(l.mutex);
  return l.opened;
}

std::string icucore_stand_in() { return TIVORN_SIM_ICUCORE; }
std::string lean_icucore_stand_in() { return TIVORN_SIM_ICUCORE_LEAN; }

}  // namespace tivorn::quartz_sim

extern "C" void* dlopen(const char* path, int mode) noexcept {
  std::string file;
  if (path) {
    auto& l = tivorn::quartz_sim::libraries();
    std::lock_guard lock(l.mutex);
    l.opened.emplace_back(path);
    if (auto it = l.served.find(path); it != l.served.end()) {
      if (it->second.empty()) return nullptr;
      file = it->second;
    }
  }
  return tivorn::quartz_sim::real_dlopen()(file.empty() ? path : file.c_str(), mode);
}
