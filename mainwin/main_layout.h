// The main window's layout arithmetic: laying out after a resize, the expanded and the
// simplified layout, and where the tray's pop-up menu opens. All lengths in twips.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kesrow {

inline constexpr int64_t kMainMinWidth = 3735;
inline constexpr int64_t kMainMinHeight = 6000;
inline constexpr int64_t kExpandedWidth = 7470;
inline constexpr int64_t kExpandedBarWidth = 7090;
inline constexpr int64_t kExpandedListWidth = 7290;
inline constexpr int64_t kSimplifiedBarWidth = 3400;
inline constexpr int64_t kSimplifiedListWidth = 3550;

// The captions that carry the window's state; the others come from the string table:
// kStrHide, kStrSimplify (expanded), kStrExpand (simplified), kStrDisableTray.
inline constexpr const char* kRestoreCaption = "Re&store";
inline constexpr const char* kEnableTrayCaption = "&Enable Tray";

struct MainResizeInput {
  int64_t width = 0, height = 0;
  bool minimised = false;
  int64_t accountListLeft = 0, accountListWidth = 0;  // its current (possibly hidden) width
  int64_t removeWidth = 0, renameWidth = 0;            // button widths
};

struct MainResizeLayout {
  bool laidOut = false;  // false for a minimised window: nothing changes
  std::optional<int64_t> snapWidth, snapHeight;  // set when the window was too small
  int64_t width = 0, height = 0;                 // after snapping
  int64_t barWidth = 0, messageListWidth = 0;
  bool accountListVisible = false;
  std::optional<int64_t> accountListWidth;  // unchanged while hidden
  int64_t barTop = 0, messageListHeight = 0, lineRight = 0;
  // Left edges of the account buttons, centred under a list at least 2000 wide.
  std::optional<int64_t> removeLeft, renameLeft, addLeft;
};

MainResizeLayout LayOutMainWindow(const MainResizeInput& in);

struct MainLayoutSwitch {
  bool simplified = false;  // the layout switched to
  std::string caption;      // the Expand item's new caption
  int64_t width = 0, barWidth = 0, messageListWidth = 0;
  std::string versionPanel;  // panel 3 of the status bar
};

// The Expand item's caption decides: anything but "<--Simplify" expands.
MainLayoutSwitch SwitchMainLayout(const std::string& expandCaption);

// The tray's pop-up menu: 1500 twips left of and 1200 above the screen's bottom-right
// corner, in pixels.
struct PixelPoint { int64_t x = 0, y = 0; };
PixelPoint TrayMenuPosition(int64_t screenWidthTwips, int64_t screenHeightTwips,
                            int64_t twipsPerPixelX, int64_t twipsPerPixelY);

}  // namespace kesrow
