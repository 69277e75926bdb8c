// What /proc tells about this test process: its child processes and the
// names of its threads.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tivorn::test {

// Processes whose parent is this process (zombies included).
std::vector<pid_t> child_processes();
// The command line of a process, its arguments separated by NUL characters;
// empty when the process is gone.
std::string command_line(pid_t pid);
// Whether a thread of this process carries the name.
bool thread_named(const std::string& name);

}  // namespace tivorn::test
