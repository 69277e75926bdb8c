// One running Tivorn per display: the first start holds a claim for as long
// as it runs; a later start asks it to bring its window to the front and
// ends without touching hotkeys or configuration. The claim dies with the
// process that holds it, however that ends, so a crash never blocks the
// next start. One implementation per platform (x11_instance.cpp,
// win32_instance.cpp, macos_instance.cpp).
//
// The same channel carries commands: "tivorn --toggle" hands the word
// "toggle" to the running instance, which runs it as if its hotkey had been
// pressed, and ends.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "instance/remote_command.h"
#include "tk/tk.h"

namespace tivorn {

// Held by the running instance; letting go of it ends the claim.
class InstanceClaim {
 public:
  virtual ~InstanceClaim() = default;

  // Where commands from later starts go, on the Tk thread. Commands that
  // came before a handler was set are handed to it now, in order; an empty
  // handler makes the claim keep them again.
  void on_command(std::function<void(Command)> handler);

 protected:
  // For the platform's channel, on the Tk thread: a word as it arrived.
  // Anyone on the display can write to the channel, so only the words of
  // COMMANDS pass; anything else is dropped.
  void receive(std::string_view word);

 private:
  // Enough for a burst of key presses while the window is being built;
  // more than that is dropped rather than kept without bound.
  static constexpr std::size_t MAX_WAITING = 16;
  std::function<void(Command)> handler_;
  std::deque<Command> waiting_;
};

// Called on the Tk thread once the root window exists and before anything
// else is read. Returns the claim when this process is the one instance;
// requests from later starts then bring tk's main window to the front from
// tk's event loop. Returns nothing when another instance runs: it has been
// asked to come to the front, and this process should end with status 0.
// When the platform's mechanism fails, the claim holds nothing and the
// program starts as usual: a broken lock never keeps Tivorn from running.
std::unique_ptr<InstanceClaim> claim_instance(tk::Interp& tk);

// Shows the main window (also when iconified or withdrawn), raises it above
// the other windows and gives it the keyboard focus.
void bring_to_front(tk::Interp& tk);

}  // namespace tivorn
