// Inbox polling, status line and click commands. Placeholder: the poll keeps
// itself scheduled and drains the inbox; the commands only stop.
#include "gui/app.h"

namespace tivorn {

void TivornApp::_poll() {
  while (inbox.try_take()) {
  }
  tcl.after(POLL_MS, [this] { _poll(); });
}

void TivornApp::_set_status(const std::string& text, bool active) {
  status_label.configure({"-text", text});
  mini_status.configure({"-text", text});
  _status_active = active;
}

void TivornApp::_sync_state() {}
void TivornApp::start_clicking() {}

void TivornApp::stop_all() {
  engine->stop();
  player->stop();
  if (recorder) toggle_record();
}

void TivornApp::toggle_clicking() {}
void TivornApp::_on_tick(long long count) { _count = count; }
void TivornApp::_on_countdown(double seconds_left) { _countdown = seconds_left; }
std::string TivornApp::_mouse_text() { return "–"; }

}  // namespace tivorn
