// The Mac ends a program from outside its window with the application's
// Quit (logout, shutdown, the Dock's Quit), which Tk hands to the window's
// own close path; there is no display connection that could break either.
// The watch has nothing of its own to do yet: SIGTERM, SIGINT and SIGHUP
// keep what they do by default.
#include "input/session_watch.h"

#include <utility>

namespace tivorn::input {

SessionWatch::SessionWatch() = default;
SessionWatch::~SessionWatch() = default;

void SessionWatch::save_on_display_loss(std::function<bool()> save) { (void)std::move(save); }

}  // namespace tivorn::input
