// Macro commands. Placeholder: ending a recording keeps what was recorded.
#include "gui/app.h"

namespace tivorn {

void TivornApp::toggle_record() {
  if (recorder) {
    macro = recorder->stop();
    recorder.reset();
  }
}
void TivornApp::toggle_play() {}
void TivornApp::_macro_save() {}
void TivornApp::_macro_load() {}
void TivornApp::_macro_clear() {}

}  // namespace tivorn
