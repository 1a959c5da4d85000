// "Enter Password" and "Protect Mailbox" on the main window, offscreen, with scripted modal
// shows over real mailbox files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <functional>

#include "platform/core/file_io.h"
#include "platform/forms/units.h"
#include "store/frmPassChange.h"
#include "tests/mainwin/ui/dialogs_fixture.h"

namespace kesrow {
namespace {

// Scripted answers drive the "Enter Password" and "Protect Mailbox" windows: a modal handler
// receives each form as it is shown and runs the test's answer on it, so UnlockMailbox and the
// Protect menu command return as if a user had clicked. PasswordWindowTest stores two messages in
// mailbox 1, locks it with "pw" and keeps the bytes after the lock for later comparison.
// ProtectMailboxTest adds an unlocked mailbox 2 and keeps its whole file. Answers are taken in
// order through one counter, which a test resets itself before a new round. PressKey sends a key
// press with no release.
void PressKey(QWidget* w, int key, const char* text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
}

class PasswordWindowTest : public test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    Store(1, "first", "one");
    Store(1, "second", "two");
    ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
    // Only the part after the lock text is kept, so later checks can show that changing or
    // removing the lock leaves the stored records as they were.
    records_ = Dat(1).substr(RecordsStartOf(Dat(1)));
  }
  static std::string Dat(int64_t n) {
    std::string s;
    ReadWholeFile(MessageFilePath(n), s);
    return s;
  }
  // Each "Enter Password" shown gets the next of `answers`.
  void AnswerPasswords(std::vector<std::function<void(frmPassword&)>> answers) {
    answers_ = std::move(answers);
    // Each call replaces the handler. Every modal show must be a frmPassword, and asked_ counts
    // the shows. A failed ASSERT here ends only the lambda, not the test.
    forms::SetModalHandler([this](forms::Form& shown) {
      auto* w = dynamic_cast<frmPassword*>(&shown);
      ASSERT_NE(w, nullptr);
      // A show beyond the scripted answers fails here instead of indexing past the end of
      // answers_.
      ASSERT_LT(asked_, answers_.size());
      answers_[asked_++](*w);
    });
  }
  static std::function<void(frmPassword&)> Type(const std::string& text) {
    return [text](frmPassword& w) {
      w.txtPass.SetText(text);
      w.cmdOK.PerformClick();
    };
  }
  std::vector<std::function<void(frmPassword&)>> answers_;
  // AnswerPasswords does not reset asked_, so a test that scripts more than one round sets it to
  // zero first, as the case loop does.
  size_t asked_ = 0;
  std::string records_;
};

TEST_F(PasswordWindowTest, EnterPasswordLooksAsItShould) {
  AnswerPasswords({[](frmPassword& w) {
    EXPECT_EQ(w.Caption(), "Enter Password");
    EXPECT_EQ(w.lblText.Caption(),
              "This mailbox has been locked. Enter the correct password for read and delete "
              "access to the current mailbox. The password will be cached until you quit or "
              "minimize Kesrow to the system tray.");
    EXPECT_EQ(w.lblPass.Caption(), "Current Password:");
    EXPECT_EQ(w.txtPass.PasswordChar(), "*");
    EXPECT_EQ(w.cmdOK.Caption(), "&Okay");
    EXPECT_TRUE(w.cmdOK.Default());
    EXPECT_EQ(w.cmdCancel.Caption(), "&Cancel");
    EXPECT_TRUE(w.cmdCancel.Cancel());
    // Centred on the screen.
    EXPECT_NEAR(w.Left() + w.Width() / 2, forms::ScreenWidthTwips() / 2, 150);
    w.cmdCancel.PerformClick();
  }});
  // Cancel leaves the mailbox locked, so the unlock reports false.
  EXPECT_FALSE(UnlockMailbox(Dat(1)));
}

TEST_F(PasswordWindowTest, OkayEnterCancelEscapeAndTheCloseBox) {
  struct Case {
    const char* name;
    std::function<void(frmPassword&)> answer;
    bool opens;
  };
  // Only Okay and Enter with the right text open the mailbox. An empty box on Okay also fails, but
  // asked_ must still be 1, so the window is not shown a second time.
  const Case cases[] = {
      {"Okay", Type("pw"), true},
      {"Enter", [](frmPassword& w) {
         w.txtPass.SetText("pw");
         PressKey(w.txtPass.Widget(), Qt::Key_Return, "\r");
       }, true},
      {"Cancel", [](frmPassword& w) {
         w.txtPass.SetText("pw");
         w.cmdCancel.PerformClick();
       }, false},
      {"Escape", [](frmPassword& w) {
         w.txtPass.SetText("pw");
         PressKey(w.txtPass.Widget(), Qt::Key_Escape, "\x1b");
       }, false},
      {"close box", [](frmPassword& w) {
         w.txtPass.SetText("pw");
         w.Window()->close();
       }, false},
      {"Okay on an empty box", Type(""), false},
  };
  for (const Case& c : cases) {
    // Each case starts with no cached password, so it must show the window; the check below
    // expects "pw" to be cached only after an opening case.
    MailboxPassword.clear();
    asked_ = 0;
    AnswerPasswords({c.answer});
    EXPECT_EQ(UnlockMailbox(Dat(1)), c.opens) << c.name;
    EXPECT_EQ(asked_, 1u) << c.name;
    EXPECT_EQ(MailboxPassword, c.opens ? "pw" : "") << c.name;
    // Windows unloaded by the case are collected before the check that none remain.
    forms::CollectUnloadedForms();
    EXPECT_TRUE(forms::Forms().empty()) << c.name;  // every window went away
  }
}

// "PW" differs from "pw" only in case and is refused. The second answer then opens the mailbox,
// for two shows in all.
TEST_F(PasswordWindowTest, AWrongPasswordAsksAgain) {
  AnswerPasswords({Type("PW"), Type("pw")});
  EXPECT_TRUE(UnlockMailbox(Dat(1)));
  EXPECT_EQ(asked_, 2u);
}

// Two answers are scripted, but only one may be used before the hide: both double-clicks reuse the
// cached password.
TEST_F(PasswordWindowTest, TheMessageListAsksOnceUntilTheWindowHidesToTheTray) {
  forms::TrayIcon::SetAvailableForTesting(true);
  frmMain& m = Loaded();
  m.Tray.SetVisible(true);
  m.Show();
  m.List1.SetListIndex(1);
  AnswerPasswords({Type("pw"), Type("pw")});
  for (const char* key : {"MSG0", "MSG1"}) {
    m.lstEmails_ItemClick(m.lstEmails.Item(key));
    m.lstEmails_DblClick();
    EXPECT_EQ(m.lstEmails.Item(key).SubItem(1), "R") << key;
  }
  EXPECT_EQ(asked_, 1u);

  // The tray icon was made available and visible above, so the first call hides the window and the
  // second restores it. After that the cache is gone and the next open asks again.
  m.mnuHide_Click();
  m.mnuHide_Click();  // restored
  m.lstEmails_ItemClick(m.lstEmails.Item("MSG0"));
  m.lstEmails_DblClick();
  EXPECT_EQ(asked_, 2u);
}

// --- Protect Mailbox

class ProtectMailboxTest : public PasswordWindowTest {
 protected:
  void SetUp() override {
    PasswordWindowTest::SetUp();
    WriteSetting("E2", std::string("Work"));
    Store(2, "third", "three");
    plain2_ = Dat(2);
  }
  // Opens Protect Mailbox from the menu on account `row` and runs `script` in it.
  void Protect(int row, const std::function<void(frmPassChange&)>& script) {
    // Reusing the loaded window lets several Protect calls in one test act on the same main
    // window.
    frmMain& m = forms::IsLoaded<frmMain>() ? forms::Single<frmMain>() : Loaded();
    m.List1.SetListIndex(row);
    shown_ = 0;
    // The script is captured by reference; this works because the handler runs inside
    // PerformClick, before Protect returns.
    forms::SetModalHandler([&](forms::Form& shown) {
      auto* w = dynamic_cast<frmPassChange*>(&shown);
      ASSERT_NE(w, nullptr);
      ++shown_;
      script(*w);
    });
    m.mnuProtect.PerformClick();
    EXPECT_EQ(shown_, 1);
    EXPECT_FALSE(forms::IsLoaded<frmPassChange>());  // the command returns once it closed
  }
  static void Fill(frmPassChange& w, const char* old, const char* neu, const char* confirm) {
    w.txtOld.SetText(old);
    w.txtNew.SetText(neu);
    w.txtConfirm.SetText(confirm);
  }
  int shown_ = 0;
  std::string plain2_;
};

TEST_F(ProtectMailboxTest, LockingAnUnlockedMailbox) {
  Protect(2, [](frmPassChange& w) {
    EXPECT_EQ(w.Caption(), "Protect Mailbox");
    EXPECT_EQ(w.lblOld.Caption(), "Old Password:");
    EXPECT_EQ(w.lblNew.Caption(), "New Password:");
    EXPECT_EQ(w.lblConfirm.Caption(), "Confirm:");
    for (auto* box : {&w.txtOld, &w.txtNew, &w.txtConfirm}) EXPECT_EQ(box->PasswordChar(), "*");
    EXPECT_FALSE(w.txtOld.Enabled());
    EXPECT_TRUE(w.cmdCancel.Default());
    EXPECT_TRUE(w.cmdCancel.Cancel());
    EXPECT_FALSE(w.cmdOK.Default());
    // "neW" against "new" brings up the mismatch box and keeps the window open; the second fill
    // then locks the mailbox.
    Fill(w, "", "new", "neW");
    w.cmdOK.PerformClick();
    EXPECT_TRUE(w.IsLoaded());  // stays open after the box
    Fill(w, "", "new", "new");
    w.cmdOK.PerformClick();
  });
  EXPECT_EQ(prompter_.Texts(), std::vector<std::string>{"Passwords don't match"});
  const std::string dat = Dat(2);
  ASSERT_TRUE(IsLockedText(dat));
  EXPECT_TRUE(LockMatches(*LockTextOf(dat), "new"));
  // Locking puts the lock text before the records and adds one CR LF after them.
  EXPECT_EQ(dat.substr(RecordsStartOf(dat)), plain2_ + "\r\n");
}

TEST_F(ProtectMailboxTest, BothNewBoxesEmptyOnAnUnlockedMailboxChangesNothing) {
  Protect(2, [](frmPassChange& w) { w.cmdOK.PerformClick(); });
  EXPECT_EQ(Dat(2), plain2_);
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(ProtectMailboxTest, ChangingAndRemovingALock) {
  Protect(1, [](frmPassChange& w) {
    EXPECT_TRUE(w.txtOld.Enabled());
    // The wrong old password, then a mismatched new pair, each bring a box and keep the window
    // open. The third fill changes the lock to "x". These texts differ from the unlocked window's
    // "Passwords don't match".
    Fill(w, "PW", "x", "x");
    w.cmdOK.PerformClick();
    Fill(w, "pw", "x", "y");
    w.cmdOK.PerformClick();
    EXPECT_TRUE(w.IsLoaded());
    Fill(w, "pw", "x", "x");
    w.cmdOK.PerformClick();
  });
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"Password Incorrect", "Passwords Mismatch"}));
  EXPECT_TRUE(LockMatches(*LockTextOf(Dat(1)), "x"));
  EXPECT_EQ(Dat(1).substr(RecordsStartOf(Dat(1))), records_ + "\r\n");

  Protect(1, [](frmPassChange& w) {
    // The right old password with both new boxes empty removes the lock.
    Fill(w, "x", "", "");
    w.cmdOK.PerformClick();
  });
  EXPECT_EQ(Dat(1), records_ + "\r\n\r\n");  // one CR LF per change, records untouched
}

TEST_F(ProtectMailboxTest, EnterAndEscapeLeaveWithoutAChange) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    Protect(2, [key](frmPassChange& w) {
      Fill(w, "", "new", "new");
      // Neither key commits: Cancel is the default and the cancel button, so the file stays as
      // stored.
      PressKey(w.txtConfirm.Widget(), key, key == Qt::Key_Return ? "\r" : "\x1b");
    });
    EXPECT_EQ(Dat(2), plain2_);
  }
}

TEST_F(ProtectMailboxTest, WorksOnTheAccountSelectedWhenOkayIsPressed) {
  Protect(2, [](frmPassChange& w) {
    EXPECT_FALSE(w.txtOld.Enabled());  // account 2 at load
    // The account is switched while the window is open. The command acts on account 1, the one
    // selected when Okay is pressed, and "pw" with empty new boxes unlocks it, leaving mailbox 2
    // untouched.
    forms::Single<frmMain>().List1.SetListIndex(1);
    Fill(w, "pw", "", "");
    w.cmdOK.PerformClick();
  });
  EXPECT_FALSE(IsLockedText(Dat(1)));
  EXPECT_EQ(Dat(2), plain2_);
}

}  // namespace
}  // namespace kesrow
