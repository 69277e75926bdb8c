// A real Tivorn window under the test's display, wired to the scripted null
// input facility and scripted dialogs, with a private configuration folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment.h"
#include "gui/app.h"
#include "input/null/null.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "tk/tk.h"
#include "tk_wait.h"

namespace tivorn::test {

// Points XDG_CONFIG_HOME (and HOME) at a folder for as long as it lives.
class ConfigHome {
 public:
  explicit ConfigHome(const std::filesystem::path& folder);

 private:
  ScopedEnvironment environment_;
};

class GuiTest : public ::testing::Test {
 protected:
  GuiTest();
  ~GuiTest() override;

  // Builds the window (once) from config; the event loop is not running yet.
  TivornApp& open(AppConfig config = {});
  // Resizes the root window and waits until the resize has been handled.
  void resize(int width, int height);
  // Whether the compact view is the one packed into the root window.
  bool compact_shown();

  // Every widget below `widget`, depth first, in creation order.
  std::vector<tk::Widget> descendants(const tk::Widget& widget);
  // Descendants of a Tk class ("TLabel", "TButton", "Listbox", …).
  std::vector<tk::Widget> of_class(const tk::Widget& widget, const std::string& tk_class);
  // The content frame of a tab page (the frame shown in its canvas).
  tk::Widget page_content(const tk::Widget& page);
  // The pages of the notebook in tab order.
  std::vector<tk::Widget> pages();
  // The canvas and the scroll bar of a page.
  tk::Widget page_canvas(const tk::Widget& page);
  tk::Widget page_bar(const tk::Widget& page);
  // Titles of the cards of a page in order, as shown (upper case).
  std::vector<std::string> card_titles(const tk::Widget& page);

  TempDir home_;
  ConfigHome config_home_{home_.path()};
  tk::Interp tk_;
  std::shared_ptr<input::NullFacility> facility_ = std::make_shared<input::NullFacility>();
  ScriptedDialogs dialogs_;
  std::unique_ptr<TivornApp> app_;
};

}  // namespace tivorn::test
