#include "scripted_dialogs.h"

namespace tivorn::test {

std::vector<std::string> ScriptedDialogs::errors() const {
  std::vector<std::string> out;
  for (const Call& call : calls_)
    if (call.kind == "error") out.push_back(call.text);
  return out;
}

void ScriptedDialogs::error(const std::string& title, const std::string& message) {
  calls_.push_back({"error", title, message, {}});
}

bool ScriptedDialogs::ask_yes_no(const std::string& title, const std::string& question) {
  calls_.push_back({"ask_yes_no", title, question, {}});
  if (answers_.empty()) return false;
  bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

std::string ScriptedDialogs::open_file(const FileDialogOptions& options) {
  calls_.push_back({"open_file", "", "", options});
  if (files_.empty()) return {};
  std::string path = files_.front();
  files_.pop_front();
  return path;
}

std::string ScriptedDialogs::save_file(const FileDialogOptions& options) {
  calls_.push_back({"save_file", "", "", options});
  if (files_.empty()) return {};
  std::string path = files_.front();
  files_.pop_front();
  return path;
}

}  // namespace tivorn::test
