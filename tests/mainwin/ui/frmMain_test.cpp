// The main window's frame, offscreen: layout, expanded and simplified layout, hide and
// restore, the tray icon, Quit and the close box.
#include <gtest/gtest.h>

#include <QLabel>

#include "mainwin/frmMain.h"
#include "platform/forms/units.h"
#include "store/globals.h"
#include "store/settings.h"
#include "tests/mainwin/ui/main_window_fixture.h"

namespace kesrow {
namespace {

// Marks the tray as available, so Hide sends the window to the tray unless a test turns the tray
// off first.
class MainFrameTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    forms::TrayIcon::SetAvailableForTesting(true);
  }
  // Returns the single main window with its tray icon visible and the window shown, which the
  // layout, hide and restore tests need.
  frmMain& Shown() {
    frmMain& m = forms::Single<frmMain>();
    m.Tray.SetVisible(true);
    m.Show();
    return m;
  }
};

TEST_F(MainFrameTest, LoadSetsCaptionsToolTipsAndStatus) {
  // Loading the form, without showing it, already sets the captions, tool-tips, toolbar, columns
  // and timer checked here.
  frmMain& m = forms::Single<frmMain>();
  EXPECT_EQ(m.Caption(), "Kesrow Mail v.80");
  EXPECT_EQ(m.Label7.Caption(), "Welcome to Kesrow Mail");
  EXPECT_EQ(m.lblReplyTo.Caption(), "Reply-to Address:");
  EXPECT_EQ(m.Label8.Caption(), "Reply-to Name:");
  EXPECT_EQ(m.cmdSend.Caption(), "S&end Email");
  EXPECT_EQ(m.cmdRemove.ToolTipText(), "Remove account");
  EXPECT_EQ(m.Text2.ToolTipText(), "Mail Server's Hostname or IP");
  // The From name and reply-to boxes keep their design tool-tips through the load.
  EXPECT_EQ(m.txtName.ToolTipText(), "The name you want in the From field of emails");
  EXPECT_EQ(m.txtReplyTo.ToolTipText(), "Your email address");
  EXPECT_EQ(m.mnuQuit.Caption(), "&Quit");
  EXPECT_EQ(m.mnuQuit.Shortcut(), "Ctrl+F4");
  EXPECT_FALSE(m.mnuRemove.Visible());
  EXPECT_EQ(m.tlbMain.ButtonCount(), 8);
  EXPECT_EQ(m.tlbMain.Button("Hide").ToolTipText(), "Minimize to the system tray");
  EXPECT_EQ(m.tlbMain.Button(1).Key(), "Delete");
  // Columns are looked up from 1: with 5 columns, Column(5) is the last one, Length.
  EXPECT_EQ(m.lstEmails.ColumnCount(), 5);
  EXPECT_EQ(m.lstEmails.Column(5).Key(), "Length");
  EXPECT_FALSE(m.Label4.Visible());
  EXPECT_EQ(m.Timer1.Interval(), 1000);
  EXPECT_FALSE(MailtoHandled);
}

// The status line once cut a check's progress before its total.
TEST_F(MainFrameTest, TheStatusLineShowsALongCheckStatusWhole) {
  frmMain& m = Shown();
  m.Label7.SetCaption("Getting Message 2641 of 3000");
  QLabel* label = m.Label7.Native();
  // The measured pixel width of the whole caption must fit inside the label's content area.
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
}

TEST_F(MainFrameTest, MissingBackgroundPictureLeavesNone) {
  // A background picture setting that names a missing file loads no picture and shows no message.
  WriteSetting("BGI", "/nonexistent/picture.bmp");
  frmMain& m = forms::Single<frmMain>();
  EXPECT_TRUE(m.Image1[0].Picture().isNull());
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(MainFrameTest, ResizeSnapsAndLaysOut) {
  frmMain& m = Shown();
  m.SetWidth(2000);
  m.SetHeight(3000);
  // Sizes below the minimum snap up: the requested 2000 by 3000 becomes 3735 by 6000, and the bar
  // and list are placed from the snapped height, at 6000 - 1215 and 6000 - 5160.
  EXPECT_EQ(m.Width(), 3735);
  EXPECT_EQ(m.Height(), 6000);
  EXPECT_EQ(m.Bar.Top(), 6000 - 1215);
  EXPECT_EQ(m.lstEmails.Height(), 6000 - 5160);
  EXPECT_FALSE(m.List1.Visible());

  // The account list shows only once the width passes 3880 and takes what is left beyond it, so
  // 3890 leaves it 10 wide.
  m.SetWidth(3880 + 10);
  EXPECT_TRUE(m.List1.Visible());
  EXPECT_EQ(m.List1.Width(), 10);
  m.SetWidth(3880 + 2000);
  // At 5880 the list is 2000 wide; Add begins 10 before the point 1000 from the list's left edge,
  // and Rename ends at that point.
  EXPECT_EQ(m.cmdAdd.Left(), m.List1.Left() + 1000 - 10);
  EXPECT_EQ(m.cmdRename.Left(), m.List1.Left() + 1000 - m.cmdRename.Width());
  EXPECT_EQ(m.Line1.X2(), 3880 + 2000);
  // The bar is 380 narrower than the window.
  EXPECT_EQ(m.Bar.Width(), 3880 + 2000 - 380);

  m.SetWindowState(forms::vbMinimized);
  int64_t barWidth = m.Bar.Width();
  m.SetWidth(9000);  // a minimised window is not laid out
  EXPECT_EQ(m.Bar.Width(), barWidth);
}

TEST_F(MainFrameTest, SimplifyThenExpand) {
  frmMain& m = Shown();
  // The first click simplifies, since the window starts expanded; the item then offers Expand and
  // the status panel shortens.
  m.mnuExpand.PerformClick();
  EXPECT_EQ(m.mnuExpand.Caption(), "Expand-->");
  EXPECT_EQ(m.Width(), 3735);
  EXPECT_EQ(m.Bar.Width(), 3400);
  EXPECT_EQ(m.lstEmails.Width(), 3550);
  EXPECT_EQ(m.StatusBar1.Panels(3).Text(), "v0.80");
  m.mnuExpand.PerformClick();
  EXPECT_EQ(m.mnuExpand.Caption(), "<--Simplify");
  // The expanded width of 7470 is twice the simplified 3735, and the bar again sits 380 narrower
  // than the window.
  EXPECT_EQ(m.Width(), 7470);
  EXPECT_EQ(m.Bar.Width(), 7090);
  EXPECT_EQ(m.lstEmails.Width(), 7290);
  EXPECT_EQ(m.StatusBar1.Panels(3).Text(), "Kesrow v0.80");

  m.SetWindowState(forms::vbMaximized);  // the window comes back to be sized
  m.mnuExpand.PerformClick();
  EXPECT_EQ(m.WindowState(), forms::vbNormal);
  EXPECT_EQ(m.Width(), 3735);
}

TEST_F(MainFrameTest, HideAndRestoreThroughButtonMenuAndTray) {
  frmMain& m = Shown();
  // Hiding to the tray clears the mailbox password set here.
  MailboxPassword = "secret";
  m.cmdHide.PerformClick();
  EXPECT_FALSE(m.Visible());
  EXPECT_EQ(m.mnuHide.Caption(), "Re&store");
  EXPECT_EQ(MailboxPassword, "");

  // A right click pops up the Actions menu, whose last item restores.
  forms::Menu* popped = nullptr;
  // Records which menu popped up and answers as if its last item were chosen.
  forms::SetPopupHandler([&](forms::Menu& menu) {
    popped = &menu;
    return menu.Items().back();
  });
  m.Tray.PerformClick(forms::vbRightButton);
  EXPECT_EQ(popped, &m.mnuAct);
  EXPECT_TRUE(m.Visible());
  EXPECT_EQ(m.mnuHide.Caption(), "&Hide");

  m.mnuHide.PerformClick();
  EXPECT_FALSE(m.Visible());
  // A left click on the tray restores the window at once, with no menu.
  m.Tray.PerformClick(forms::vbLeftButton);
  EXPECT_TRUE(m.Visible());
  EXPECT_EQ(m.mnuHide.Caption(), "&Hide");

  // A window hidden while maximised comes back maximised.
  m.SetWindowState(forms::vbMaximized);
  m.tlbMain.PerformClick(m.tlbMain.Button("Hide"));
  EXPECT_FALSE(m.Visible());
  m.mnuHide.PerformClick();
  EXPECT_TRUE(m.Visible());
  EXPECT_EQ(m.WindowState(), forms::vbMaximized);
}

TEST_F(MainFrameTest, WithoutATrayHideMinimises) {
  // Without a tray, Hide only minimises, so the window stays visible and the menu keeps offering
  // Hide.
  forms::TrayIcon::SetAvailableForTesting(false);
  frmMain& m = Shown();
  m.cmdHide.PerformClick();
  EXPECT_TRUE(m.Visible());
  EXPECT_EQ(m.WindowState(), forms::vbMinimized);
  EXPECT_EQ(m.mnuHide.Caption(), "&Hide");
}

TEST_F(MainFrameTest, TrayOffDisablesEveryWayToHide) {
  frmMain& m = Shown();
  // The tray toggle hides the icon and disables Hide; the toolbar, menu and button attempts below
  // then leave the window shown.
  m.mnuRemove.PerformClick();
  EXPECT_EQ(m.mnuRemove.Caption(), "&Enable Tray");
  EXPECT_FALSE(m.Tray.Visible());
  EXPECT_FALSE(m.cmdHide.Enabled());
  EXPECT_FALSE(m.mnuHide.Enabled());
  m.tlbMain.PerformClick(m.tlbMain.Button("Hide"));
  m.mnuHide.PerformClick();
  m.cmdHide.PerformClick();
  EXPECT_TRUE(m.Visible());
  m.mnuRemove.PerformClick();
  EXPECT_EQ(m.mnuRemove.Caption(), "&Disable Tray");
  EXPECT_TRUE(m.Tray.Visible());
  EXPECT_TRUE(m.cmdHide.Enabled());
}

TEST_F(MainFrameTest, QuitStoresGeometryAndEndsTheProgram) {
  frmMain& m = Shown();
  m.Move(300, 450, 8000, 7000);
  m.lstEmails.SetSortKey(3);
  m.lstEmails.SetSortOrder(1);
  m.lstEmails.SetSorted(true);
  // Quit writes the position, the expanded width, the bar width, the window state and the list's
  // sort key, order and sorted flag; Bar 7620 is the 8000 width less 380.
  m.mnuQuit.PerformClick();
  EXPECT_EQ(forms::ProgramEndedWith(), 0);
  for (auto [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"PosL", "300"}, {"PosT", "450"}, {"PosW", "8000"}, {"PosH", "7000"}, {"Ex", "8000"},
           {"Bar", "7620"}, {"WND", "0"}, {"LVSO", "1"}, {"LVSK", "3"}, {"LVS", "True"}})
    EXPECT_EQ(ReadSetting(name), value) << name;
}

TEST_F(MainFrameTest, QuitWhileMaximisedKeepsTheNormalSize) {
  WriteSetting("PosW", "7965");
  WriteSetting("PosH", "7455");
  frmMain& m = Shown();
  m.SetWindowState(forms::vbMaximized);
  // While maximised, Quit leaves the stored normal size as it was, records state 2 and stores the
  // current width as Ex.
  m.mnuQuit.PerformClick();
  EXPECT_EQ(ReadSetting("PosW"), "7965");
  EXPECT_EQ(ReadSetting("PosH"), "7455");
  EXPECT_EQ(ReadSetting("WND"), "2");
  EXPECT_EQ(ReadSetting("Ex"), std::to_string(m.Width()));
}

TEST_F(MainFrameTest, CloseBoxStoresWhatQuitStores) {
  frmMain& m = Shown();
  m.Move(300, 450, 8000, 7000);
  m.lstEmails.SetSortKey(2);
  m.lstEmails.SetSortOrder(1);
  m.lstEmails.SetSorted(true);
  // Closing the native window does the same storing as Quit and ends the program with 0.
  m.Window()->close();
  EXPECT_EQ(forms::ProgramEndedWith(), 0);
  for (auto [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"PosL", "300"}, {"PosT", "450"}, {"PosW", "8000"}, {"PosH", "7000"}, {"Ex", "8000"},
           {"WND", "0"}, {"LVSO", "1"}, {"LVSK", "2"}, {"LVS", "True"}})
    EXPECT_EQ(ReadSetting(name), value) << name;
}

TEST_F(MainFrameTest, SessionEndStoresNothing) {
  frmMain& m = Shown();
  m.Move(300, 450, 8000, 7000);
  // Ending the session ends the program without storing anything, so the keys read back False, as
  // a key never written does.
  forms::EndSession();
  EXPECT_EQ(forms::ProgramEndedWith(), 0);
  EXPECT_EQ(ReadSetting("PosL"), "False");
  EXPECT_EQ(ReadSetting("PosW"), "False");
}

}  // namespace
}  // namespace kesrow
