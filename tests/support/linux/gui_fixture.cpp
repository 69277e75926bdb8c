#include "gui_fixture.h"

#include <cstdlib>

namespace tivorn::test {

ConfigHome::ConfigHome(const std::filesystem::path& folder) {
  environment_.set("XDG_CONFIG_HOME", folder.string());
  environment_.set("HOME", folder.string());
}

GuiTest::GuiTest() = default;

GuiTest::~GuiTest() {
  app_.reset();
}

TivornApp& GuiTest::open(AppConfig config) {
  app_ = std::make_unique<TivornApp>(tk_, std::move(config), nullptr, facility_, &dialogs_);
  return *app_;
}

void GuiTest::resize(int width, int height) {
  tk_.call({"wm", "geometry", ".", std::to_string(width) + "x" + std::to_string(height)});
  const bool want_mini = width < FULL_MIN_W || height < FULL_MIN_H;
  const bool want_stacked = width < STACK_BELOW_W;
  ASSERT_TRUE(pump_until(tk_, [&] {
    return tk_.call_int({"winfo", "width", "."}) == width &&
           tk_.call_int({"winfo", "height", "."}) == height && app_->_mini == want_mini &&
           app_->_stacked == want_stacked;
  })) << "window did not reach " << width << "x" << height;
  settle(tk_);
}

bool GuiTest::compact_shown() {
  auto slaves = tk_.call_list({"pack", "slaves", "."});
  bool mini = std::find(slaves.begin(), slaves.end(), app_->mini.path()) != slaves.end();
  bool full = std::find(slaves.begin(), slaves.end(), app_->full.path()) != slaves.end();
  EXPECT_NE(mini, full) << "exactly one view must be packed";
  return mini;
}

std::vector<tk::Widget> GuiTest::descendants(const tk::Widget& widget) {
  std::vector<tk::Widget> out;
  for (const std::string& child : tk_.call_list({"winfo", "children", widget})) {
    out.emplace_back(tk_, child);
    auto below = descendants(out.back());
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

std::vector<tk::Widget> GuiTest::of_class(const tk::Widget& widget, const std::string& tk_class) {
  std::vector<tk::Widget> out;
  for (const tk::Widget& w : descendants(widget))
    if (tk_.call({"winfo", "class", w}) == tk_class) out.push_back(w);
  return out;
}

tk::Widget GuiTest::page_canvas(const tk::Widget& page) {
  auto found = app_->_scrollers.find(page.path());
  EXPECT_NE(found, app_->_scrollers.end()) << page.path();
  return found == app_->_scrollers.end() ? tk::Widget() : found->second;
}

tk::Widget GuiTest::page_bar(const tk::Widget& page) {
  auto bars = of_class(page, "TScrollbar");
  EXPECT_EQ(bars.size(), 1u);
  return bars.empty() ? tk::Widget() : bars.front();
}

tk::Widget GuiTest::page_content(const tk::Widget& page) {
  tk::Widget canvas = page_canvas(page);
  auto items = tk_.call_list({canvas, "find", "all"});
  EXPECT_EQ(items.size(), 1u);
  return tk::Widget(tk_, canvas.call("itemcget", {items.at(0), "-window"}));
}

std::vector<tk::Widget> GuiTest::pages() {
  std::vector<tk::Widget> out;
  for (const std::string& tab : tk_.call_list({app_->notebook, "tabs"})) out.emplace_back(tk_, tab);
  return out;
}

std::vector<std::string> GuiTest::card_titles(const tk::Widget& page) {
  std::vector<std::string> out;
  for (const tk::Widget& label : of_class(page_content(page), "TLabel"))
    if (label.cget("-style") == "Head.TLabel") out.push_back(label.cget("-text"));
  return out;
}

}  // namespace tivorn::test
