// The simulated system of the Mac program under test, set up from its
// environment before main runs: the program, its hotkey listener process
// and the later starts ("--toggle") each have a simulation of their own, and
// the test reaches them only through these variables.
//
//   TIVORN_SIM_POSTED_LOG  every posted event is appended there ("type x y")
//   TIVORN_SIM_REFUSE      "post", "listen" or "both": the system settings
//                          withhold Accessibility / Input Monitoring
//   TIVORN_SIM_REPORT      at the end, "<pid> post_requests <n>
//                          listen_requests <m>" is appended there
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "permissions_sim.h"
#include "quartz_sim.h"

namespace tivorn {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void report_requests() {
  const std::string path = variable("TIVORN_SIM_REPORT");
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
  if (!file) return;
  const sim::PermissionState& state = sim::permissions();
  std::fprintf(file, "%d post_requests %d listen_requests %d\n", static_cast<int>(getpid()),
               state.post_requests, state.listen_requests);
  std::fclose(file);
}

const bool set_up = [] {
  if (const std::string log = variable("TIVORN_SIM_POSTED_LOG"); !log.empty())
    quartz_sim::log_posted_to(log);
  const std::string refuse = variable("TIVORN_SIM_REFUSE");
  sim::PermissionState& state = sim::permissions();
  if (refuse == "post" || refuse == "both") state.accessibility_trusted = state.post_events = false;
  if (refuse == "listen" || refuse == "both") state.listen_events = false;
  std::atexit(report_requests);
  return true;
}();

}  // namespace
}  // namespace tivorn
