#include "gui/dialogs.h"

namespace tivorn {

TkDialogs::TkDialogs(tk::Interp& interp, std::string parent)
    : interp_(interp), parent_(std::move(parent)) {}

void TkDialogs::error(const std::string& title, const std::string& message) {
  interp_.call({"tk_messageBox", "-parent", parent_, "-icon", "error", "-type", "ok", "-title", title,
                "-message", message});
}

bool TkDialogs::ask_yes_no(const std::string& title, const std::string& question) {
  return interp_.call({"tk_messageBox", "-parent", parent_, "-icon", "question", "-type", "yesno",
                       "-title", title, "-message", question}) == "yes";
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
  return interp_.call(words);
}

std::string TkDialogs::open_file(const FileDialogOptions& options) {
  return file_dialog("tk_getOpenFile", options);
}

std::string TkDialogs::save_file(const FileDialogOptions& options) {
  return file_dialog("tk_getSaveFile", options);
}

}  // namespace tivorn
