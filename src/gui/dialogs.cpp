#include "gui/dialogs.h"

namespace tivorn {

namespace {

// A dialog whose window went while it was open (the program was closed
// under it by a signal or a log-off, which run inside the dialog's own
// event loop) ends as if it had been cancelled, and its caller finds the
// window gone. Any other failure stays one.
template <class Answer, class Ask>
Answer unless_closed_under_it(tk::Interp& interp, Answer cancelled, Ask&& ask) {
  try {
    return ask();
  } catch (const tk::Error&) {
    if (interp.alive()) throw;
    return cancelled;
  }
}

}  // namespace

TkDialogs::TkDialogs(tk::Interp& interp, std::string parent)
    : interp_(interp), parent_(std::move(parent)) {}

void TkDialogs::error(const std::string& title, const std::string& message) {
  unless_closed_under_it(interp_, true, [&] {
    interp_.call({"tk_messageBox", "-parent", parent_, "-icon", "error", "-type", "ok", "-title",
                  title, "-message", message});
    return true;
  });
}

bool TkDialogs::ask_yes_no(const std::string& title, const std::string& question) {
  return unless_closed_under_it(interp_, false, [&] {
    return interp_.call({"tk_messageBox", "-parent", parent_, "-icon", "question", "-type",
                         "yesno", "-title", title, "-message", question}) == "yes";
  });
}

std::string TkDialogs::file_dialog(const char* command, const FileDialogOptions& options) {
  std::vector<tk::Arg> words{command, "-parent", parent_};
  if (!options.types.empty()) {
    std::vector<tk::Arg> types;
    for (const FileType& type : options.types)
      types.push_back(tk::list({type.label, tk::list(type.patterns)}));
    words.insert(words.end(), {"-filetypes", tk::list(types)});
  }
  if (!options.default_extension.empty())
    words.insert(words.end(), {"-defaultextension", options.default_extension});
  if (options.initial_dir) words.insert(words.end(), {"-initialdir", *options.initial_dir});
  return unless_closed_under_it(interp_, std::string(), [&] { return interp_.call(words); });
}

std::string TkDialogs::open_file(const FileDialogOptions& options) {
  return file_dialog("tk_getOpenFile", options);
}

std::string TkDialogs::save_file(const FileDialogOptions& options) {
  return file_dialog("tk_getSaveFile", options);
}

}  // namespace tivorn
