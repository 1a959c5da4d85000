// The toolbars of the program's windows in one table: each button's key, style, picture name
// and design tool-tip, in the order the window shows them. Handlers dispatch on the key and
// other code addresses buttons by position, so an entry's place is part of the design.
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

enum class WindowToolbar { Main, Composer, Viewer, AddressBook, Signature, Sticky };
inline constexpr WindowToolbar kWindowToolbars[] = {
    WindowToolbar::Main,        WindowToolbar::Composer,  WindowToolbar::Viewer,
    WindowToolbar::AddressBook, WindowToolbar::Signature, WindowToolbar::Sticky};

std::span<const ToolbarEntry> ToolbarEntries(WindowToolbar window);

// Adds the window's buttons to `bar` in their order, each picture `size` pixels square into
// `images` under the button's key, and shows `images` on the bar.
void FillToolbar(Toolbar& bar, ImageList& images, WindowToolbar window, int size = 16);

// Packs a filled bar close where its window's design needs the room: the composer's twenty
// buttons stand left of its address book button, the sticky note's fit the note's width.
// Other bars keep the style's spacing.
void PackToolbar(Toolbar& bar, WindowToolbar window);

}  // namespace kesrow::forms
