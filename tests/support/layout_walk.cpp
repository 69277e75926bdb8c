#include "layout_walk.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace tivorn::test {

namespace {

// A rectangle in screen coordinates, right and bottom edges excluded.
struct Rect {
  long long x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool contains(const Rect& r) const { return r.x0 >= x0 && r.y0 >= y0 && r.x1 <= x1 && r.y1 <= y1; }
  Rect operator&(const Rect& r) const {
    return {std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
  }
  std::string text() const {
    std::ostringstream out;
    out << (x1 - x0) << "x" << (y1 - y0) << "+" << x0 << "+" << y0;
    return out.str();
  }
};

class Walker {
 public:
  Walker(tk::Interp& tk, const std::map<std::string, tk::Widget>& scrollers) : tk_(tk) {
    for (const auto& [page, canvas] : scrollers) canvases_.insert(canvas.path());
  }

  void walk(const std::string& widget, const Rect& reach) {
    const Rect own = rect(widget);
    const std::string kind = tk_.call({"winfo", "class", widget});
    if (!reach.contains(own))
      fault(widget, "lies at " + own.text() + ", outside what can be brought into view (" +
                        reach.text() + ")");
    check_size(widget, kind);

    if (canvases_.count(widget)) {
      walk_page(widget, reach & own);
      return;
    }
    std::vector<std::string> children = tk_.call_list({"winfo", "children", widget});
    if (kind == "TNotebook") {
      // Only the selected page is on screen; the others are walked when
      // they are selected.
      const std::string selected = tk_.call({widget, "select"});
      children = selected.empty() ? std::vector<std::string>{} : std::vector<std::string>{selected};
      if (!selected.empty() && !tk_.call_bool({"winfo", "ismapped", selected}))
        fault(selected, "is the selected page but not shown (no room left for it)");
    }
    for (const std::string& child : children) {
      if (tk_.call({"winfo", "toplevel", child}) != tk_.call({"winfo", "toplevel", widget})) continue;
      if (!tk_.call_bool({"winfo", "ismapped", child})) {
        // A geometry manager unmaps what it has no room for.
        const std::string manager = tk_.call({"winfo", "manager", child});
        if (manager == "pack" || manager == "grid" || manager == "place")
          fault(child, "is managed by " + manager + " but not shown (no room left for it)");
        continue;
      }
      walk(child, reach & own);
    }
  }

  std::vector<LayoutFault> faults;

 private:
  // A scrolling page: its content frame may lie anywhere between the top
  // and the bottom of the scroll region, but no wider than the canvas.
  void walk_page(const std::string& canvas, const Rect& visible) {
    if (visible.empty()) {
      fault(canvas, "has no visible area");
      return;
    }
    const auto items = tk_.call_list({canvas, "find", "all"});
    if (items.size() != 1) {
      fault(canvas, "holds " + std::to_string(items.size()) + " items instead of the page's content");
      return;
    }
    const std::string content = tk_.call({canvas, "itemcget", items[0], "-window"});
    const auto region = tk_.call_list({canvas, "cget", "-scrollregion"});
    const long long region_height = region.size() == 4 ? tk_.to_int(region[3]) - tk_.to_int(region[1]) : 0;
    const long long needed = tk_.call_int({"winfo", "reqheight", content});
    if (region_height < needed)
      fault(canvas, "scrolls over " + std::to_string(region_height) + " px of a content " +
                        std::to_string(needed) + " px high");
    if (region_height > visible.y1 - visible.y0) {
      // Taller than its window: the bar must be there to scroll with.
      const std::string parent = tk_.call({"winfo", "parent", canvas});
      bool bar_shown = false;
      for (const std::string& sibling : tk_.call_list({"winfo", "children", parent}))
        if (tk_.call({"winfo", "class", sibling}) == "TScrollbar" &&
            tk_.call_bool({"winfo", "ismapped", sibling}))
          bar_shown = true;
      if (!bar_shown) fault(canvas, "is taller than its window but shows no scroll bar");
    }
    if (!tk_.call_bool({"winfo", "ismapped", content})) {
      fault(content, "is not shown in its page");
      return;
    }
    const long long top = tk_.call_int({"winfo", "rooty", content});
    walk(content, Rect{visible.x0, top, visible.x1, top + region_height});
  }

  Rect rect(const std::string& widget) {
    const long long x = tk_.call_int({"winfo", "rootx", widget});
    const long long y = tk_.call_int({"winfo", "rooty", widget});
    return {x, y, x + tk_.call_int({"winfo", "width", widget}),
            y + tk_.call_int({"winfo", "height", widget})};
  }

  // What a widget needs of the size it got. Containers are judged by their
  // contents: a notebook or a page asks for a canvas's default size, which
  // it never needs, since the page scrolls.
  void check_size(const std::string& widget, const std::string& kind) {
    if (kind == "Canvas" || !tk_.call_list({"winfo", "children", widget}).empty()) return;
    const long long width = tk_.call_int({"winfo", "width", widget});
    const long long height = tk_.call_int({"winfo", "height", widget});
    const long long req_width = tk_.call_int({"winfo", "reqwidth", widget});
    const long long req_height = tk_.call_int({"winfo", "reqheight", widget});
    if (width < req_width || height < req_height)
      fault(widget, "got " + std::to_string(width) + "x" + std::to_string(height) + " of the " +
                        std::to_string(req_width) + "x" + std::to_string(req_height) + " it needs");
    const std::string text = text_of(widget, kind);
    if (text.empty() || wrap_length(widget) > 0) return;
    const std::string font = font_of(widget, kind);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      const long long needed = tk_.call_int({"font", "measure", font, "-displayof", widget, line});
      if (needed > width)
        fault(widget, "shows \"" + line + "\" (" + std::to_string(needed) + " px) in " +
                          std::to_string(width) + " px");
    }
  }

  // The caption of a label, button, check or radio button; fields hold
  // values, which scroll inside them.
  std::string text_of(const std::string& widget, const std::string& kind) {
    static const std::set<std::string> captioned = {"TLabel", "TButton", "TCheckbutton",
                                                    "TRadiobutton", "Label", "Button"};
    return captioned.count(kind) ? option(widget, "-text") : std::string();
  }

  std::string option(const std::string& widget, const char* name) {
    try {
      return tk_.call({widget, "cget", name});
    } catch (const tk::Error&) {
      return {};  // the widget has no such option
    }
  }

  long long wrap_length(const std::string& widget) {
    const std::string value = option(widget, "-wraplength");
    if (value.empty()) return 0;
    return tk_.call_int({"winfo", "pixels", widget, value});
  }

  // The font the text is drawn in: the widget's own, else its style's, else
  // the theme's default.
  std::string font_of(const std::string& widget, const std::string& kind) {
    std::string font = option(widget, "-font");
    if (!font.empty()) return font;
    std::string style = option(widget, "-style");
    if (style.empty()) style = kind;
    font = tk_.call({"ttk::style", "lookup", style, "-font"});
    if (font.empty()) font = tk_.call({"ttk::style", "lookup", ".", "-font"});
    return font.empty() ? std::string("TkDefaultFont") : font;
  }

  void fault(const std::string& widget, const std::string& why) {
    const std::string kind = tk_.call({"winfo", "class", widget});
    std::string name = widget + " (" + kind;
    const std::string text = text_of(widget, kind);
    if (!text.empty()) name += " \"" + text + "\"";
    faults.push_back({name + ")", why});
  }

  tk::Interp& tk_;
  std::set<std::string> canvases_;
};

}  // namespace

std::vector<LayoutFault> layout_faults(tk::Interp& tk, const tk::Widget& view,
                                       const std::map<std::string, tk::Widget>& scrollers) {
  Walker walker(tk, scrollers);
  const long long x = tk.call_int({"winfo", "rootx", "."});
  const long long y = tk.call_int({"winfo", "rooty", "."});
  const Rect window{x, y, x + tk.call_int({"winfo", "width", "."}),
                    y + tk.call_int({"winfo", "height", "."})};
  if (!tk.call_bool({"winfo", "ismapped", view})) return {{view.path(), "is not shown"}};
  walker.walk(view.path(), window);
  return walker.faults;
}

std::string describe(const std::vector<LayoutFault>& faults) {
  std::string out;
  for (const LayoutFault& fault : faults) out += "  " + fault.widget + " " + fault.why + "\n";
  return out;
}

}  // namespace tivorn::test
