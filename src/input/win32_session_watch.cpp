// Windows ends a program with window messages, not signals: the end of the
// session (WM_QUERYENDSESSION / WM_ENDSESSION) reaches the window, whose
// handler calls request_quit() on the UI thread, which closes the window
// before the handler returns. There is no display connection to lose
// either, so the watch has nothing of its own to do.
#include "input/session_watch.h"

#include <utility>

namespace tivorn::input {

SessionWatch::SessionWatch() = default;
SessionWatch::~SessionWatch() = default;

void SessionWatch::save_on_display_loss(std::function<bool()> save) { (void)std::move(save); }

}  // namespace tivorn::input
