// The black-on-white look and the building blocks cards and pages are made of.
#include "gui/theme.h"

#include <algorithm>

#include "gui/app.h"
#include "platform/platform.h"
#include "unicode.h"

namespace tivorn {

Font FONT{"TkFixedFont", 10};

tk::Arg Font::arg(int extra_size, bool bold) const {
  if (bold) return tk::list({family, size + extra_size, "bold"});
  return tk::list({family, size + extra_size});
}

namespace {

void configure_style(tk::Interp& tk, const char* style, std::initializer_list<tk::Arg> options) {
  std::vector<tk::Arg> words{"ttk::style", "configure", style};
  words.insert(words.end(), options.begin(), options.end());
  tk.call(words);
}

void map_style(tk::Interp& tk, const char* style, std::initializer_list<tk::Arg> options) {
  std::vector<tk::Arg> words{"ttk::style", "map", style};
  words.insert(words.end(), options.begin(), options.end());
  tk.call(words);
}

void configure_check_or_radio(tk::Interp& tk, const char* style) {
  configure_style(tk, style,
                  {"-background", BG, "-foreground", FG, "-indicatorforeground", BG,
                   "-upperbordercolor", FG, "-lowerbordercolor", FG, "-indicatormargin",
                   tk::list({0, 0, 6, 0})});
  map_style(tk, style,
            {"-background", tk::list({"active", BG}), "-indicatorbackground",
             tk::list({"selected", FG, "!selected", BG}), "-indicatorcolor",
             tk::list({"selected", FG, "!selected", BG})});
}

}  // namespace

Font resolve_base_font(tk::Interp& tk, const std::string& family, int size) {
  // Tk matches family names without regard to case.
  if (!family.empty() &&
      tk.call_int({"lsearch", "-exact", "-nocase", tk.call({"font", "families"}), family}) >= 0)
    return {family, size};
  return {tk.call({"font", "actual", "TkFixedFont", "-family"}), size};
}

void _apply_theme(tk::Interp& tk) {
  tk.call({"ttk::style", "theme", "use", "clam"});
  tk.call({".", "configure", "-background", BG});
  const platform::BaseFont wanted = platform::base_font();
  FONT = resolve_base_font(tk, wanted.family, wanted.size);
  const tk::Arg base = FONT.arg();
  const tk::Arg bold = FONT.arg(0, true);
  const tk::Arg main_button = FONT.arg(3, true);
  const tk::Arg field_padding = 3;

  configure_style(tk, ".",
                  {"-background", BG, "-foreground", FG, "-fieldbackground", BG, "-bordercolor", FG,
                   "-lightcolor", FG, "-darkcolor", FG, "-troughcolor", BG, "-focuscolor", FG,
                   "-selectbackground", FG, "-selectforeground", BG, "-insertcolor", FG, "-font",
                   base});
  configure_style(tk, "TFrame", {"-background", BG});
  configure_style(tk, "Card.TFrame", {"-background", BG, "-borderwidth", BORDER, "-relief", "solid"});
  configure_style(tk, "TLabel", {"-background", BG, "-foreground", FG});
  configure_style(tk, "Panel.TLabel", {"-background", BG});
  configure_style(tk, "Muted.TLabel", {"-background", BG, "-foreground", MUTED});
  configure_style(tk, "Head.TLabel",
                  {"-background", FG, "-foreground", BG, "-font", bold, "-padding", tk::list({8, 2})});
  configure_style(tk, "Brand.TLabel",
                  {"-background", BG, "-foreground", FG, "-font", FONT.arg(20, true)});
  configure_style(tk, "Tag.TLabel", {"-background", BG, "-foreground", FG, "-font", bold});
  configure_style(tk, "MiniStatus.TLabel",
                  {"-background", BG, "-foreground", FG, "-font", FONT.arg(4, true)});
  // The thumb grey on the white trough, black under the pointer.
  configure_style(tk, "Vertical.TScrollbar",
                  {"-background", MUTED, "-troughcolor", BG, "-bordercolor", FG, "-arrowcolor", FG,
                   "-lightcolor", MUTED, "-darkcolor", MUTED, "-gripcount", 0});
  configure_style(tk, "Status.TFrame", {"-background", BG});
  configure_style(tk, "Status.TLabel",
                  {"-background", BG, "-foreground", FG, "-font", FONT.arg(12, true)});
  configure_style(tk, "Stat.TLabel", {"-background", BG, "-foreground", FG, "-font", bold});
  configure_check_or_radio(tk, "TCheckbutton");
  configure_check_or_radio(tk, "TRadiobutton");
  configure_style(tk, "TEntry",
                  {"-padding", 4, "-fieldbackground", BG, "-foreground", FG, "-bordercolor", FG,
                   "-lightcolor", FG, "-darkcolor", FG, "-borderwidth", 2});
  for (const char* style : {"TSpinbox", "TCombobox"})
    configure_style(tk, style,
                    {"-arrowcolor", FG, "-background", BG, "-padding", field_padding, "-arrowsize", 12,
                     "-fieldbackground", BG, "-foreground", FG, "-bordercolor", FG, "-lightcolor", FG,
                     "-darkcolor", FG, "-borderwidth", 2});
  configure_style(tk, "TButton",
                  {"-background", BG, "-foreground", FG, "-bordercolor", FG, "-lightcolor", BG,
                   "-darkcolor", BG, "-borderwidth", 2, "-relief", "solid", "-padding",
                   tk::list({10, 4}), "-font", bold});
  configure_style(tk, "Go.TButton",
                  {"-background", FG, "-foreground", BG, "-lightcolor", FG, "-darkcolor", FG, "-font",
                   main_button, "-padding", tk::list({10, 12})});
  configure_style(tk, "Halt.TButton", {"-font", main_button, "-padding", tk::list({10, 12})});
  // START and STOPP where their texts are too long for the big font.
  configure_style(tk, "Small.Go.TButton", {"-font", bold});
  configure_style(tk, "Small.Halt.TButton", {"-font", bold});
  configure_style(tk, "GoMini.TButton",
                  {"-background", FG, "-foreground", BG, "-lightcolor", FG, "-darkcolor", FG,
                   "-padding", tk::list({6, 6})});
  configure_style(tk, "HaltMini.TButton", {"-padding", tk::list({6, 6})});
  configure_style(tk, "TNotebook",
                  {"-background", BG, "-borderwidth", 0, "-tabmargins", tk::list({0, 0, 0, 0})});
  configure_style(tk, "TNotebook.Tab",
                  {"-background", BG, "-foreground", FG, "-bordercolor", FG, "-lightcolor", BG,
                   "-borderwidth", 2, "-padding", tk::list({14, 6}), "-font", bold});

  map_style(tk, "Vertical.TScrollbar",
            {"-background", tk::list({"active", FG}), "-lightcolor", tk::list({"active", FG}),
             "-darkcolor", tk::list({"active", FG}), "-arrowcolor", tk::list({"active", BG})});
  map_style(tk, "TEntry",
            {"-foreground", tk::list({"disabled", OFF}), "-bordercolor", tk::list({"disabled", OFF})});
  map_style(tk, "TCombobox",
            {"-fieldbackground", tk::list({"readonly", BG}), "-foreground",
             tk::list({"disabled", OFF, "readonly", FG}), "-bordercolor", tk::list({"disabled", OFF}),
             "-arrowcolor", tk::list({"disabled", OFF}), "-selectbackground",
             tk::list({"readonly", BG}), "-selectforeground", tk::list({"readonly", FG})});
  map_style(tk, "TButton",
            {"-background", tk::list({"pressed", FG, "active", FG}), "-foreground",
             tk::list({"disabled", OFF, "pressed", BG, "active", BG}), "-bordercolor",
             tk::list({"disabled", OFF}), "-lightcolor", tk::list({"pressed", FG, "active", FG}),
             "-darkcolor", tk::list({"pressed", FG, "active", FG})});
  for (const char* style : {"Go.TButton", "GoMini.TButton"})
    map_style(tk, style,
              {"-background", tk::list({"disabled", BG, "pressed", BG, "active", BG}), "-foreground",
               tk::list({"disabled", OFF, "pressed", FG, "active", FG}), "-lightcolor",
               tk::list({"disabled", BG, "active", BG}), "-darkcolor",
               tk::list({"disabled", BG, "active", BG}), "-bordercolor", tk::list({"disabled", OFF})});
  map_style(tk, "TNotebook.Tab",
            {"-background", tk::list({"selected", FG}), "-foreground", tk::list({"selected", BG}),
             "-lightcolor", tk::list({"selected", FG}), "-expand",
             tk::list({"selected", tk::list({0, 0, 0, 0})}),
             // clam gives the selected tab a padding of its own, which would
             // make it smaller than the others.
             "-padding", tk::list({"selected", tk::list({14, 6})})});

  // Ttk's fields draw their text in the font of their own -font option
  // (Tk's proportional TkTextFont unless set), not in the style's; the
  // option database gives every field made from here on the base font.
  for (const char* field : {"*TEntry.font", "*TSpinbox.font", "*TCombobox.font"})
    tk.call({"option", "add", field, base});

  // Drop-down lists of combo boxes are classic list boxes that styles miss.
  tk.call({"option", "add", "*TCombobox*Listbox.background", BG});
  tk.call({"option", "add", "*TCombobox*Listbox.foreground", FG});
  tk.call({"option", "add", "*TCombobox*Listbox.selectBackground", FG});
  tk.call({"option", "add", "*TCombobox*Listbox.selectForeground", BG});
  tk.call({"option", "add", "*TCombobox*Listbox.font", base});
}

void wrap_at(tk::Interp& tk, const tk::Widget& label, long long pixels) {
  pixels = std::max(1LL, pixels);
  const std::string now = label.cget("-wraplength");  // "" until set
  if (now.empty() || tk.call_int({"winfo", "pixels", label, now}) != pixels)
    label.configure({"-wraplength", pixels});
}

std::pair<tk::Widget, tk::Widget> _shadowed(const tk::Widget& parent,
                                            std::initializer_list<tk::Arg> frame_options) {
  tk::Interp& tk = parent.interp();
  tk::Widget wrap = tk.make("frame", parent, {"-background", BG});
  tk::Widget inner = tk.make("ttk::frame", wrap, frame_options);
  tk.call({"grid", inner, "-row", 0, "-column", 0, "-sticky", "nsew"});
  tk::Widget right = tk.make("frame", wrap, {"-background", FG, "-width", SHADOW});
  tk.call({"grid", right, "-row", 0, "-column", 1, "-sticky", "ns", "-pady", tk::list({SHADOW, 0})});
  tk::Widget bottom = tk.make("frame", wrap, {"-background", FG, "-height", SHADOW});
  tk.call({"grid", bottom, "-row", 1, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx",
           tk::list({SHADOW, 0})});
  tk.call({"grid", "columnconfigure", wrap, 0, "-weight", 1});
  tk.call({"grid", "rowconfigure", wrap, 0, "-weight", 1});
  return {wrap, inner};
}

namespace {
constexpr int CARD_PAD_X = 12;  // inside a card, left and right
}  // namespace

tk::Widget TivornApp::_card(const tk::Widget& parent, const std::string& title) {
  auto [wrap, outer] = _shadowed(parent, {"-style", "Card.TFrame"});
  root.call({"pack", wrap, "-fill", "x", "-pady", tk::list({0, 12}), "-padx", tk::list({0, 2})});
  tk::Widget card =
      root.make("ttk::frame", outer, {"-padding", tk::list({CARD_PAD_X, 8, CARD_PAD_X, 10})});
  root.call({"pack", card, "-fill", "both", "-expand", 1, "-padx", BORDER, "-pady", BORDER});
  tk::Widget head = root.make("ttk::label", card, {"-text", unicode::upper(title), "-style", "Head.TLabel"});
  root.call({"grid", head, "-row", 0, "-column", 0, "-columnspan", 6, "-sticky", "w", "-pady",
             tk::list({0, 8})});
  return card;
}

tk::Widget TivornApp::_hint(const tk::Widget& card, const std::string& text) {
  tk::Widget label =
      root.make("ttk::label", card, {"-text", text, "-style", "Muted.TLabel", "-justify", "left"});
  // Wraps at the card's inner width, whatever the page's width is.
  tcl.bind(card.path(), "<Configure>", {}, [this, card, label](const tk::Args&) {
    wrap_at(root, label, root.call_int({"winfo", "width", card}) - 2 * CARD_PAD_X);
  });
  return label;
}

tk::Widget TivornApp::_lbl(const tk::Widget& parent, const std::string& text, int row, int col) {
  tk::Widget label = root.make("ttk::label", parent, {"-text", text, "-style", "Panel.TLabel"});
  root.call({"grid", label, "-row", row, "-column", col, "-sticky", "w", "-pady", 3, "-padx",
             tk::list({0, 8})});
  return label;
}

std::pair<tk::Widget, tk::Widget> TivornApp::_scrollable(const tk::Widget& nb) {
  tk::Widget outer = root.make("ttk::frame", nb);
  root.call({"grid", "rowconfigure", outer, 0, "-weight", 1});
  root.call({"grid", "columnconfigure", outer, 0, "-weight", 1});
  tk::Widget canvas = root.make(
      "canvas", outer, {"-background", BG, "-highlightthickness", 0, "-borderwidth", 0});
  tk::Widget bar = root.make("ttk::scrollbar", outer,
                             {"-orient", "vertical", "-command", tk::list({canvas, "yview"})});
  canvas.configure({"-yscrollcommand", tk::list({bar, "set"})});
  tk::Widget inner = root.make("ttk::frame", canvas, {"-padding", tk::list({0, 10, 4, 0})});
  const std::string item =
      canvas.call("create", {"window", 0, 0, "-window", inner, "-anchor", "nw"});
  root.call({"grid", canvas, "-row", 0, "-column", 0, "-sticky", "nsew"});

  auto update = [this, canvas, bar, inner, item](const tk::Args&) {
    canvas.call("itemconfigure", {item, "-width", root.call({"winfo", "width", canvas})});
    const long long content = root.call_int({"winfo", "reqheight", inner});
    canvas.configure({"-scrollregion", tk::list({0, 0, 0, content})});
    if (content > root.call_int({"winfo", "height", canvas})) {
      root.call({"grid", bar, "-row", 0, "-column", 1, "-sticky", "ns"});
    } else {
      root.call({"grid", "remove", bar});
      canvas.call("yview", {"moveto", 0});
    }
  };
  tcl.bind(inner.path(), "<Configure>", {}, update);
  tcl.bind(canvas.path(), "<Configure>", {}, update);
  // A canvas shown again at its old size gets no Configure, and it places
  // its content only when it redraws, which it would otherwise leave to the
  // window system's expose event: the page stayed empty until that came.
  tcl.bind(canvas.path(), "<Map>", {}, update);
  _scrollers[outer.path()] = canvas;
  return {outer, inner};
}

}  // namespace tivorn
