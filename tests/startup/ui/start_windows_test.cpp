// The start sequence with its real windows, offscreen, with scripted boxes and modal shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <functional>

#include "app/start_program.h"
#include "mainwin/frmMain.h"
#include "mainwin/main_layout.h"
#include "platform/core/file_io.h"
#include "platform/forms/qt_prompter.h"
#include "startup/first_run.h"
#include "startup/frmSetup.h"
#include "startup/frmSplash.h"
#include "startup/frmTip.h"
#include "store/frmPassword.h"
#include "store/globals.h"
#include "store/mailbox_lock.h"
#include "store/settings.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

using forms::IfLoaded;
using forms::Single;

class StartWindowsTest : public test::FormsTest {
 protected:
  // Makes the tray look available, so normal and hidden starts have an icon to show. One test
  // switches it off.
  void SetUp() override {
    env_.currentFolder = test::MakeTempDir("cwd");
    env_.program = "/opt/kesrow/kesrow";
    forms::TrayIcon::SetAvailableForTesting(true);
  }
  void TearDown() override {
    FormsTest::TearDown();
    SetLockPrompter(nullptr);  // the start installs the real one
  }
  // A store as a first start and the wizard leave it.
  void LaterStart() {
    ASSERT_TRUE(test::CreateSettingsKey());
    // Writes the defaults in list order, so repeated names end with their last value. E0 being
    // present makes the start a later one.
    for (const auto& [name, value] : FirstRunDefaults()) WriteSetting(name, value);
  }
  // Scripts the modal wizard: the pages clicked through, then Finish.
  void ScriptWizard(int nexts) {
    // The handler runs in place of showing the modal window. It records the caption, clicks Next
    // the given number of times, then clicks Command1, which finishes the wizard.
    forms::SetModalHandler([this, nexts](forms::Form& shown) {
      modals_.push_back(shown.Caption());
      auto* setup = dynamic_cast<frmSetup*>(&shown);
      ASSERT_NE(setup, nullptr);
      // The main window is already loaded and still hidden while the wizard is open.
      ASSERT_NE(IfLoaded<frmMain>(), nullptr);
      EXPECT_FALSE(IfLoaded<frmMain>()->Visible());
      for (int i = 0; i < nexts; ++i) setup->cmdNext.PerformClick();
      setup->Command1.PerformClick();
    });
  }

  test::FreshFolders folders_;
  test::FakePrompter prompter_;
  StartupEnvironment env_;
  std::vector<std::string> modals_;
};

TEST_F(StartWindowsTest, FirstStartWritesDefaultsShowsWizardThenMainAndSplash) {
  // Three clicks reach the done state, so Finish saves the preferences page with its starting
  // boxes.
  ScriptWizard(3);
  ASSERT_TRUE(StartProgram(env_));
  EXPECT_EQ(modals_, (std::vector<std::string>{"Kesrow Mail Setup"}));
  EXPECT_EQ(ReadSetting("E0"), "Outbox");
  EXPECT_EQ(ReadSetting("A1"), "");  // the wizard's servers page, left empty, was saved
  EXPECT_EQ(ReadSetting("smtp"), PlaceholderServer);
  EXPECT_EQ(ReadSetting("Opt"), "1000001011");
  // ShowTips and Opt come from the preferences page that Finish saved.
  EXPECT_EQ(ReadSetting("ShowTips"), "1");
  EXPECT_EQ(ReadSetting("PosW"), "7965");

  frmMain& m = Single<frmMain>();
  EXPECT_EQ(m.loadCount(), 1);  // FontChange during its creation did not load it again
  EXPECT_TRUE(m.Visible());
  EXPECT_EQ(m.List1.ListCount(), 2);
  // Def is 1 in the defaults, so the second account row is selected.
  EXPECT_EQ(m.List1.ListIndex(), 1);
  EXPECT_TRUE(m.mnuSet.Checked());
  EXPECT_TRUE(m.Tray.Visible());
  // Ex 7470 gives the full width, the expand caption offering to simplify, and the long panel
  // text.
  EXPECT_EQ(m.Width(), 7470);
  EXPECT_EQ(m.Height(), 7455);
  EXPECT_EQ(m.mnuExpand.Caption(), "<--Simplify");
  EXPECT_EQ(m.StatusBar1.Panels(3).Text(), "Kesrow v0.80");
  EXPECT_EQ(m.Label1.ForeColor(), 0xFFFFFFu);
  EXPECT_EQ(m.txtPass.PasswordChar(), "*");
  EXPECT_EQ(m.Label1.FontName(), "Arial");
  EXPECT_EQ(m.Label1.FontSize(), 8);

  frmSplash* splash = IfLoaded<frmSplash>();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->Visible());
  // The splash sits at the main window's left, 1740 below its top, and its timer takes the Splash
  // value.
  EXPECT_EQ(splash->Left(), 1005);
  EXPECT_EQ(splash->Top(), 1200 + 1740);
  EXPECT_EQ(splash->Timer1.Interval(), 8000);
  EXPECT_EQ(splash->lblPlatform.Caption(), "Linux");
  EXPECT_EQ(splash->lblVersion.Caption(), "Version 0.80");
  EXPECT_EQ(splash->lblBuild.Caption(), "Build 23");
  EXPECT_EQ(IfLoaded<frmTip>(), nullptr);

  // Ending the splash timer unloads the splash and only then loads the tip, at 500 and 1000 from
  // the main window's corner.
  ASSERT_TRUE(splash->Timer1.TickNow());
  EXPECT_EQ(IfLoaded<frmSplash>(), nullptr);
  frmTip* tip = IfLoaded<frmTip>();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->Visible());
  EXPECT_EQ(tip->Left(), m.Left() + 500);
  EXPECT_EQ(tip->Top(), m.Top() + 1000);
  // Pump processes pending events so window activation settles before the check.
  Pump();
  EXPECT_EQ(QApplication::activeWindow(), tip->Window());
  EXPECT_TRUE(prompter_.shown.empty());
}

// The splash ends while a question is open: Check Mail pressed during it reached a message
// over the size limit, or a locked mailbox asks for its password. The tip waits unseen for
// the answer, then comes up active in front of the main window; it used to come up at once
// over the question, or behind the main window where a window manager stacks them.
TEST_F(StartWindowsTest, TheTipWaitsForAnOpenQuestionThenComesUpInFront) {
  // Ends the splash while the question is still open, and checks that the tip is loaded but kept
  // hidden, waiting to show.
  auto splashEnds = [] {
    frmSplash* splash = IfLoaded<frmSplash>();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(splash->Timer1.TickNow());
    Pump();
    frmTip* tip = IfLoaded<frmTip>();
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->Visible());
    EXPECT_TRUE(tip->WaitsToShow());
  };
  const std::function<void()> questions[] = {
      [&] {  // the size question, in the program's real box
        test::WhenOpen<QMessageBox>([&](QMessageBox* box) {
          splashEnds();
          box->button(QMessageBox::Ok)->click();
        });
        // The program's own prompter shows a real QMessageBox, which the handler above answers
        // after ending the splash.
        forms::QtPrompter boxes;
        EXPECT_EQ(boxes.MsgBox("Message is larger than 50000 bytes, continue loading?",
                               MsgButtons::OkCancel, MsgIcon::None, "Kesrow Mail"),
                  MsgResult::Ok);
      },
      [&] {  // a modal window of the program
        forms::SetModalHandler([&](forms::Form& shown) {
          splashEnds();
          auto& w = dynamic_cast<frmPassword&>(shown);
          w.txtPass.SetText("typed");
          w.cmdOK.PerformClick();
        });
        // The mailbox password global is emptied before and after the ask, so each case starts and
        // ends with none held.
        MailboxPassword.clear();
        EXPECT_EQ(lockPrompter().AskPassword(), std::optional<std::string>("typed"));
        MailboxPassword.clear();
      }};
  // Each question runs against its own later start. TearDown at the end of the loop resets the
  // forms and the lock prompter before the next round.
  for (const auto& ask : questions) {
    LaterStart();
    ASSERT_TRUE(StartProgram(env_));
    ask();
    // Once the answer is given and events are pumped, the tip is shown, no longer waiting, and
    // active.
    Pump();
    frmTip* tip = IfLoaded<frmTip>();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Visible());
    EXPECT_FALSE(tip->WaitsToShow());
    EXPECT_EQ(QApplication::activeWindow(), tip->Window());
    EXPECT_EQ(tip->Left(), Single<frmMain>().Left() + 500);
    TearDown();
  }
}

TEST_F(StartWindowsTest, LaterStartRestoresGeometryAndShowsNoWizard) {
  LaterStart();
  WriteSetting("PosL", "600");
  WriteSetting("PosT", "450");
  WriteSetting("PosW", "9000");
  WriteSetting("PosH", "8100");
  // Ex 3735 wins over the stored PosW of 9000 and gives the simplified layout.
  WriteSetting("Ex", "3735");
  WriteSetting("Bar", "3400");
  // LVSK, LVSO and LVS restore the message list's sort key, order and sorted state.
  WriteSetting("LVSK", "3");
  WriteSetting("LVSO", "1");
  WriteSetting("LVS", "True");
  WriteSetting("Def", "0");
  ASSERT_TRUE(StartProgram(env_));
  EXPECT_TRUE(modals_.empty());

  frmMain& m = Single<frmMain>();
  EXPECT_EQ(m.Left(), 600);
  EXPECT_EQ(m.Top(), 450);
  EXPECT_EQ(m.Height(), 8100);
  EXPECT_EQ(m.Width(), 3735);
  EXPECT_EQ(m.mnuExpand.Caption(), "Expand-->");
  EXPECT_EQ(m.StatusBar1.Panels(3).Text(), "v0.80");
  EXPECT_EQ(m.Bar.Width(), 3735 - 380);  // showing the window laid it out after Bar
  EXPECT_EQ(m.lstEmails.SortKey(), 3);
  EXPECT_EQ(m.lstEmails.SortOrder(), 1);
  EXPECT_TRUE(m.lstEmails.Sorted());
  EXPECT_EQ(m.List1.ListIndex(), 0);
  EXPECT_TRUE(m.mnuSet.Checked());
  EXPECT_FALSE(m.List1.Visible());  // out of sight in the simplified layout
  EXPECT_EQ(IfLoaded<frmSplash>()->Left(), 600);
  EXPECT_EQ(IfLoaded<frmSplash>()->Top(), 450 + 1740);
}

TEST_F(StartWindowsTest, HiddenStartShowsOnlyTheTrayAndTheTipAfterTheSplashTime) {
  LaterStart();
  // Spaces around -m are trimmed, so this is a hidden start.
  env_.commandLine = " -m ";
  WriteSetting("Bar", "5000");
  ASSERT_TRUE(StartProgram(env_));
  frmMain& m = Single<frmMain>();
  EXPECT_FALSE(m.Visible());
  // The window is never shown, so nothing lays the bar out and the stored 5000 stands.
  EXPECT_EQ(m.Bar.Width(), 5000);
  EXPECT_TRUE(m.Tray.Visible());
  frmSplash* splash = IfLoaded<frmSplash>();
  ASSERT_NE(splash, nullptr);
  EXPECT_FALSE(splash->Visible());
  // Ending the splash timer still brings up the tip while the main window stays hidden.
  ASSERT_TRUE(splash->Timer1.TickNow());
  ASSERT_NE(IfLoaded<frmTip>(), nullptr);
  EXPECT_TRUE(IfLoaded<frmTip>()->Visible());
  EXPECT_FALSE(m.Visible());
}

TEST_F(StartWindowsTest, HiddenStartWithoutATrayShowsTheWindowMinimised) {
  LaterStart();
  // Without a tray, the hidden switch leaves the window visible but minimised.
  forms::TrayIcon::SetAvailableForTesting(false);
  env_.commandLine = "-m";
  ASSERT_TRUE(StartProgram(env_));
  frmMain& m = Single<frmMain>();
  EXPECT_TRUE(m.Visible());
  EXPECT_EQ(m.WindowState(), forms::vbMinimized);
}

TEST_F(StartWindowsTest, SplashOffShowsTheTipAtOnceUnlessTipsAreOff) {
  LaterStart();
  // Splash 0 loads no splash, so the tip appears at once beside a visible main window, and
  // ShowTips stays 1.
  WriteSetting("Splash", "0");
  ASSERT_TRUE(StartProgram(env_));
  EXPECT_EQ(IfLoaded<frmSplash>(), nullptr);
  ASSERT_NE(IfLoaded<frmTip>(), nullptr);
  EXPECT_TRUE(IfLoaded<frmTip>()->Visible());
  EXPECT_TRUE(Single<frmMain>().Visible());
  EXPECT_EQ(ReadSetting("ShowTips"), "1");

  // TearDown unloads everything, so the same test can start a second time with tips off.
  TearDown();
  LaterStart();
  WriteSetting("Splash", "0");
  WriteSetting("ShowTips", "0");
  ASSERT_TRUE(StartProgram(env_));
  EXPECT_EQ(IfLoaded<frmTip>(), nullptr);
}

TEST_F(StartWindowsTest, SplashTimeFromTheSettingWithinTheTimersRange) {
  LaterStart();
  struct Case {
    const char* splash;
    int interval;
  } cases[] = {{"8000", 8000}, {"False", 4000}, {"100000", 4000}, {"soon", 4000}, {"", 4000}};
  for (const auto& c : cases) {
    if (std::string(c.splash) == "False") DeleteSetting("Splash"); else WriteSetting("Splash", c.splash);
    // Single loads the splash, whose load reads Splash and starts the timer. It is unloaded and
    // collected before the next row.
    frmSplash& s = Single<frmSplash>();
    EXPECT_EQ(s.Timer1.Interval(), c.interval) << c.splash;
    EXPECT_TRUE(s.Timer1.Enabled());
    s.Unload();
    forms::CollectUnloadedForms();
  }
}

TEST_F(StartWindowsTest, SplashClosesOnAKeyOrALogoClickButNotOnTheVersion) {
  LaterStart();
  // ShowTips 0 makes any tip loaded when the splash closes unload itself at once.
  WriteSetting("ShowTips", "0");
  frmSplash& s = Single<frmSplash>();
  s.Show();
  // Clicks on the version and build labels leave the splash open.
  s.lblVersion.Click();
  s.lblBuild.Click();
  EXPECT_NE(IfLoaded<frmSplash>(), nullptr);
  s.imgLogo.Click();
  EXPECT_EQ(IfLoaded<frmSplash>(), nullptr);
  forms::CollectUnloadedForms();
  frmSplash& again = Single<frmSplash>();
  again.Show();
  // Any key sent to the splash window closes it, as the logo click did.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(again.Window(), &press);
  EXPECT_EQ(IfLoaded<frmSplash>(), nullptr);
}

TEST_F(StartWindowsTest, TipWindowRules) {
  LaterStart();
  // A new empty help folder, so no tips file can be found.
  HelpFolder = test::MakeTempDir("help") + "/";
  frmTip& missing = Single<frmTip>();
  EXPECT_EQ(missing.lblTipText.Caption(),
            "That the " + HelpFolder + "Kesrow.tips file was not found?");
  // The tick mirrors ShowTips, and changing it writes the setting at once.
  EXPECT_EQ(missing.chkLoadTipsAtStartup.Value(), 1);
  EXPECT_EQ(ReadSetting("ShowTips"), "1");
  missing.cmdNextTip.PerformClick();  // nothing to draw from
  EXPECT_NE(missing.lblTipText.Caption().find("not found"), std::string::npos);
  missing.chkLoadTipsAtStartup.SetValue(0);
  EXPECT_EQ(ReadSetting("ShowTips"), "0");
  missing.cmdOK.PerformClick();
  EXPECT_EQ(IfLoaded<frmTip>(), nullptr);
  forms::CollectUnloadedForms();

  Single<frmTip>();  // ShowTips "0": it closes itself in its load
  EXPECT_EQ(IfLoaded<frmTip>(), nullptr);
  forms::CollectUnloadedForms();

  WriteSetting("ShowTips", "1");
  ASSERT_TRUE(WriteFileAtomic(HelpFolder + "Kesrow.tips", "Only tip"));
  frmTip& one = Single<frmTip>();
  EXPECT_EQ(one.lblTipText.Caption(), "Only tip");
  // With one tip, a new draw can only give the same text.
  one.cmdNextTip.PerformClick();
  EXPECT_EQ(one.lblTipText.Caption(), "Only tip");
  one.Unload();
  forms::CollectUnloadedForms();

  ASSERT_TRUE(WriteFileAtomic(HelpFolder + "Kesrow.tips", ""));
  // An empty file loads no tip, so the caption stays empty instead of showing the not-found text.
  EXPECT_EQ(Single<frmTip>().lblTipText.Caption(), "");
}

TEST_F(StartWindowsTest, WizardPagesShowTheirPanels) {
  // No settings key is created, so the wizard runs without a store until just before Finish.
  frmSetup& w = Single<frmSetup>();
  EXPECT_EQ(w.lblScript.Caption(), kWizardWelcomeText);
  // pct0 holds the servers boxes and pct1 the preferences boxes. Neither shows on the welcome
  // page.
  EXPECT_FALSE(w.pct0.Visible());
  EXPECT_FALSE(w.pct1.Visible());
  EXPECT_EQ(w.txtSMTP.Text(), PlaceholderServer);
  EXPECT_EQ(w.txtPass.PasswordChar(), "*");
  w.cmdNext.PerformClick();
  EXPECT_TRUE(w.pct0.Visible());
  w.txtName.SetText("Ann Lee");
  w.cmdNext.PerformClick();
  EXPECT_FALSE(w.pct0.Visible());
  EXPECT_TRUE(w.pct1.Visible());
  EXPECT_EQ(ReadSetting("N0"), "False");  // no settings store yet: writes are dropped
  w.chkLeave.SetValue(1);
  w.cmdNext.PerformClick();
  EXPECT_FALSE(w.pct1.Visible());
  // The done state disables Next and shows the closing text.
  EXPECT_FALSE(w.cmdNext.Enabled());
  EXPECT_EQ(w.lblScript.Caption(), kWizardDoneText);
  ASSERT_TRUE(test::CreateSettingsKey());
  w.Command1.PerformClick();
  // Opt differs from the default 1000001011 only by the chkLeave tick, in its eighth character.
  EXPECT_EQ(ReadSetting("Opt"), "1000001111");
  // Finish unloads the wizard.
  EXPECT_EQ(IfLoaded<frmSetup>(), nullptr);
}

TEST_F(StartWindowsTest, SettingsThatCannotBeCreatedEndTheProgram) {
  std::string file = folders_.config + "/file";
  ASSERT_TRUE(WriteFileAtomic(file, "x"));
  SetHivePath(file + "/registry");  // its folder cannot be made
  EXPECT_FALSE(StartProgram(env_));
  // StartProgram returns false and the program ends with code 1. Only the one error box appears,
  // with no wizard and no splash.
  EXPECT_EQ(forms::ProgramEndedWith(), 1);
  EXPECT_TRUE(modals_.empty());
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(IfLoaded<frmSplash>(), nullptr);
}

TEST_F(StartWindowsTest, DamagedSettingsStartWithoutTheWizard) {
  ASSERT_TRUE(WriteFileAtomic(folders_.hive.path(), "not a hive\r\n"));
  // The modal handler only records captions, so any wizard opening would show up in modals_.
  forms::SetModalHandler([this](forms::Form& shown) { modals_.push_back(shown.Caption()); });
  ASSERT_TRUE(StartProgram(env_));
  EXPECT_TRUE(modals_.empty());
  EXPECT_TRUE(Single<frmMain>().Visible());
  // A store that cannot be read gives no account names, so the list stays empty.
  EXPECT_EQ(Single<frmMain>().List1.ListCount(), 0);
  ASSERT_EQ(prompter_.shown.size(), 1u);  // the store's report, nothing else
}

TEST_F(StartWindowsTest, FailingLoaderStillShowsTheMainWindow) {
  LaterStart();
  // A non-numeric Bar makes the loader fail. Even with -m, the window still shows.
  WriteSetting("Bar", "wide");
  env_.commandLine = "-m";
  ASSERT_TRUE(StartProgram(env_));
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_NE(prompter_.shown[0].text.find("In Subroutine: Loader"), std::string::npos);
  EXPECT_TRUE(Single<frmMain>().Visible());
}

TEST_F(StartWindowsTest, ALockedMailboxAsksWithTheEnterPasswordWindow) {
  LaterStart();
  ASSERT_TRUE(StartProgram(env_));
  // The handler answers the modal with a typed password and OK. The recorded caption shows which
  // window asked.
  forms::SetModalHandler([this](forms::Form& shown) {
    modals_.push_back(shown.Caption());
    auto* w = dynamic_cast<frmPassword*>(&shown);
    ASSERT_NE(w, nullptr);
    w->txtPass.SetText("typed");
    w->cmdOK.PerformClick();
  });
  MailboxPassword.clear();
  EXPECT_EQ(lockPrompter().AskPassword(), std::optional<std::string>("typed"));
  EXPECT_EQ(modals_, (std::vector<std::string>{"Enter Password"}));
  MailboxPassword.clear();
}

}  // namespace
}  // namespace kesrow
