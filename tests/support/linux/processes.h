// What /proc tells about processes: every process there, the child
// processes of this one and the names of its threads.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tivorn::test {

struct ProcessEntry {
  pid_t pid;
  pid_t parent;
  char state;  // 'Z' for a zombie
  std::string name;
};
// Every process, from /proc/N/stat.
std::vector<ProcessEntry> all_processes();
// Processes whose parent is this process (zombies included).
std::vector<pid_t> child_processes();
// The command line of a process, its arguments separated by NUL characters;
// empty when the process is gone.
std::string command_line(pid_t pid);
// Whether a thread of this process carries the name.
bool thread_named(const std::string& name);

}  // namespace tivorn::test
