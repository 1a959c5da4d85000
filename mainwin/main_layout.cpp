/*
 * Turns window sizes and the Expand caption into the numbers the main window applies, in twips
 * except for the tray menu's pixels. LayOutMainWindow raises a too-small window to the minimum and
 * reports the snap, then derives the bar, list and account-list sizes from fixed offsets of width
 * and height. SwitchMainLayout picks the opposite of the layout the caption shows.
 */
#include "mainwin/main_layout.h"

#include "platform/core/string_table.h"
#include "resources/string_ids.h"
#include "store/globals.h"

namespace kesrow {

MainResizeLayout LayOutMainWindow(const MainResizeInput& in) {
  MainResizeLayout out;
  if (in.minimised) return out;
  out.laidOut = true;
  out.width = in.width;
  out.height = in.height;
  if (out.width < kMainMinWidth) out.snapWidth = out.width = kMainMinWidth;
  if (out.height < kMainMinHeight) out.snapHeight = out.height = kMainMinHeight;
  const int64_t w = out.width, h = out.height;

  out.barWidth = w - 380;
  out.messageListWidth = w - 210;
  int64_t listWidth = in.accountListWidth;
  // The account list shows only from width 3890 up; at the minimum 3735 it stays hidden and the
  // buttons use its old width.
  if (w - 3880 < 10) {
    out.accountListVisible = false;
  } else {
    out.accountListVisible = true;
    out.accountListWidth = listWidth = w - 3880;
  }
  out.barTop = h - 1215;
  out.messageListHeight = h - 5160;
  out.lineRight = w;

  if (listWidth < 2000) return out;
  // Example: a list 2000 wide at left 100 centres at 1100, so an 800-wide remove button starts at
  // 700.
  int64_t centre = in.accountListLeft + listWidth / 2;
  out.removeLeft = centre - in.removeWidth / 2;
  out.renameLeft = centre - in.renameWidth;
  out.addLeft = centre - 10;
  return out;
}

MainLayoutSwitch SwitchMainLayout(const std::string& expandCaption) {
  MainLayoutSwitch s;
  // The caption offering Simplify means the window is expanded now, so this switch simplifies it.
  s.simplified = expandCaption == LoadResString(kStrSimplify);
  if (!s.simplified) {
    s.caption = LoadResString(kStrSimplify);
    s.width = kExpandedWidth;
    s.barWidth = kExpandedBarWidth;
    s.messageListWidth = kExpandedListWidth;
  } else {
    s.caption = LoadResString(kStrExpand);
    s.width = kMainMinWidth;
    s.barWidth = kSimplifiedBarWidth;
    s.messageListWidth = kSimplifiedListWidth;
  }
  s.versionPanel = VersionPanelText(s.simplified);
  return s;
}

PixelPoint TrayMenuPosition(int64_t screenWidthTwips, int64_t screenHeightTwips,
                            int64_t twipsPerPixelX, int64_t twipsPerPixelY) {
  // Integer division truncates toward zero.
  return {(screenWidthTwips - 1500) / twipsPerPixelX, (screenHeightTwips - 1200) / twipsPerPixelY};
}

}  // namespace kesrow
