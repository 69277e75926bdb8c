// The Mac's getpeereid over Linux's SO_PEERCRED. A test may make every
// peer look like another user's, as a socket connected from a second
// account would.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "quartz_sim.h"

namespace tivorn::quartz_sim {

namespace {
std::atomic<long long> peer_uid_shown{-1};
}

void show_peers_as_user(std::optional<uid_t> uid) {
  peer_uid_shown = uid ? static_cast<long long>(*uid) : -1;
}

}  // namespace tivorn::quartz_sim

extern "C" int getpeereid(int socket, uid_t* uid, gid_t* gid) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
  // Like the Mac's, only for connected stream sockets.
  if (credentials.pid == 0) {
    errno = ENOTCONN;
    return -1;
  }
  const long long shown = tivorn::quartz_sim::peer_uid_shown.load();
  *uid = shown >= 0 ? static_cast<uid_t>(shown) : credentials.uid;
  *gid = credentials.gid;
  return 0;
}
