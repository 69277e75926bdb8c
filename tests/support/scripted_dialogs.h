// Dialogs that never open a window: every call is recorded, and answers
// come from a script set up by the test.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "gui/dialogs.h"

namespace tivorn::test {

class ScriptedDialogs : public Dialogs {
 public:
  struct Call {
    std::string kind;   // "error", "ask_yes_no", "open_file", "save_file"
    std::string title;  // boxes only
    std::string text;   // message or question; empty for file dialogs
    FileDialogOptions options;  // file dialogs only
  };

  // Answers used in turn; without one, a question says no and a file dialog
  // is cancelled.
  void answer_yes_no(bool yes) { answers_.push_back(yes); }
  void answer_file(std::string path) { files_.push_back(std::move(path)); }

  const std::vector<Call>& calls() const { return calls_; }
  std::vector<std::string> errors() const;
  void clear() { calls_.clear(); }

  void error(const std::string& title, const std::string& message) override;
  bool ask_yes_no(const std::string& title, const std::string& question) override;
  std::string open_file(const FileDialogOptions& options) override;
  std::string save_file(const FileDialogOptions& options) override;

 private:
  std::vector<Call> calls_;
  std::deque<bool> answers_;
  std::deque<std::string> files_;
};

}  // namespace tivorn::test
