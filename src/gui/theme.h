// The window's look: colours, sizes, the base font and the two free
// building blocks. The methods _card, _lbl and _scrollable live in TivornApp.
#pragma once

#include <string>
#include <utility>

#include "tk/tk.h"

namespace tivorn {

inline constexpr const char* BG = "#ffffff";
inline constexpr const char* FG = "#000000";
inline constexpr const char* MUTED = "#555555";
inline constexpr const char* OFF = "#9a9a9a";
inline constexpr int BORDER = 3;
inline constexpr int SHADOW = 6;

struct Font {
  std::string family;
  int size = 10;
  // The font as one Tk word: {family size} or {family size bold}.
  tk::Arg arg(int extra_size = 0, bool bold = false) const;
};

// The base font; ("TkFixedFont", 10) until _apply_theme chooses the real one.
// Read by widgets that take a font directly (point list, picker overlay).
extern Font FONT;

// The base font: `family` at `size` where Tk has that family, else (and for
// an empty family) the family Tk uses for TkFixedFont, so that the window
// stays monospaced where the wanted font is not installed (Consolas under
// Wine, for one).
Font resolve_base_font(tk::Interp& tk, const std::string& family, int size);

// Installs theme, fonts, styles and option-database entries; sets FONT.
void _apply_theme(tk::Interp& root);

// A label's wrap length, changed only when it differs: each change costs a
// geometry pass. Tk wraps nothing at 0, so the least is one pixel.
void wrap_at(tk::Interp& tk, const tk::Widget& label, long long pixels);

// A classic frame with a themed inner frame and a hard L-shaped shadow.
// frame_options go to the inner frame. The caller places the wrap.
std::pair<tk::Widget, tk::Widget> _shadowed(const tk::Widget& parent,
                                            std::initializer_list<tk::Arg> frame_options = {});

}  // namespace tivorn
