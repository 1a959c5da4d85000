// The message commands on the main window, offscreen, over mailboxes written by the real
// store: Delete, Copy and Move, the header and information boxes, the account submenus,
// the message pop-up and the keys of its items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QProgressBar>

#include "mail/message_record.h"
#include "platform/core/file_io.h"
#include "platform/forms/units.h"
#include "store/mailbox_lock.h"
#include "store/mailbox_store.h"
#include "tests/mainwin/ui/dialogs_fixture.h"

namespace kesrow {
namespace {

constexpr const char* kEnciphered = "Content-Type: application/kr-encrypt;";

class MessageCommandsTest : public test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    SetLockPrompter(nullptr);  // every password question is answered Cancel
    WriteSetting("E2", std::string("Tom & Jerry"));
  }
  // Messages with subjects `subjects` in mailbox n; "secret" is stored enciphered.
  static void StoreAll(int n, const std::vector<std::string>& subjects) {
    for (const std::string& s : subjects) {
      MsgRecord m;
      m.Subject = s;
      m.From = "bob@example.org";
      m.Header = "Subject: " + s + "\r\nFrom: bob@example.org";
      m.Body = "body of " + s;
      m.UIDL = "uidl-" + s;
      if (s == "secret") {
        m.Header += "\r\n" + std::string(kEnciphered);
        m.Body = "QUJDREVG";
      }
      ASSERT_TRUE(SaveMsg(n, GetTocLength(n), m));
    }
  }
  static std::vector<std::string> Subjects(int n) {
    std::vector<std::string> out;
    for (int64_t i = 0; i < GetTocLength(n); ++i) {
      MsgRecord r;
      EXPECT_EQ(ReadStoredMsg(n, i, r), ReadOutcome::Read);
      out.push_back(r.Subject);
    }
    return out;
  }
  frmMain& Shown(int account) {
    frmMain& m = Loaded();
    m.List1.SetListIndex(account);
    return m;
  }
  static void Select(frmMain& m, std::initializer_list<int> rows) {
    for (int i : rows) m.lstEmails.Item("MSG" + std::to_string(i)).SetSelected(true);
  }
  std::string Log() const {
    std::string s;
    ReadWholeFile(LogPath, s);
    return s;
  }
};

TEST_F(MessageCommandsTest, DeleteRemovesTheSelectedRowsWithTheProgressOfEveryRow) {
  StoreAll(1, {"a", "b", "c", "d", "e"});
  frmMain& m = Shown(1);
  Select(m, {1, 3});
  std::vector<int> bar;
  QObject::connect(m.Bar.Native(), &QProgressBar::valueChanged, [&](int) {
    bar.push_back(static_cast<int>(m.Bar.Value()));
  });

  m.mnuDelete_Click();  // the question answered Cancel
  EXPECT_EQ(GetTocLength(1), 5);
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].text, "Delete selected message?");
  EXPECT_EQ(prompter_.shown[0].buttons, MsgButtons::OkCancel);

  prompter_.msgAnswers = {MsgResult::Ok};
  m.tlbMain_ButtonClick(m.tlbMain.Button("Delete"));
  EXPECT_EQ(Subjects(1), (std::vector<std::string>{"a", "c", "e"}));
  // The bar shows the first row at once; the rows after it come faster than it paints, and
  // it ends on the last value.
  QElapsedTimer waited;
  waited.start();
  while (m.Bar.Native()->value() != 0 && waited.elapsed() < 10'000) Pump();
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.front(), 20);
  EXPECT_EQ(bar.back(), 0);
  EXPECT_LT(bar.size(), 6u);
  EXPECT_EQ(m.lstEmails.Count(), 3);
  EXPECT_EQ(m.lstEmails.Item("MSG1").Text(), "c");
  EXPECT_EQ(m.Caption(), "You have 3 messages. You have 3 new messages.");

  // No row selected: the question, then nothing deleted and the list rebuilt.
  prompter_.msgAnswers = {MsgResult::Ok};
  m.lstEmails_ItemClick(m.lstEmails.Item("MSG0"));
  m.mnuRgtDel_Click();
  EXPECT_EQ(GetTocLength(1), 3);
  EXPECT_EQ(m.ClickedKey, "");
}

TEST_F(MessageCommandsTest, DeleteUnderAGivenUpPasswordDeletesNothingAndLogsIt) {
  StoreAll(1, {"a", "b", "c"});
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  MailboxPassword.clear();
  frmMain& m = Shown(1);
  Select(m, {0, 2});
  prompter_.msgAnswers = {MsgResult::Ok};
  m.mnuDelete_Click();  // the password window answers Cancel
  EXPECT_EQ(GetTocLength(1), 3);
  EXPECT_EQ(m.lstEmails.Count(), 3);
  EXPECT_FALSE(m.lstEmails.Item("MSG0").Selected());  // rebuilt
  EXPECT_NE(Log().find("In Subroutine: mnuDelete"), std::string::npos);
  EXPECT_NE(Log().find("Message 0 of mailbox 1 was not removed"), std::string::npos);
  EXPECT_EQ(m.Bar.Value(), 0);
}

TEST_F(MessageCommandsTest, ADeleteOrMoveRemovesAllButAMessageItCannotRemove) {
  StoreAll(1, {"a", "b", "c", "d", "e"});
  // Message 3's index entry no longer says where its record ends: removing it would lose
  // mail. The other selected messages still go, and the store tells which stayed.
  WriteToc("Msg3", "MsgLen", std::to_string(std::stoi(ReadToc("Msg3", "MsgLen", 1)) - 1), 1);
  frmMain& m = Shown(1);
  Select(m, {3});
  prompter_.msgAnswers = {MsgResult::Ok};
  m.mnuDelete_Click();  // alone: nothing changes, and the command tells
  EXPECT_EQ(Subjects(1), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(m.lstEmails.Count(), 5);
  EXPECT_NE(Log().find("In Subroutine: mnuDelete, #57 - Message 3 of mailbox 1 was not removed"),
            std::string::npos);

  Select(m, {1, 3});
  prompter_.msgAnswers = {MsgResult::Ok};
  m.mnuDelete_Click();
  EXPECT_EQ(Subjects(1), (std::vector<std::string>{"a", "c", "d", "e"}));
  EXPECT_EQ(m.lstEmails.Count(), 4);
  EXPECT_EQ(m.Bar.Value(), 0);
  EXPECT_NE(Log().find("In Subroutine: DeleteMsg, #321 - Mailbox 1: message 3 "),
            std::string::npos);

  Select(m, {1, 2});
  m.mnuSep3_Click(3);  // Move to " Tom & Jerry": both copied, the one source stays
  EXPECT_EQ(Subjects(1), (std::vector<std::string>{"a", "d", "e"}));
  EXPECT_EQ(Subjects(2), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(m.lstEmails.Count(), 3);
  EXPECT_EQ(m.Bar.Value(), 0);
  EXPECT_NE(Log().find("In Subroutine: DeleteMsg, #321 - Mailbox 1: message 2 "),
            std::string::npos);
}

TEST_F(MessageCommandsTest, CopyAndMoveTakeTheRecordAsStored) {
  StoreAll(1, {"a", "secret", "c"});
  frmMain& m = Shown(1);
  Select(m, {0, 1});
  m.mnuSep2_Click(3);  // Actions, Copy Selected, " Tom & Jerry"
  EXPECT_EQ(Subjects(2), (std::vector<std::string>{"a", "secret"}));
  MsgRecord copy;
  ASSERT_EQ(ReadStoredMsg(2, 1, copy), ReadOutcome::Read);
  EXPECT_NE(copy.Header.find(kEnciphered), std::string::npos);  // still enciphered
  EXPECT_EQ(copy.Body, "QUJDREVG");
  EXPECT_TRUE(prompter_.shown.empty());  // no key asked
  EXPECT_EQ(ReadToc("Msg1", "UIDL", 2), "");
  EXPECT_EQ(ReadToc("Msg0", "Flag", 1), "U");  // the source stays unread
  EXPECT_EQ(m.lstEmails.Count(), 3);

  m.mnuRgtSep2_Click(3);  // the pop-up's Move Selected, same account
  EXPECT_EQ(Subjects(1), (std::vector<std::string>{"c"}));
  EXPECT_EQ(Subjects(2), (std::vector<std::string>{"a", "secret", "a", "secret"}));
  EXPECT_EQ(m.lstEmails.Count(), 1);  // rebuilt by the mailbox-changed signal
  EXPECT_EQ(m.Bar.Value(), 0);

  m.mnuRgtSep1_Click(0);  // the separator does nothing
  m.mnuSep3_Click(0);
  EXPECT_EQ(GetTocLength(1), 1);
  EXPECT_EQ(GetTocLength(2), 4);
}

TEST_F(MessageCommandsTest, MovingIntoItselfStoresTheMessagesAnewWithTheirFlags) {
  StoreAll(1, {"a", "b", "c"});
  WriteToc("Msg1", "Flag", "R", 1);
  clock_->Set(LocalTime{2027, 1, 2, 3, 4, 5});
  frmMain& m = Shown(1);
  Select(m, {0, 1, 2});
  m.mnuSep3_Click(2);
  EXPECT_EQ(Subjects(1), (std::vector<std::string>{"a", "b", "c"}));
  const char* flags[] = {"U", "R", "U"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadToc("Msg" + std::to_string(i), "Flag", 1), flags[i]);
    EXPECT_EQ(ReadToc("Msg" + std::to_string(i), "Date", 1), "01-02-2027 03:04:05");
  }
  // The read message is not counted as new again.
  EXPECT_EQ(m.Caption(), "You have 3 messages. You have 2 new messages.");
}

TEST_F(MessageCommandsTest, AGivenUpPasswordPassesTheRowOverInCopyAndMove) {
  StoreAll(1, {"a", "b"});
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  MailboxPassword.clear();
  frmMain& m = Shown(1);
  Select(m, {0, 1});
  m.mnuSep3_Click(3);
  m.mnuSep2_Click(3);
  EXPECT_EQ(GetTocLength(1), 2);
  EXPECT_EQ(GetTocLength(2), 0);
}

TEST_F(MessageCommandsTest, HeaderAndInformationBoxesShowTheFirstSelectedMessage) {
  StoreAll(1, {"a", "b", "c"});
  frmMain& m = Shown(1);
  m.mnuRgtHead_Click();  // nothing selected: no box
  m.mnuRgtInfo_Click();
  EXPECT_TRUE(prompter_.shown.empty());
  Select(m, {2, 1});
  m.mnuRgtHead_Click();
  m.mnuRgtInfo_Click();
  ASSERT_EQ(prompter_.shown.size(), 2u);
  EXPECT_EQ(prompter_.shown[0].text, "Subject: b\r\nFrom: bob@example.org");
  EXPECT_EQ(prompter_.shown[1].text,
            "To: \r\nFrom: bob@example.org\r\nSubject: b\r\nTime: \r\nReply to: \r\n"
            "UIDL: uidl-b\r\nLength: 9 bytes");
  EXPECT_EQ(m.lstEmails.Item("MSG1").SubItem(1), "U");  // the row keeps its letter
  EXPECT_EQ(ReadToc("Msg1", "Flag", 1), "R");
}

std::vector<std::string> Captions(forms::Menu& menu) {
  std::vector<std::string> out;
  for (forms::Menu* item : menu.Items()) out.push_back(item->Caption());
  return out;
}

TEST_F(MessageCommandsTest, AccountSubmenusFollowTheAccountListAndShowNamesLiterally) {
  StoreAll(1, {"a"});
  frmMain& m = Shown(1);
  const std::vector<std::string> expected = {"-", " Outbox", " MyEmails", " Tom && Jerry"};
  m.lstEmails_MouseUp(forms::vbLeftButton, 0, 100, 100);
  EXPECT_EQ(Captions(m.mnuRgtCpy), expected);
  EXPECT_EQ(Captions(m.mnuRgtMve), expected);
  emit m.mnuAct.SubMenu()->aboutToShow();  // opening Actions rebuilds its two
  EXPECT_EQ(Captions(m.mnuMove), expected);
  EXPECT_EQ(Captions(m.mnuMoveSel), expected);
  EXPECT_EQ(m.mnuMove.SubMenu()->actions().back()->text().toStdString(), " Tom && Jerry");

  // A renamed account shows at the next rebuild, in place.
  m.List1.SetList(2, " Work");
  m.lstEmails_MouseUp(forms::vbLeftButton, 0, 0, 0);
  EXPECT_EQ(Captions(m.mnuRgtCpy), (std::vector<std::string>{"-", " Outbox", " MyEmails", " Work"}));

  // The second entry of Copy Selected is account 1.
  m.lstEmails.Item("MSG0").SetSelected(true);
  m.mnuMove.Items()[2]->PerformClick();
  EXPECT_EQ(GetTocLength(1), 2);
}

TEST_F(MessageCommandsTest, ThePopUpOffersSendQueuedForTheOutboxRowTextOnly) {
  StoreAll(1, {"a"});
  frmMain& m = Shown(0);
  std::vector<bool> queueShown;
  forms::Menu* choose = nullptr;
  forms::SetPopupHandler([&](forms::Menu& menu) -> forms::Menu* {
    EXPECT_EQ(&menu, &m.mnuMsgRght);
    queueShown.push_back(m.mnuQueue.Visible());
    return choose;
  });
  m.lstEmails_MouseUp(forms::vbRightButton, 0, 10, 10);
  m.List1.SetListIndex(1);
  m.lstEmails_MouseUp(forms::vbLeftButton, 0, 10, 10);  // no pop-up for the left button
  m.lstEmails_MouseUp(forms::vbRightButton, 0, 10, 10);
  m.List1.SetList(2, " Outbox");  // an account of that name elsewhere shows it too
  m.List1.SetListIndex(2);
  m.lstEmails_MouseUp(forms::vbRightButton, 0, 10, 10);
  EXPECT_EQ(queueShown, (std::vector<bool>{true, false, true}));

  // The choice runs the item's handler: the second account entry of Copy copies into 1.
  m.List1.SetListIndex(1);
  m.lstEmails.Item("MSG0").SetSelected(true);
  m.lstEmails_MouseUp(forms::vbLeftButton, 0, 0, 0);
  choose = &m.mnuRgtSep1[2];
  m.lstEmails_MouseUp(forms::vbRightButton, 0, 10, 10);
  EXPECT_EQ(GetTocLength(1), 2);
}

void Type(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

TEST_F(MessageCommandsTest, DelInThePasswordBoxDeletesACharacterAndOnTheListDeletesMail) {
  StoreAll(1, {"a"});
  frmMain& m = Shown(1);
  m.Show();
  m.Window()->activateWindow();
  Pump();
  m.txtPass.SetText("secret");
  m.txtPass.Native()->setFocus();
  m.txtPass.SetSelStart(0);
  Type(m.txtPass.Native(), Qt::Key_Delete);
  EXPECT_EQ(m.txtPass.Text(), "ecret");
  EXPECT_TRUE(prompter_.shown.empty());
  m.lstEmails.Widget()->setFocus();
  Type(m.lstEmails.Widget(), Qt::Key_Delete);
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].text, "Delete selected message?");
}

}  // namespace
}  // namespace kesrow
