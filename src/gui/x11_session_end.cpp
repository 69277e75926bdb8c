// On X11 nothing is needed: when the session ends, the X server closes the
// program's connection and releases whatever it held pressed through XTEST,
// and the program ends by its signal. (WM_SAVE_YOURSELF means "save your
// state" to an X session manager, not "quit", so it is not bound here.)
#include "gui/session_end.h"

namespace tivorn {

void quit_at_session_end(tk::Interp&, tk::Callbacks&, std::function<void()>) {}

}  // namespace tivorn
