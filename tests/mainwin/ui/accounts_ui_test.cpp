// The account list's wiring on the main window, offscreen: selecting a row fills the boxes,
// the Outbox disables its server boxes, Add, Rename, Remove and Save act on the rows.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>

#include "tests/mainwin/ui/main_window_fixture.h"
#include "tests/support/typed_work_check.h"

namespace kesrow {
namespace {

class AccountListTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WriteSetting("E1", std::string("home"));
    WriteSetting("E2", std::string("work"));
    WriteSetting("A1", std::string("pop.example.org"));
    WriteSetting("U1", std::string("ann"));
    WriteSetting("I1", std::string("5"));
    WriteSetting("A2", std::string("mail.example.com"));
  }
};

TEST_F(AccountListTest, SelectingARowShowsItsAccountAndTheOutboxDisablesServerBoxes) {
  frmMain& m = Loaded();
  EXPECT_EQ(m.Label3.Caption(), "Disabled");
  m.List1.SetListIndex(1);
  EXPECT_EQ(m.ShownAccount, 1);
  EXPECT_EQ(m.Text2.Text(), "pop.example.org");
  EXPECT_EQ(m.txtUser.Text(), "ann");
  EXPECT_EQ(m.HScroll1.Value(), 5);
  EXPECT_EQ(m.Label3.Caption(), "5 Minutes");
  EXPECT_TRUE(m.txtUser.Enabled());
  EXPECT_TRUE(m.mnuCheckMail.Enabled());

  // An unsaved edit survives a click on the row already shown; a change of row asks first,
  // and Yes drops it.
  m.txtUser.SetText("typed");
  m.List1_Click();
  EXPECT_EQ(m.txtUser.Text(), "typed");
  prompter_.msgAnswers = {MsgResult::Yes};
  m.List1.SetListIndex(0);
  EXPECT_FALSE(m.Text2.Enabled());
  EXPECT_FALSE(m.txtPass.Enabled());
  EXPECT_FALSE(m.cmdCheckMail.Enabled());
  EXPECT_FALSE(m.mnuCheckMail.Enabled());
  EXPECT_EQ(m.txtUser.Text(), "");
  EXPECT_FALSE(m.mnuSet.Checked());
  m.List1.SetListIndex(1);
  EXPECT_EQ(m.txtUser.Text(), "ann");
  EXPECT_TRUE(m.mnuSet.Checked());  // Def of the first run names account 1
}

TEST_F(AccountListTest, SaveAndSetAsDefaultWriteTheSelectedAccount) {
  frmMain& m = Loaded();
  m.mnuSave_Click();  // nothing selected: nothing written
  EXPECT_EQ(ReadSetting("U2"), "False");
  m.List1.SetListIndex(2);
  m.txtUser.SetText("bob");
  m.txtPass.SetText("pw");
  m.HScroll1.SetValue(20);
  m.cmdMMNone_Click();
  m.cmdSave_Click();
  EXPECT_EQ(ReadSetting("U2"), "bob");
  EXPECT_EQ(ReadSetting("I2"), "20");
  EXPECT_EQ(ReadSetting("S2"), "");
  EXPECT_NE(ReadSetting("P2"), "pw");
  EXPECT_EQ(m.Label3.Caption(), "20 Minutes");
  m.mnuSet_Click();
  EXPECT_EQ(ReadSetting("Def"), "2");
  EXPECT_TRUE(m.mnuSet.Checked());
}

TEST_F(AccountListTest, AddRenameAndRemoveKeepTheRowsInStepWithTheStore) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(1);
  prompter_.inputAnswers = {std::string("club")};
  m.cmdAdd_Click();
  ASSERT_EQ(m.List1.ListCount(), 4);
  EXPECT_EQ(m.List1.List(3), " club");
  EXPECT_EQ(m.List1.ListIndex(), 3);
  EXPECT_EQ(m.Text2.Text(), "");

  // The renamed row stays selected, its own settings shown, a typed edit kept.
  m.List1.SetListIndex(1);
  m.txtName.SetText("typed");
  prompter_.inputAnswers = {std::string("house")};
  m.cmdRename_Click();
  EXPECT_EQ(m.List1.List(1), " house");
  EXPECT_EQ(m.List1.ListIndex(), 1);
  EXPECT_EQ(m.ShownAccount, 1);
  EXPECT_EQ(m.Text2.Text(), "pop.example.org");
  EXPECT_EQ(m.txtUser.Text(), "ann");
  EXPECT_EQ(m.txtName.Text(), "typed");

  // Removing row 2 of 0..3 shows the account that moved into the last row.
  m.List1.SetListIndex(2);
  prompter_.msgAnswers = {MsgResult::Ok};
  m.cmdRemove_Click();
  ASSERT_EQ(m.List1.ListCount(), 3);
  EXPECT_EQ(m.List1.List(2), " club");
  EXPECT_EQ(m.List1.ListIndex(), 2);
  EXPECT_EQ(m.Text2.Text(), "");  // the removed account's server is not shown
  EXPECT_EQ(ReadSetting("E2"), "club");
  EXPECT_EQ(ReadSetting("A2"), "False");

  // The Outbox is refused.
  m.List1.SetListIndex(0);
  m.cmdRemove_Click();
  EXPECT_EQ(prompter_.shown.back().text, kRemoveOutboxText);
  EXPECT_EQ(m.List1.ListCount(), 3);
}

TEST_F(AccountListTest, RemoveWaitsForTheRunningCheckToEnd) {
  frmMain& m = Loaded();
  StartSilentCheck(m);
  prompter_.msgAnswers = {MsgResult::Yes};  // the loopback server typed for the check goes
  m.List1.SetListIndex(2);
  prompter_.shown.clear();
  m.cmdRemove_Click();
  EXPECT_EQ(prompter_.Texts(), std::vector<std::string>{kRemoveWhileTransferText});
  EXPECT_EQ(m.List1.ListCount(), 3);
  EXPECT_EQ(ReadSetting("E2"), "work");
  m.cmdCheckMail.PerformClick();  // cancelled: now Remove asks and removes
  prompter_.msgAnswers = {MsgResult::Ok};
  m.cmdRemove_Click();
  EXPECT_EQ(m.List1.ListCount(), 2);
  EXPECT_EQ(ReadSetting("E2"), "False");
}

}  // namespace
}  // namespace kesrow

namespace kesrow {
namespace {

TEST_F(AccountListTest, ThePasswordBoxSelectsItsWholeTextOnFocusAndPlayNeedsASound) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(1);
  m.txtPass.SetText("secret");
  m.txtPass_GotFocus();
  EXPECT_EQ(m.txtPass.SelText(), "secret");
  prompter_.fileAnswers = {std::string("/tmp/ding.wav")};
  m.cmdMMBrowse_Click();
  EXPECT_EQ(NewMailSound, "/tmp/ding.wav");
  EXPECT_EQ(prompter_.shown.back().title, "Select Sound File");
  prompter_.fileAnswers = {std::nullopt};
  m.cmdMMBrowse_Click();  // cancelled: the choice stays
  EXPECT_EQ(NewMailSound, "/tmp/ding.wav");
  prompter_.msgAnswers = {MsgResult::Yes};
  m.List1.SetListIndex(2);  // another account: the unsaved choice is gone
  EXPECT_EQ(NewMailSound, "");
}

// Showing another account asks before edits not saved go: No keeps the edited account with
// its boxes, Yes shows the other one. Boxes as shown or saved last go without a question.
TEST_F(AccountListTest, ShowingAnotherAccountAsksBeforeEditsNotSavedGo) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(1);
  const auto boxes = [&m] {
    return AccountBoxes{m.txtName.Text(), m.txtReplyTo.Text(), m.Text2.Text(),   m.txtUser.Text(),
                        m.txtPass.Text(), NewMailSound,        m.HScroll1.Value()};
  };
  const std::pair<const char*, std::function<void(frmMain&)>> edits[] = {
      {"server", [](frmMain& w) { w.Text2.SetText("pop.example.net"); }},
      {"user", [](frmMain& w) { w.txtUser.SetText("bob"); }},
      {"password", [](frmMain& w) { w.txtPass.SetText("pw"); }},
      {"name", [](frmMain& w) { w.txtName.SetText("Ann Lee"); }},
      {"reply-to", [](frmMain& w) { w.txtReplyTo.SetText("ann@example.org"); }},
      {"interval", [](frmMain& w) { w.HScroll1.SetValue(30); }},
      {"sound", [](frmMain&) { NewMailSound = "/tmp/ding.wav"; }},
  };
  for (const auto& [what, change] : edits) {
    SCOPED_TRACE(what);
    ASSERT_EQ(m.ShownAccount, 1);
    change(m);
    ExpectAsksBeforeDroppingWork(prompter_, kDiscardAccountText, [&] { m.List1.SetListIndex(2); },
                                 [&] {
                                   const AccountBoxes b = boxes();
                                   return std::tuple{m.List1.ListIndex(), m.ShownAccount,
                                                     b.name, b.replyTo, b.server, b.user,
                                                     b.password, b.sound, b.interval};
                                 });
    EXPECT_EQ(m.ShownAccount, 2);
    EXPECT_EQ(m.Text2.Text(), "mail.example.com");
    m.List1.SetListIndex(1);  // nothing typed into account 2
    EXPECT_EQ(m.Text2.Text(), "pop.example.org");
    EXPECT_EQ(prompter_.shown.size(), 2u);
  }

  prompter_.shown.clear();
  m.txtUser.SetText("bob");
  m.txtUser.SetText("ann");  // typed and taken back
  m.mnuSet_Click();          // written at once
  m.List1.SetListIndex(2);
  m.txtUser.SetText("carl");
  m.cmdSave_Click();
  m.List1.SetListIndex(1);
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_EQ(ReadSetting("U2"), "carl");
}

}  // namespace
}  // namespace kesrow
