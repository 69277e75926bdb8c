// The full and the compact view, switching between them, the mouse wheel
// and the window geometry at start-up.
#include <optional>
#include <string>
#include <string_view>

#include "gui/app.h"
#include "gui/labels.h"
#include "gui/theme.h"

namespace tivorn {

namespace {

// A stored window geometry: "{w}x{h}" and two position parts, each "+" or
// "-", an optional second "-", and digits ("+-8" and "--8" are both -8).
struct StoredGeometry {
  long long width, height, x, y;
};

// Read by hand in one pass: the text comes from a file anyone can edit, and
// a backtracking matcher recurses per character (200000 digits overflowed the
// stack). Digit runs longer than any window are refused like any other text.
std::optional<StoredGeometry> parse_geometry(std::string_view text) {
  std::size_t i = 0;
  auto digits = [&]() -> std::optional<long long> {
    const std::size_t start = i;
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (i - start == 9) return std::nullopt;
      value = value * 10 + (text[i++] - '0');
    }
    if (i == start) return std::nullopt;
    return value;
  };
  auto position = [&]() -> std::optional<long long> {
    if (i >= text.size() || (text[i] != '+' && text[i] != '-')) return std::nullopt;
    bool negative = text[i++] == '-';
    if (i < text.size() && text[i] == '-') {
      negative = true;
      ++i;
    }
    const auto value = digits();
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
  };
  const auto width = digits();
  if (!width || i >= text.size() || text[i++] != 'x') return std::nullopt;
  const auto height = digits();
  if (!height) return std::nullopt;
  const auto x = position();
  if (!x) return std::nullopt;
  const auto y = position();
  if (!y || i != text.size()) return std::nullopt;
  return StoredGeometry{*width, *height, *x, *y};
}

std::string short_unit_for_label(const std::string& label) {
  const std::string* stored = value_for(UNIT_LABELS, label);
  const std::string unit = stored ? *stored : "ms";
  for (const auto& [name, text] : UNIT_SHORT)
    if (name == unit) return text;
  return "ms";
}

}  // namespace

void TivornApp::_build() {
  _build_mini();

  full = root.make("ttk::frame", ".", {"-padding", 12});
  root.call({"pack", full, "-fill", "both", "-expand", 1});

  tk::Widget brand = root.make("ttk::frame", full);
  root.call({"pack", brand, "-fill", "x", "-pady", tk::list({0, 10})});
  root.call({"pack", root.make("ttk::label", brand, {"-text", "TIVORN", "-style", "Brand.TLabel"}),
             "-side", "left"});
  root.call({"pack",
             root.make("ttk::label", brand,
                       {"-text", std::string("AUTOCLICKER\nV") + VERSION, "-style", "Tag.TLabel",
                        "-justify", "right"}),
             "-side", "right"});

  tk::Widget rule = root.make("frame", full, {"-background", FG, "-height", BORDER});
  root.call({"pack", rule, "-fill", "x", "-pady", tk::list({0, 12})});

  auto [status_wrap, status_inner] = _shadowed(full, {"-style", "Card.TFrame"});
  root.call({"pack", status_wrap, "-fill", "x"});
  status_box = root.make("ttk::frame", status_inner,
                         {"-style", "Status.TFrame", "-padding", tk::list({14, 10})});
  root.call({"pack", status_box, "-fill", "both", "-expand", 1, "-padx", BORDER, "-pady", BORDER});
  status_label = root.make("ttk::label", status_box, {"-text", "BEREIT", "-style", "Status.TLabel"});
  root.call({"pack", status_label, "-anchor", "w"});
  tk::Widget stats = root.make("ttk::frame", status_box, {"-style", "Status.TFrame"});
  root.call({"pack", stats, "-fill", "x", "-pady", tk::list({6, 0})});
  stat_count = root.make("ttk::label", stats, {"-text", "KLICKS 0", "-style", "Stat.TLabel"});
  stat_cps = root.make("ttk::label", stats, {"-text", "TEMPO –", "-style", "Stat.TLabel"});
  stat_time = root.make("ttk::label", stats, {"-text", "ZEIT 0:00", "-style", "Stat.TLabel"});
  for (const tk::Widget& label : {stat_count, stat_cps, stat_time})
    root.call({"pack", label, "-side", "left", "-padx", tk::list({0, 22})});
  stat_hint = root.make("ttk::label", stats, {"-text", "", "-style", "Stat.TLabel"});
  root.call({"pack", stat_hint, "-side", "right"});

  // The bar is packed before the notebook so that the packer serves it
  // first: a low window shrinks the notebook, never the buttons.
  tk::Widget bar = root.make("ttk::frame", full);
  root.call({"pack", bar, "-side", "bottom", "-fill", "x"});
  root.call({"grid", "columnconfigure", bar, tk::list({0, 1}), "-weight", 1, "-uniform", "b"});
  auto [start_wrap, start_inner] = _shadowed(bar);
  auto [stop_wrap, stop_inner] = _shadowed(bar);
  (void)start_inner;
  (void)stop_inner;
  start_btn = root.make("ttk::button", start_wrap,
                        {"-style", "Go.TButton", "-command", tcl.command([this] { start_clicking(); })});
  stop_btn = root.make("ttk::button", stop_wrap,
                       {"-style", "Halt.TButton", "-command", tcl.command([this] { stop_all(); })});
  root.call({"grid", start_btn, "-row", 0, "-column", 0, "-sticky", "nsew"});
  root.call({"grid", stop_btn, "-row", 0, "-column", 0, "-sticky", "nsew"});
  root.call({"grid", start_wrap, "-row", 0, "-column", 0, "-sticky", "ew", "-padx", tk::list({0, 8})});
  root.call({"grid", stop_wrap, "-row", 0, "-column", 1, "-sticky", "ew", "-padx", tk::list({8, 0})});

  notebook = root.make("ttk::notebook", full);
  root.call({"pack", notebook, "-fill", "both", "-expand", 1, "-pady", tk::list({16, 12})});
  notebook.call("add", {_tab_click(notebook), "-text", "KLICKEN"});
  notebook.call("add", {_tab_position(notebook), "-text", "POSITION"});
  notebook.call("add", {_tab_macro(notebook), "-text", "MAKRO"});
  notebook.call("add", {_tab_settings(notebook), "-text", "SETUP"});
  notebook.call("select", {0});
}

void TivornApp::_build_mini() {
  mini = root.make("ttk::frame", ".", {"-padding", 6});

  tk::Widget box = root.make("ttk::frame", mini, {"-style", "Card.TFrame"});
  root.call({"pack", box, "-fill", "x"});
  tk::Widget status = root.make("ttk::frame", box,
                                {"-style", "Status.TFrame", "-padding", tk::list({8, 4})});
  root.call({"pack", status, "-fill", "both", "-expand", 1, "-padx", BORDER, "-pady", BORDER});
  mini_status = root.make("ttk::label", status, {"-text", "BEREIT", "-style", "MiniStatus.TLabel"});
  root.call({"pack", mini_status, "-anchor", "w"});
  mini_count = root.make("ttk::label", status, {"-text", "KLICKS 0", "-style", "Stat.TLabel"});
  root.call({"pack", mini_count, "-anchor", "w"});

  tk::Widget row = root.make("ttk::frame", mini);
  root.call({"pack", row, "-fill", "x", "-pady", 6});
  interval = tk::StringVar(root);
  unit = tk::StringVar(root);
  tk::Widget spin = root.make("ttk::spinbox", row,
                              {"-textvariable", interval, "-from", 1, "-to", 10000000, "-increment", 10,
                               "-width", 7});
  root.call({"pack", spin, "-side", "left"});
  mini_unit = root.make("ttk::label", row, {"-text", "", "-style", "Tag.TLabel"});
  root.call({"pack", mini_unit, "-side", "left", "-padx", tk::list({6, 0})});
  tcl.trace_write(unit, [this] { mini_unit.configure({"-text", short_unit_for_label(unit.get())}); });

  mini_btns = root.make("ttk::frame", mini);
  root.call({"pack", mini_btns, "-fill", "both", "-expand", 1});
  mini_start = root.make("ttk::button", mini_btns,
                         {"-style", "GoMini.TButton", "-command", tcl.command([this] { start_clicking(); })});
  mini_stop = root.make("ttk::button", mini_btns,
                        {"-style", "HaltMini.TButton", "-command", tcl.command([this] { stop_all(); })});
}

void TivornApp::_on_resize(const std::string& widget, int width, int height) {
  if (widget != ".") return;
  _set_mini(width < FULL_MIN_W || height < FULL_MIN_H);
  _stack_mini_buttons(width < STACK_BELOW_W);
}

void TivornApp::_set_mini(bool mini_shown) {
  if (_mini == mini_shown) return;
  _mini = mini_shown;
  const tk::Widget& hide = mini_shown ? full : mini;
  const tk::Widget& show = mini_shown ? mini : full;
  root.call({"pack", "forget", hide});
  root.call({"pack", show, "-fill", "both", "-expand", 1});
}

void TivornApp::_stack_mini_buttons(bool stacked) {
  if (_stacked == stacked) return;
  _stacked = stacked;
  for (int i : {0, 1}) {
    root.call({"grid", "columnconfigure", mini_btns, i, "-weight", 0, "-uniform", ""});
    root.call({"grid", "rowconfigure", mini_btns, i, "-weight", 0, "-uniform", ""});
  }
  if (stacked) {
    root.call({"grid", mini_start, "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", 0, "-pady",
               tk::list({0, 4})});
    root.call({"grid", mini_stop, "-row", 1, "-column", 0, "-sticky", "nsew", "-padx", 0, "-pady", 0});
    root.call({"grid", "columnconfigure", mini_btns, 0, "-weight", 1});
    root.call({"grid", "rowconfigure", mini_btns, tk::list({0, 1}), "-weight", 1, "-uniform", "m"});
  } else {
    root.call({"grid", mini_start, "-row", 0, "-column", 0, "-sticky", "nsew", "-padx",
               tk::list({0, 3}), "-pady", 0});
    root.call({"grid", mini_stop, "-row", 0, "-column", 1, "-sticky", "nsew", "-padx",
               tk::list({3, 0}), "-pady", 0});
    root.call({"grid", "columnconfigure", mini_btns, tk::list({0, 1}), "-weight", 1, "-uniform", "m"});
    root.call({"grid", "rowconfigure", mini_btns, 0, "-weight", 1});
  }
}

void TivornApp::_on_wheel(const WheelEvent& event) {
  if (_mini == true) return;
  auto page = _scrollers.find(notebook.call("select"));
  if (page == _scrollers.end()) return;
  const tk::Widget& canvas = page->second;
  auto view = root.call_list({canvas, "yview"});
  if (view.size() == 2 && root.to_double(view[0]) == 0.0 && root.to_double(view[1]) == 1.0) return;
  int direction;
  if (event.num == 4) {
    direction = -1;
  } else if (event.num == 5) {
    direction = 1;
  } else {
    direction = event.delta > 0 ? -1 : 1;
  }
  canvas.call("yview", {"scroll", 2 * direction, "units"});
}

void TivornApp::_restore_geometry(const std::string& geometry) {
  const auto stored = parse_geometry(geometry);
  if (!stored) {
    const long long screen_h = root.call_int({"winfo", "screenheight", "."});
    const long long height = std::min<long long>(860, screen_h - 80);
    root.call({"wm", "geometry", ".", "720x" + std::to_string(height)});
    return;
  }
  const auto [w, h, x, y] = *stored;
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  const long long screen_w = root.call_int({"winfo", "screenwidth", "."});
  const long long screen_h = root.call_int({"winfo", "screenheight", "."});
  if (0 <= x && x < screen_w - 40 && 0 <= y && y < screen_h - 40) {
    root.call({"wm", "geometry", ".", size + "+" + std::to_string(x) + "+" + std::to_string(y)});
  } else {
    root.call({"wm", "geometry", ".", size});
  }
}

}  // namespace tivorn
