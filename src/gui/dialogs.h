// Message boxes and file dialogs of the window, behind one small interface so
// that tests can answer them without a modal window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tk/tk.h"

namespace tivorn {

// One entry of a file dialog's type list: label and its patterns
// ("Tivorn-Makro", {"*.tvm", "*.json"}).
struct FileType {
  std::string label;
  std::vector<std::string> patterns;
};

struct FileDialogOptions {
  std::vector<FileType> types;
  std::string default_extension;          // ".json"; empty for none
  std::optional<std::string> initial_dir;  // unset: the dialog's own choice
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A modal error box with one OK button.
  virtual void error(const std::string& title, const std::string& message) = 0;
  // A modal yes/no question; true for yes.
  virtual bool ask_yes_no(const std::string& title, const std::string& question) = 0;
  // The chosen path, or empty when the dialog was cancelled.
  virtual std::string open_file(const FileDialogOptions& options) = 0;
  virtual std::string save_file(const FileDialogOptions& options) = 0;
};

// Tk's own boxes and the platform's file dialogs, parented to one window.
class TkDialogs : public Dialogs {
 public:
  explicit TkDialogs(tk::Interp& interp, std::string parent = ".");
  void error(const std::string& title, const std::string& message) override;
  bool ask_yes_no(const std::string& title, const std::string& question) override;
  std::string open_file(const FileDialogOptions& options) override;
  std::string save_file(const FileDialogOptions& options) override;

 private:
  std::string file_dialog(const char* command, const FileDialogOptions& options);
  tk::Interp& interp_;
  std::string parent_;
};

}  // namespace tivorn
