/*
 * Tests LayOutMainWindow, which derives control sizes from the window size minus fixed margins.
 * Below the minimum size it also reports a size to snap back to, and it does nothing while
 * minimised. The account list is hidden when under 10 wide, and the buttons are centred under it
 * only once it is at least 2000 wide. The file also tests the Simplify/Expand switch and the tray
 * menu position.
 */
#include "mainwin/main_layout.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

// Fixed left edge and widths of the account list and two buttons. Each test varies only the window
// size.
MainResizeInput Input(int64_t w, int64_t h) {
  MainResizeInput in;
  in.width = w, in.height = h;
  in.accountListLeft = 3720, in.accountListWidth = 3600;
  in.removeWidth = 975, in.renameWidth = 1095;
  return in;
}

TEST(MainLayoutTest, ControlsFollowTheWindowSize) {
  MainResizeLayout l = LayOutMainWindow(Input(7845, 7455));
  ASSERT_TRUE(l.laidOut);
  EXPECT_FALSE(l.snapWidth || l.snapHeight);
  EXPECT_EQ(l.barWidth, 7845 - 380);
  EXPECT_EQ(l.messageListWidth, 7845 - 210);
  EXPECT_TRUE(l.accountListVisible);
  EXPECT_EQ(l.accountListWidth, 7845 - 3880);
  EXPECT_EQ(l.barTop, 7455 - 1215);
  EXPECT_EQ(l.messageListHeight, 7455 - 5160);
  EXPECT_EQ(l.lineRight, 7845);
  // The buttons centre on the middle of the list: its left edge plus half the new width, here 3720
  // + 3965 / 2.
  int64_t c = 3720 + (7845 - 3880) / 2;
  EXPECT_EQ(l.removeLeft, c - 975 / 2);
  EXPECT_EQ(l.renameLeft, c - 1095);
  EXPECT_EQ(l.addLeft, c - 10);
}

// 2000 by 3000 is below the minimum of 3735 by 6000, so both snap sizes are set and the widths are
// computed from the snapped size, not the asked one.
TEST(MainLayoutTest, TooSmallSnapsBackAndMinimisedIsLeftAlone) {
  MainResizeLayout l = LayOutMainWindow(Input(2000, 3000));
  EXPECT_EQ(l.snapWidth, 3735);
  EXPECT_EQ(l.snapHeight, 6000);
  EXPECT_EQ(l.barWidth, 3735 - 380);
  EXPECT_EQ(l.messageListHeight, 6000 - 5160);

  MainResizeInput in = Input(100, 100);
  in.minimised = true;
  EXPECT_FALSE(LayOutMainWindow(in).laidOut);
}

TEST(MainLayoutTest, AccountListAndButtonsAtTheirThresholds) {
  struct Case {
    int64_t width;
    bool visible;
    std::optional<int64_t> listWidth;
    bool centred;
  } cases[] = {{3880 + 9, false, std::nullopt, true},  // hidden; buttons centred under the old width
               {3880 + 10, true, 10, false},
               {3880 + 1999, true, 1999, false},
               {3880 + 2000, true, 2000, true}};
  for (const auto& c : cases) {
    MainResizeLayout l = LayOutMainWindow(Input(c.width, 7455));
    EXPECT_EQ(l.accountListVisible, c.visible) << c.width;
    EXPECT_EQ(l.accountListWidth, c.listWidth) << c.width;
    EXPECT_EQ(l.removeLeft.has_value(), c.centred) << c.width;
  }
}

// The current caption picks the new layout. "<--Simplify" switches to the narrow layout, and any
// other caption to the wide one.
TEST(MainLayoutTest, SimplifyThenExpand) {
  MainLayoutSwitch s = SwitchMainLayout("<--Simplify");
  EXPECT_TRUE(s.simplified);
  EXPECT_EQ(s.caption, "Expand-->");
  EXPECT_EQ(s.width, 3735);
  EXPECT_EQ(s.barWidth, 3400);
  EXPECT_EQ(s.messageListWidth, 3550);
  EXPECT_EQ(s.versionPanel, "v0.80");

  MainLayoutSwitch e = SwitchMainLayout(s.caption);
  EXPECT_FALSE(e.simplified);
  EXPECT_EQ(e.caption, "<--Simplify");
  EXPECT_EQ(e.width, 7470);
  EXPECT_EQ(e.barWidth, 7090);
  EXPECT_EQ(e.messageListWidth, 7290);
  EXPECT_EQ(e.versionPanel, "Kesrow v0.80");
  EXPECT_FALSE(SwitchMainLayout("anything").simplified);
}

// Arguments are the screen size and the units per pixel. The menu opens 1500 and 1200 units in
// from the bottom right, converted to pixels.
TEST(MainLayoutTest, TrayMenuOpensNearTheBottomRightCorner) {
  PixelPoint p = TrayMenuPosition(1920 * 15, 1080 * 15, 15, 15);
  EXPECT_EQ(p.x, (1920 * 15 - 1500) / 15);
  EXPECT_EQ(p.y, (1080 * 15 - 1200) / 15);
}

}  // namespace
}  // namespace kesrow
