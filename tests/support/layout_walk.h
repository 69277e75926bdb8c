// Whether a user can reach every control of the window and read every word
// on it, judged from Tk's own geometry: each mapped widget of the shown view
// must lie inside the window, or inside a scrolling page that can bring it
// into view, and no label, button or field may be squeezed below the size
// its text needs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tk/tk.h"

namespace tivorn::test {

// One widget that cannot be reached or that hides part of its text.
struct LayoutFault {
  std::string widget;  // path, class and text, for the message
  std::string why;
};

// Walks `view` (the packed view frame) and everything below it. The
// notebook's unselected pages are not looked at. `scrollers` maps a page's
// outer frame to its canvas, as the window registers them; inside such a
// canvas a widget is reachable anywhere within the scroll region, provided
// that a page taller than its canvas shows its scroll bar.
std::vector<LayoutFault> layout_faults(tk::Interp& tk, const tk::Widget& view,
                                       const std::map<std::string, tk::Widget>& scrollers);

// The faults as lines of text, for a test's failure message.
std::string describe(const std::vector<LayoutFault>& faults);

}  // namespace tivorn::test
