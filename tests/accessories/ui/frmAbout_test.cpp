// The about box offscreen: opened through the main window's seam, its captions, the presses
// that open the credits window, the credits picture's travel, and OK.
#include "accessories/frmAbout.h"

#include <gtest/gtest.h>

#include "accessories/frmHidden.h"
#include "accessories/ui/accessory_windows.h"
#include "mainwin/frmMain.h"
#include "mainwin/window_openers.h"
#include "platform/core/clock.h"
#include "platform/core/shell.h"
#include "platform/forms/tray.h"
#include "tests/forms/forms_fixture.h"
#include "tests/mainwin/ui/main_window_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/temp_hive.h"

namespace kesrow {
namespace {

// Each test installs the accessory windows and clears the clock setter. TearDown undoes the
// openers set during the test.
class FrmAboutTest : public test::FormsTest {
 protected:
  void SetUp() override {
    InstallAccessoryWindows();
    SetClockSetter(nullptr);  // no test moves the clock
    SetShellOpener("true");
  }
  void TearDown() override {
    SetShellOpener("");
    SetAboutOpener(nullptr);
    test::FormsTest::TearDown();
  }
  // Sends a press then a release at `at` with `keys` held, delivered synchronously to `w` as one
  // click.
  static void Press(QWidget* w, QPoint at, Qt::KeyboardModifiers keys) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, keys);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, keys);
    QApplication::sendEvent(w, &release);
  }
  test::TempHive hive;
  test::FakePrompter prompter;
};

TEST_F(FrmAboutTest, AboutCommandShowsTheOneBoxWithItsTexts) {
  ShowAbout();
  frmAbout* box = forms::IfLoaded<frmAbout>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->Visible());
  EXPECT_EQ(box->Caption(), "About Kesrow Mail");
  EXPECT_EQ(box->lblTitle.Caption(), "Kesrow Mail v0.80");
  EXPECT_EQ(box->lblBuild.Caption(), "Build 23");
  EXPECT_EQ(box->Label3.Caption(), "Kesrow Website: https://kesrow.example/");
  EXPECT_EQ(box->cmdOK.Caption(), "OK");
  EXPECT_EQ(box->cmdSysInfo.Caption(), "&System Info...");
  EXPECT_TRUE(box->cmdOK.Default());
  EXPECT_TRUE(box->cmdOK.Cancel());
  // A second ShowAbout reuses the loaded box instead of making another.
  ShowAbout();
  EXPECT_EQ(forms::IfLoaded<frmAbout>(), box);

  // Nothing on this system names the tool.
  box->cmdSysInfo.PerformClick();
  EXPECT_EQ(prompter.MsgBoxTexts(),
            std::vector<std::string>{"System Information Is Unavailable At This Time"});

  // OK unloads the box rather than only hiding it.
  box->cmdOK.PerformClick();
  EXPECT_FALSE(forms::IsLoaded<frmAbout>());
}

TEST_F(FrmAboutTest, OnlyAModifiedPressOnTheBackgroundOpensTheCredits) {
  ShowAbout();
  frmAbout& box = *forms::IfLoaded<frmAbout>();
  QWidget* client = box.ClientWidget();
  QPoint background(10, 130);  // left of the buttons, under the rule

  // An unmodified press on the background is ignored.
  Press(client, background, Qt::NoModifier);
  EXPECT_FALSE(forms::IsLoaded<frmHidden>());
  // Presses on a label or a button are theirs, whatever keys are held.
  Press(box.Label3.Widget(), QPoint(2, 2), Qt::ControlModifier);
  Press(box.lblTitle.Widget(), QPoint(2, 2), Qt::AltModifier);
  Press(box.cmdSysInfo.Widget(), QPoint(2, 2), Qt::ShiftModifier);
  EXPECT_FALSE(forms::IsLoaded<frmHidden>());
  prompter.shown.clear();

  // A Ctrl press opens the credits. The Shift press after it finds the same window still loaded.
  Press(client, background, Qt::ControlModifier);
  frmHidden* credits = forms::IfLoaded<frmHidden>();
  ASSERT_NE(credits, nullptr);
  EXPECT_TRUE(credits->Visible());
  EXPECT_EQ(credits->Caption(), "Thanks to:");
  Press(client, background, Qt::ShiftModifier);
  EXPECT_EQ(forms::IfLoaded<frmHidden>(), credits);

  // The credits stay once the box has gone.
  box.cmdOK.PerformClick();
  EXPECT_TRUE(credits->Visible());
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(FrmAboutTest, CreditsPictureTurnsNearTheRightEdgeOfTheWindowAsItIsNow) {
  // Single loads the credits window without showing it, with the picture at left 0 and a 50 ms
  // timer.
  frmHidden& w = forms::Single<frmHidden>();
  EXPECT_EQ(w.pctScroll.Left(), 0);
  EXPECT_EQ(w.tmrScroll.Interval(), 50);
  // Ticks the timer by hand and returns where the picture stood at the turn. It stops after at
  // most 1000 ticks, so a picture that never turns cannot loop forever.
  auto runUntilTurn = [&w] {
    int ticks = 0;
    while (!w.MovingLeft && ticks < 1000) w.tmrScroll.TickNow(), ++ticks;
    return w.pctScroll.Left();
  };
  // Turns once 30 + 490 + 100 more would pass the width: at 4080 in 4680.
  EXPECT_EQ(runUntilTurn(), 4080 - 30);

  // Resets direction and position, since a turned picture would keep moving left.
  w.MovingLeft = false;
  w.pctScroll.SetLeft(0);
  // Widening to 6000 moves the turn point with it: 6000 - 600 = 5400, reached at 5370. The edge is
  // taken from the window's current width.
  w.SetWidth(6000);
  EXPECT_EQ(runUntilTurn(), 5400 - 30);
}

class AboutFocusTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    test::MainWindowTest::SetUp();
    InstallAccessoryWindows();
    SetClockSetter(nullptr);
  }
  void TearDown() override {
    SetAboutOpener(nullptr);
    test::MainWindowTest::TearDown();
  }
};

TEST_F(AboutFocusTest, OkGivesTheFocusOnlyToAMainWindowTheUserSees) {
  // Makes the tray available before a case hides the main window.
  forms::TrayIcon::SetAvailableForTesting(true);
  frmMain& main = Loaded();
  struct Case { bool shown; int state; bool focused; };
  // Only a visible main window in normal state gets the focus back; minimised or hidden, it is
  // left without.
  for (Case c : std::vector<Case>{{true, forms::vbNormal, true},
                                  {true, forms::vbMinimized, false},
                                  {false, forms::vbNormal, false}}) {
    main.SetVisible(c.shown);
    main.SetWindowState(c.state);
    ShowAbout();
    frmAbout& box = *forms::IfLoaded<frmAbout>();
    box.SetFocus();
    Pump();
    // Checks the about box took the focus, so a later active main window can only come from OK.
    ASSERT_NE(QApplication::activeWindow(), main.Window());
    box.cmdOK.PerformClick();
    Pump();
    EXPECT_EQ(QApplication::activeWindow() == main.Window(), c.focused)
        << c.shown << " " << c.state;
    // Restores normal state so the next case starts from a known window state.
    main.SetWindowState(forms::vbNormal);
  }
}

}  // namespace
}  // namespace kesrow
