/*
 * Tests that the form layer keeps geometry in twips. They check that positions and sizes read back
 * exactly as set, that a size changed natively reads back in whole pixels, and that the resize
 * handler runs at once even while the window is hidden. They also cover minimum size, window
 * state, bars docked below the menu bar, window flags, colour, pointer and caption. Each test
 * takes its window from Single and leaves unloading to the fixture's TearDown.
 */
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/menu.h"
#include "platform/forms/units.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

// A window whose layout keeps a minimum width, the way the main window's does.
class frmSized : public Form {
 public:
  TextBox txtName{*this};
  Frame fraBox{*this, "Box"};
  Label lblInside{fraBox, "inside"};
  int resizes = 0;
  int64_t widthSeen = 0;

 protected:
  void Form_Resize() override {
    ++resizes;
    widthSeen = Width();
    // Keeps the window at least 3735 twips wide. The SetWidth inside the handler runs Form_Resize
    // again, so a call that sees 2000 is followed by one that sees 3735.
    if (WindowState() != vbMinimized && Width() < 3735) SetWidth(3735);
  }
};

using GeometryTest = FormsTest;

TEST_F(GeometryTest, TwipsReadBackExactlyWhatWasSet) {
  frmSized& f = Single<frmSized>();
  // Values that are not whole pixels too: 15 twips make a pixel.
  for (int64_t v : {1005, 1000, 7, 7845, 3736}) {
    // Move takes left, top, width, height. Values such as 7 twips are less than one pixel, so
    // exact read-back requires the twip values as set to be kept rather than rebuilt from pixels.
    f.Move(v, v + 1, v + 4000, v + 5000);
    EXPECT_EQ(f.Left(), v);
    EXPECT_EQ(f.Top(), v + 1);
    EXPECT_EQ(f.Width(), v + 4000);
    EXPECT_EQ(f.Height(), v + 5000);
    f.txtName.Move(v, v + 2, v + 3, v + 4);
    EXPECT_EQ(f.txtName.Left(), v);
    EXPECT_EQ(f.txtName.Top(), v + 2);
    EXPECT_EQ(f.txtName.Width(), v + 3);
    EXPECT_EQ(f.txtName.Height(), v + 4);
  }
  f.lblInside.Move(150, 60, 1000, 300);  // places inside a frame count from the frame
  // The label was given the frame as its parent, so its native widget sits inside the frame's
  // widget and its Left counts from the frame.
  EXPECT_EQ(f.lblInside.Widget()->parentWidget(), f.fraBox.Widget());
  EXPECT_EQ(f.lblInside.Left(), 150);
}

TEST_F(GeometryTest, ASizeChangedOnTheScreenReadsInWholePixels) {
  frmSized& f = Single<frmSized>();
  f.Move(1000, 1000, 5000, 5000);
  f.txtName.Move(100, 100, 1000, 301);
  f.txtName.Widget()->resize(50, 21);  // the user or the platform resized it
  // After the native resize to 50 by 21 pixels, the sizes read 50 × 15 = 750 and 21 × 15 = 315
  // twips, replacing the 1000 and 301 set before. Left keeps its 100 because only the size
  // changed.
  EXPECT_EQ(f.txtName.Width(), 750);
  EXPECT_EQ(f.txtName.Height(), 315);
  EXPECT_EQ(f.txtName.Left(), 100);
}

TEST_F(GeometryTest, SettingTheSizeRunsTheLayoutAtOnceEvenWhileHidden) {
  frmSized& f = Single<frmSized>();
  ASSERT_FALSE(f.Visible());
  int before = f.resizes;
  f.SetWidth(2000);
  EXPECT_GT(f.resizes, before);
  // 2000 is below 3735, so the handler widened the window; its last call saw 3735, which proves it
  // ran again synchronously.
  EXPECT_EQ(f.widthSeen, 3735);
  EXPECT_EQ(f.Width(), 3735);  // read back at once, as the start-up sequence does
  f.SetWidth(7470);
  EXPECT_EQ(f.Width(), 7470);
}

TEST_F(GeometryTest, MinimumSizeAndWindowState) {
  frmSized& f = Single<frmSized>();
  f.SetMinimumSize(3000, 3000);
  f.Move(0, 0, 1500, 1500);
  // 1500 is below the minimum of 3000, so the height reads back clamped to 3000.
  EXPECT_EQ(f.Height(), 3000);
  f.Show();
  EXPECT_EQ(f.WindowState(), vbNormal);
  f.SetWindowState(vbMaximized);
  EXPECT_EQ(f.WindowState(), vbMaximized);
  f.SetWindowState(vbMinimized);
  EXPECT_EQ(f.WindowState(), vbMinimized);
  f.SetWindowState(vbNormal);
  EXPECT_EQ(f.WindowState(), vbNormal);
}

class frmDocked : public Form {
 public:
  Menu mnuFile{*this, "&File"};
  Menu mnuQuit{mnuFile, "&Quit"};
  Toolbar tlbMain{*this};
  StatusBar sbStatus{*this};
  Line Line1{*this};
};

TEST_F(GeometryTest, BarsFollowTheWindowAndTheMenuBarStandsAboveTheControls) {
  frmDocked& f = Single<frmDocked>();
  f.Move(0, 0, 7845, 7455);
  int menu = f.MenuBar()->sizeHint().height();
  EXPECT_EQ(f.ScaleWidth(), 7845);
  // The menu bar's hinted height, in pixels, is converted to twips and taken from the client area.
  EXPECT_EQ(f.ScaleHeight(), 7455 - TwipsFromPixels(menu));
  EXPECT_EQ(f.tlbMain.Top(), 0);
  EXPECT_EQ(f.tlbMain.Width(), 7845);
  // The toolbar's Top of 0 counts from below the menu bar.
  EXPECT_EQ(f.tlbMain.Height(), 420);
  // The status bar's bottom edge meets the bottom of the client area.
  EXPECT_EQ(f.sbStatus.Top() + f.sbStatus.Height(), f.ScaleHeight());
  f.SetWidth(3735);
  EXPECT_EQ(f.tlbMain.Width(), 3735);
  EXPECT_EQ(f.sbStatus.Width(), 3735);
  // Places count from below the menu bar; the toolbar does not move the other controls.
  f.Line1.SetPoints(0, 420, 7360, 420);
  EXPECT_EQ(f.Line1.Y1(), 420);
  EXPECT_EQ(f.Line1.X2(), 7360);
}

}  // namespace
}  // namespace kesrow::test

namespace kesrow::test {
namespace {

TEST_F(GeometryTest, WindowFlagsColourPictureAndPointer) {
  frmSized& f = Single<frmSized>();
  f.Show();
  f.SetShowInTaskbar(false);
  f.SetMinButton(false);
  f.SetAlwaysOnTop(true);
  Qt::WindowFlags flags = f.Window()->windowFlags();
  // Hiding the window from the taskbar turns it into a tool window. Removing the minimize button
  // leaves the maximize button in place.
  EXPECT_TRUE(flags.testFlag(Qt::Tool));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(f.Visible());  // changing the flags keeps a shown window shown
  f.SetAlwaysOnTop(false);      // only keep-above changes: told in place
  EXPECT_FALSE(f.Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(f.Window()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(f.Visible());
  f.SetBackColor(0x00408000);
  EXPECT_EQ(f.BackColor(), 0x00408000u);
  // The colour value keeps red in its low byte, so 0x00408000 gives red 0, green 0x80 and blue
  // 0x40.
  EXPECT_EQ(f.ClientWidget()->palette().color(QPalette::Window), QColor(0, 0x80, 0x40));
  f.SetMousePointer(vbHourglass);
  EXPECT_EQ(f.Window()->cursor().shape(), Qt::WaitCursor);
  f.SetMousePointer(vbDefault);
  EXPECT_EQ(f.Window()->cursor().shape(), Qt::ArrowCursor);
  f.SetCaption("You have no messages. You have no new messages.");
  EXPECT_EQ(f.Window()->windowTitle().toStdString(), f.Caption());
}

}  // namespace
}  // namespace kesrow::test
