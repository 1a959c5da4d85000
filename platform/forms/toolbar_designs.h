// A toolbar's design as one table: each button's key, style, picture name and design
// tool-tip, in the order the bar shows them. A window keeps its own table beside it and names
// the positions that its code addresses; this file only turns a table into buttons.
#pragma once

#include <span>

#include "platform/forms/common_controls.h"

namespace kesrow::forms {

struct ToolbarEntry {
  const char* key;   // "" for a separator or gap
  int style;         // tbrDefault, tbrCheck, ...
  const char* icon;  // the picture's name (ToolbarPicture); null for a separator or gap
  const char* tip;   // the tool-tip given at design time; null when none or the load sets it
};

inline constexpr ToolbarEntry kToolbarGap{"", tbrPlaceholder, nullptr, nullptr};
inline constexpr ToolbarEntry kToolbarSeparator{"", tbrSeparator, nullptr, nullptr};

// Adds the table's buttons to `bar` in their order, each picture `size` pixels square into
// `images` under the button's key, and shows `images` on the bar.
void FillToolbar(Toolbar& bar, ImageList& images, std::span<const ToolbarEntry> entries,
                 int size = 16);

// Packs a filled bar close: no spacing between buttons, each button (not a separator or gap)
// `width` x `height` pixels.
void PackToolbarButtons(Toolbar& bar, int width, int height);

// Packs a filled bar tight: no spacing, padding or border, separators `separatorWidth`
// pixels wide.
void PackToolbarTight(Toolbar& bar, int separatorWidth);

}  // namespace kesrow::forms
