// The full and the compact view, switching between them, the mouse wheel
// and the window geometry at start-up.
#include <algorithm>
#include <cmath>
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

// Gaps and paddings of the views, in pixels.
constexpr int FULL_PAD = 12;        // around the full view
constexpr int STATUS_PAD_X = 14;    // inside the status block, left and right
constexpr int STAT_GAP = 22;        // right of each counter
constexpr int STAT_ROW_GAP = 6;     // above the counters
constexpr int BAR_GAP = 8;          // between START and STOPP
constexpr int MINI_PAD = 6;         // around the compact view
constexpr int MINI_STATUS_PAD_X = 8;
constexpr int MINI_STATUS_PAD_Y = 4;
constexpr int MINI_ROW_GAP = 6;     // above and below the interval row
constexpr int MINI_UNIT_GAP = 6;    // between the interval and its unit
constexpr int MINI_BUTTON_GAP = 3;  // between the compact buttons side by side, each
constexpr int MINI_STACK_GAP = 4;   // below the upper compact button stacked

long long req_width(tk::Interp& tk, const tk::Widget& widget) {
  return tk.call_int({"winfo", "reqwidth", widget});
}

long long req_height(tk::Interp& tk, const tk::Widget& widget) {
  return tk.call_int({"winfo", "reqheight", widget});
}

long long text_width(tk::Interp& tk, const tk::Arg& font, const std::string& text) {
  return tk.call_int({"font", "measure", font, "-displayof", ".", text});
}

// The font a themed widget draws its text in, by its style.
tk::Arg style_font(tk::Interp& tk, const tk::Widget& widget) {
  return tk.call({"ttk::style", "lookup", widget.cget("-style"), "-font"});
}

// Sets an option only when it differs: each change costs a geometry pass.
void set_if_changed(const tk::Widget& widget, const char* option, const std::string& value) {
  if (widget.cget(option) != value) widget.configure({option, value});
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

  full = root.make("ttk::frame", ".", {"-padding", FULL_PAD});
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
                         {"-style", "Status.TFrame", "-padding", tk::list({STATUS_PAD_X, 10})});
  root.call({"pack", status_box, "-fill", "both", "-expand", 1, "-padx", BORDER, "-pady", BORDER});
  // The status wraps at the block's width, so that no text is ever cut.
  status_label = root.make("ttk::label", status_box,
                           {"-text", "BEREIT", "-style", "Status.TLabel", "-justify", "left"});
  root.call({"pack", status_label, "-anchor", "w"});
  // One line in the big font: the least the status takes, so that a status
  // set in the smaller font never makes the card (and the tabs below it)
  // jump up.
  _status_line_h = req_height(root, status_label);
  stats_row = root.make("ttk::frame", status_box, {"-style", "Status.TFrame"});
  root.call({"pack", stats_row, "-fill", "x", "-pady", tk::list({STAT_ROW_GAP, 0})});
  stat_count = root.make("ttk::label", stats_row, {"-text", "KLICKS 0", "-style", "Stat.TLabel"});
  stat_cps = root.make("ttk::label", stats_row, {"-text", "TEMPO –", "-style", "Stat.TLabel"});
  stat_time = root.make("ttk::label", stats_row, {"-text", "ZEIT 0:00", "-style", "Stat.TLabel"});
  for (const tk::Widget& label : {stat_count, stat_cps, stat_time})
    root.call({"pack", label, "-side", "left", "-padx", tk::list({0, STAT_GAP})});
  // A child of the block rather than of the counters' row, so that it can
  // move below them where the row is too narrow for all four.
  stat_hint = root.make("ttk::label", status_box, {"-text", "", "-style", "Stat.TLabel"});
  _hint_beside.reset();
  for (const tk::Widget& widget : {status_box, stat_count, stat_cps, stat_time, stat_hint})
    tcl.bind(widget.path(), "<Configure>", {}, [this](const tk::Args&) { _fit_status_block(); });
  _fit_status_block();

  // The bar is packed before the notebook so that the packer serves it
  // first: a low window shrinks the notebook, never the buttons.
  bar = root.make("ttk::frame", full);
  root.call({"pack", bar, "-side", "bottom", "-fill", "x"});
  root.call({"grid", "columnconfigure", bar, tk::list({0, 1}), "-weight", 1, "-uniform", "b"});
  auto [start_outer, start_inner] = _shadowed(bar);
  auto [stop_outer, stop_inner] = _shadowed(bar);
  (void)start_inner;
  (void)stop_inner;
  start_wrap = start_outer;
  stop_wrap = stop_outer;
  start_btn = root.make("ttk::button", start_wrap,
                        {"-style", "Go.TButton", "-command", tcl.command([this] { start_clicking(); })});
  stop_btn = root.make("ttk::button", stop_wrap,
                       {"-style", "Halt.TButton", "-command", tcl.command([this] { stop_all(); })});
  root.call({"grid", start_btn, "-row", 0, "-column", 0, "-sticky", "nsew"});
  root.call({"grid", stop_btn, "-row", 0, "-column", 0, "-sticky", "nsew"});
  _bar_stacked.reset();
  _stack_bar_buttons(false);

  notebook = root.make("ttk::notebook", full);
  root.call({"pack", notebook, "-fill", "both", "-expand", 1, "-pady", tk::list({16, 12})});
  notebook.call("add", {_tab_click(notebook), "-text", "KLICKEN"});
  notebook.call("add", {_tab_position(notebook), "-text", "POSITION"});
  notebook.call("add", {_tab_macro(notebook), "-text", "MAKRO"});
  notebook.call("add", {_tab_settings(notebook), "-text", "SETUP"});
  notebook.call("select", {0});
}

void TivornApp::_build_mini() {
  mini = root.make("ttk::frame", ".", {"-padding", MINI_PAD});

  tk::Widget box = root.make("ttk::frame", mini, {"-style", "Card.TFrame"});
  root.call({"pack", box, "-fill", "x"});
  mini_status_box = root.make(
      "ttk::frame", box,
      {"-style", "Status.TFrame", "-padding", tk::list({MINI_STATUS_PAD_X, MINI_STATUS_PAD_Y})});
  root.call({"pack", mini_status_box, "-fill", "both", "-expand", 1, "-padx", BORDER, "-pady", BORDER});
  mini_status = root.make("ttk::label", mini_status_box,
                          {"-text", "BEREIT", "-style", "MiniStatus.TLabel", "-justify", "left"});
  root.call({"pack", mini_status, "-anchor", "w"});
  _label_chrome = req_width(root, mini_status) - text_width(root, style_font(root, mini_status), "BEREIT");
  mini_count = root.make("ttk::label", mini_status_box, {"-text", "KLICKS 0", "-style", "Stat.TLabel"});
  root.call({"pack", mini_count, "-anchor", "w"});
  mini_status_measure =
      root.make("ttk::label", mini, {"-style", "MiniStatus.TLabel", "-justify", "left"});
  tcl.bind(mini_status_box.path(), "<Configure>", {}, [this](const tk::Args&) { _fit_mini_status(); });

  mini_row = root.make("ttk::frame", mini);
  root.call({"pack", mini_row, "-fill", "x", "-pady", MINI_ROW_GAP});
  interval = tk::StringVar(root);
  unit = tk::StringVar(root);
  tk::Widget spin = root.make("ttk::spinbox", mini_row,
                              {"-textvariable", interval, "-from", 1, "-to", 10000000, "-increment", 10,
                               "-width", 7});
  root.call({"pack", spin, "-side", "left"});
  mini_unit = root.make("ttk::label", mini_row, {"-text", "", "-style", "Tag.TLabel"});
  root.call({"pack", mini_unit, "-side", "left", "-padx", tk::list({MINI_UNIT_GAP, 0})});
  tcl.trace_write(unit, [this] {
    mini_unit.configure({"-text", short_unit_for_label(unit.get())});
    _fit_to_texts_soon();
  });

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
  // Every choice is made here, from the new size, so that the geometry
  // managers' one round of passes carries them all out. Left to the
  // Configure events of the frames inside, each choice came only after
  // those passes had brought the size down to that frame, and then started
  // them over; under Wine, where every pass moves a native window per
  // widget, a busy machine showed the half-done layouts for seconds.
  if (_mini == true) {
    _fit_mini_status(width);
  } else {
    _fit_status_block(width);
  }
  _fit_to_texts();
  _keep_minimum(width, height);
}

void TivornApp::_keep_minimum(int width, int height) {
  // Tk keeps the window at its minimum size where the window system asks
  // it. A window manager that ignores the hint can still make it smaller,
  // and Wine's X windows carry no minimum at all: there Windows holds the
  // window at its minimum while the X window stays as small as it was made,
  // its content cut. Asking for the size again sets both right. A manager
  // that refuses (a tiling one) is asked only once for the size it keeps.
  const auto minimum = root.call_list({"wm", "minsize", "."});
  if (minimum.size() != 2) return;
  const long long min_w = root.to_int(minimum[0]);
  const long long min_h = root.to_int(minimum[1]);
  const std::pair<int, int> size{width, height};
  if (_asked_size) {
    const bool granted = *_asked_size == size;
    _asked_size.reset();
    if (granted) return;
    _refused_size = size;
  }
  if (width > min_w && height > min_h) {
    _refused_size.reset();
    return;
  }
  if (_refused_size == size) return;
  _asked_size = std::pair<int, int>(static_cast<int>(std::max<long long>(width, min_w)),
                                    static_cast<int>(std::max<long long>(height, min_h)));
  root.call({"wm", "geometry", ".",
             std::to_string(_asked_size->first) + "x" + std::to_string(_asked_size->second)});
}

void TivornApp::_fit_to_texts_soon() {
  // Texts change several at a time (a run starting, new hotkeys); one look
  // at idle time covers them all.
  if (_fit_pending || !root.alive()) return;
  _fit_pending = true;
  if (_fit_command.empty()) _fit_command = tcl.command([this] { _fit_to_texts(); });
  root.call({"after", "idle", _fit_command});
}

void TivornApp::_fit_to_texts() {
  _fit_pending = false;
  if (!root.alive()) return;
  const long long width = root.call_int({"winfo", "width", "."});

  // START and STOPP side by side share the bar in halves, each with its
  // shadow and half the gap; one above the other where a text needs more.
  // Both arrangements are decided first by the window's first resize.
  const long long mini_start_w = req_width(root, mini_start);
  const long long mini_stop_w = req_width(root, mini_stop);
  auto mini_side_by_side_fits = [&](long long window_width) {
    return mini_start_w + mini_stop_w + 2 * MINI_BUTTON_GAP <= window_width - 2 * MINI_PAD;
  };
  if (_mini.has_value()) {
    _fit_bar(width);
    _stack_mini_buttons(width < STACK_BELOW_W || !mini_side_by_side_fits(width));
  }

  // The smallest window shows the compact view, so the minimum size is what
  // that view needs with its buttons stacked, and never below MIN_SIZE.
  // It is reckoned from the widgets' own sizes: the frames around them
  // learn theirs only at the next geometry pass.
  const long long least = static_cast<long long>(
      std::trunc(root.call_double({"winfo", "fpixels", ".", MIN_SIZE})));
  const long long status_chrome_w = 4 * BORDER + 2 * MINI_STATUS_PAD_X;
  const long long status_chrome_h = 4 * BORDER + 2 * MINI_STATUS_PAD_Y;
  long long row_w = 0, row_h = 0;
  for (const std::string& child : root.call_list({"pack", "slaves", mini_row})) {
    row_w += root.call_int({"winfo", "reqwidth", child});
    row_h = std::max(row_h, root.call_int({"winfo", "reqheight", child}));
  }
  row_w += MINI_UNIT_GAP;
  const long long content_w = std::max({req_width(root, mini_count) + status_chrome_w, row_w,
                                        mini_start_w, mini_stop_w});
  const long long min_w = std::max(least, content_w + 2 * MINI_PAD);
  // The status at the minimum width, measured on a twin that is never shown.
  mini_status_measure.configure(
      {"-text", mini_status.cget("-text"), "-wraplength",
       std::max(1LL, min_w - 2 * MINI_PAD - status_chrome_w - _label_chrome)});
  const long long status_h =
      req_height(root, mini_status_measure) + req_height(root, mini_count) + status_chrome_h;
  const bool stacked_at_min = min_w < STACK_BELOW_W || !mini_side_by_side_fits(min_w);
  const long long buttons_h =
      stacked_at_min ? req_height(root, mini_start) + MINI_STACK_GAP + req_height(root, mini_stop)
                     : std::max(req_height(root, mini_start), req_height(root, mini_stop));
  const long long min_h =
      std::max(least, 2 * MINI_PAD + status_h + 2 * MINI_ROW_GAP + row_h + buttons_h);
  const auto current = root.call_list({"wm", "minsize", "."});
  if (current.size() != 2 || root.to_int(current[0]) != min_w || root.to_int(current[1]) != min_h)
    root.call({"wm", "minsize", ".", min_w, min_h});
}

void TivornApp::_fit_bar(long long width) {
  // START and STOPP take the big font side by side where their texts fit
  // in half the bar (less a shadow and half the gap), else the base font;
  // where neither fits, they go one above the other.
  const long long half = (width - 2 * FULL_PAD) / 2 - SHADOW - BAR_GAP;
  const long long whole = width - 2 * FULL_PAD - SHADOW;
  const tk::Arg big = FONT.arg(3, true);
  const tk::Arg small = FONT.arg(0, true);
  auto widest = [&](const tk::Arg& font) {
    long long most = 0;
    for (const tk::Widget& button : {start_btn, stop_btn}) {
      const long long chrome =
          req_width(root, button) - text_width(root, style_font(root, button), button.cget("-text"));
      most = std::max(most, text_width(root, font, button.cget("-text")) + chrome);
    }
    return most;
  };
  const long long big_w = widest(big);
  const long long small_w = widest(small);
  bool stacked = false, base_font = false;
  if (big_w <= half) {
  } else if (small_w <= half) {
    base_font = true;
  } else {
    stacked = true;
    base_font = big_w > whole;
  }
  set_if_changed(start_btn, "-style", base_font ? "Small.Go.TButton" : "Go.TButton");
  set_if_changed(stop_btn, "-style", base_font ? "Small.Halt.TButton" : "Halt.TButton");
  _stack_bar_buttons(stacked);
}

void TivornApp::_fit_mini_status(std::optional<int> window_width) {
  // Between the window's edges and the compact status box: the view's
  // padding and the box's border.
  const long long width = window_width ? *window_width - 2 * MINI_PAD - 2 * BORDER
                                       : root.call_int({"winfo", "width", mini_status_box});
  wrap_at(root, mini_status, width - 2 * MINI_STATUS_PAD_X - _label_chrome);
}

void TivornApp::_fit_status_block(std::optional<int> window_width) {
  // Between the window's edges and the status box: the view's padding, the
  // card's shadow and its border.
  const long long width = window_width ? *window_width - 2 * FULL_PAD - SHADOW - 2 * BORDER
                                       : root.call_int({"winfo", "width", status_box});
  const long long room = width - 2 * STATUS_PAD_X;
  // A status too long for one line in the big font wraps in a smaller one.
  const std::string text = status_label.cget("-text");
  const bool one_line =
      text_width(root, root.call({"ttk::style", "lookup", "Status.TLabel", "-font"}), text) +
          _label_chrome <=
      room;
  const std::string smaller = root.call({"ttk::style", "lookup", "MiniStatus.TLabel", "-font"});
  set_if_changed(status_label, "-font", one_line ? std::string() : smaller);
  wrap_at(root, status_label, room - _label_chrome);
  // Lines of the smaller font lower than one big line are padded up to it.
  const auto padding = root.to_list(status_label.cget("-padding"));
  const long long padded = padding.size() == 4 ? root.to_int(padding[1]) + root.to_int(padding[3]) : 0;
  const long long missing = std::max(0LL, _status_line_h - (req_height(root, status_label) - padded));
  const std::string wanted =
      missing > 0 ? std::string(tk::list({0, missing / 2, 0, missing - missing / 2}).text()) : std::string();
  set_if_changed(status_label, "-padding", wanted);
  long long row = req_width(root, stat_hint);
  for (const tk::Widget& label : {stat_count, stat_cps, stat_time}) row += req_width(root, label) + STAT_GAP;
  const bool beside = row <= room;
  if (_hint_beside == beside) return;
  // Moving it is left to the box's own Configure, which comes in the same
  // round of geometry passes: re-packing while the window's own Configure
  // is handled made Tk crash (that event can arrive inside Tk's wait for
  // the window manager, in the middle of a pass).
  if (window_width) return;
  _hint_beside = beside;
  root.call({"pack", "forget", stat_hint});
  if (beside) {
    root.call({"pack", stat_hint, "-in", stats_row, "-side", "right"});
  } else {
    root.call({"pack", stat_hint, "-in", status_box, "-anchor", "w", "-pady", tk::list({STAT_ROW_GAP, 0})});
  }
}

void TivornApp::_stack_bar_buttons(bool stacked) {
  if (_bar_stacked == stacked) return;
  _bar_stacked = stacked;
  if (stacked) {
    root.call({"grid", start_wrap, "-row", 0, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx",
               0, "-pady", tk::list({0, 2 * BAR_GAP})});
    root.call({"grid", stop_wrap, "-row", 1, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx",
               0, "-pady", 0});
  } else {
    root.call({"grid", start_wrap, "-row", 0, "-column", 0, "-columnspan", 1, "-sticky", "ew", "-padx",
               tk::list({0, BAR_GAP}), "-pady", 0});
    root.call({"grid", stop_wrap, "-row", 0, "-column", 1, "-columnspan", 1, "-sticky", "ew", "-padx",
               tk::list({BAR_GAP, 0}), "-pady", 0});
  }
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
               tk::list({0, MINI_STACK_GAP})});
    root.call({"grid", mini_stop, "-row", 1, "-column", 0, "-sticky", "nsew", "-padx", 0, "-pady", 0});
    root.call({"grid", "columnconfigure", mini_btns, 0, "-weight", 1});
    root.call({"grid", "rowconfigure", mini_btns, tk::list({0, 1}), "-weight", 1, "-uniform", "m"});
  } else {
    root.call({"grid", mini_start, "-row", 0, "-column", 0, "-sticky", "nsew", "-padx",
               tk::list({0, MINI_BUTTON_GAP}), "-pady", 0});
    root.call({"grid", mini_stop, "-row", 0, "-column", 1, "-sticky", "nsew", "-padx",
               tk::list({MINI_BUTTON_GAP, 0}), "-pady", 0});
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

// Tk's class bindings turn a combo or spin box's value with every notch
// over it, also while the user only scrolls the page past it: two notches
// turned "Millisekunden" into "Minuten". They are replaced by bindings that
// step the value only in the box that has the keyboard focus, through the
// same Tk procedures; over any other box the application-wide binding
// scrolls the page.
void TivornApp::_bind_field_wheels() {
  const bool aqua = root.call({"tk", "windowingsystem"}) == "aqua";
  struct FieldClass {
    const char* tag;
    const char* step;  // Tk's procedure: widget, then the signed step
  };
  for (const FieldClass field : {FieldClass{"TCombobox", "ttk::combobox::Scroll"},
                                 FieldClass{"TSpinbox", "ttk::spinbox::MouseWheel"}}) {
    const std::string step = field.step;
    auto turn = [this, step](const std::string& widget, long long notches) {
      if (notches != 0 && _field_takes_wheel(widget)) root.call({step, widget, notches});
    };
    // Tk's own units: Aqua's delta counts notches, elsewhere a notch is 120
    // (rounded down as Tcl's integer division does).
    tcl.bind(field.tag, "<MouseWheel>", {"%W", "%D"}, [this, turn, aqua](const tk::Args& a) {
      const long long delta = root.to_int(a.at(1));
      turn(a.at(0), aqua ? -delta : static_cast<long long>(std::floor(-delta / 120.0)));
    }, false);
    if (aqua) {
      tcl.bind(field.tag, "<Option-MouseWheel>", {"%W", "%D"}, [this, turn](const tk::Args& a) {
        turn(a.at(0), -10 * root.to_int(a.at(1)));
      }, false);
    }
    tcl.bind(field.tag, "<Button-4>", {"%W"}, [turn](const tk::Args& a) { turn(a.at(0), -1); }, false);
    tcl.bind(field.tag, "<Button-5>", {"%W"}, [turn](const tk::Args& a) { turn(a.at(0), 1); }, false);
  }
}

bool TivornApp::_field_takes_wheel(const std::string& widget) {
  if (root.call({"focus"}) != widget) return false;
  const std::string kind = root.call({"winfo", "class", widget});
  return kind == "TCombobox" || kind == "TSpinbox";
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
