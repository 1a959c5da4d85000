// The message list's wiring on the main window, offscreen, over an index written to a
// temporary data folder: rows and caption, sorting, the empty-area double-click, the
// mailbox-changed signal and the message menu.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>

#include "mail/message_record.h"
#include "mainwin/window_openers.h"
#include "store/ini_access.h"
#include "store/mailbox_store.h"
#include "tests/forms/drawn_glyphs.h"
#include "tests/mainwin/ui/main_window_fixture.h"

namespace kesrow {
namespace {

class MessageListTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    const std::string toc = DataFolder + "krtoc1.ini";
    struct M {
      const char *subject, *len, *flag;
    };
    const M msgs[] = {{"a", "10240", "U"}, {"b", "2048", "R"}, {"", "100", "U"}};
    int i = 0;
    for (const M& m : msgs) {
      std::string s = "Msg" + std::to_string(i++);
      WriteIni(s, "Subject", std::string(m.subject), toc);
      WriteIni(s, "MsgLen", std::string(m.len), toc);
      WriteIni(s, "Flag", std::string(m.flag), toc);
      WriteIni(s, "From", std::string("x@example.org"), toc);
      WriteIni(s, "Date", std::string("03-03-2001 07:05:00"), toc);
    }
    WriteIni("Main", "Length", std::string("3"), toc);
  }
};

TEST_F(MessageListTest, FillShowsRowsAndTheUnreadSummary) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(1);
  ASSERT_EQ(m.lstEmails.Count(), 3);
  EXPECT_EQ(m.lstEmails.Item("MSG2").Text(), "No Subject");
  EXPECT_EQ(m.lstEmails.Item("MSG0").SubItem(4), "10KB");
  EXPECT_EQ(m.lstEmails.Item("MSG0").SubItem(3), "2001-03-03 07:05");
  EXPECT_EQ(m.Caption(), "You have 3 messages. You have 2 new messages.");
  EXPECT_EQ(m.Tray.ToolTip(), "You have 2 unread messages.");
  EXPECT_FALSE(MailtoHandled);  // a command line is the start-up's, after this fill

  m.List1.SetListIndex(0);  // the Outbox holds nothing
  EXPECT_EQ(m.Caption(), "You have no messages. You have no new messages.");
}

TEST_F(MessageListTest, SizeSortsByNumberAndAClickTwiceFlipsTheOrder) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(1);
  m.lstEmails_ColumnClick(m.lstEmails.Column(5));
  Pump();
  EXPECT_EQ(m.lstEmails.Item(1).Key(), "MSG2");
  EXPECT_EQ(m.lstEmails.Item(2).Key(), "MSG1");  // 2KB before 10KB
  EXPECT_EQ(m.lstEmails.Item(3).Key(), "MSG0");
  m.lstEmails_ColumnClick(m.lstEmails.Column(5));
  Pump();
  EXPECT_EQ(m.lstEmails.SortOrder(), 1);
  EXPECT_EQ(m.lstEmails.Item(1).Key(), "MSG0");
}

// Subject and From sort case-blind on the text the cells show (encoded-words decoded), rows
// equal but for case by their bytes; "apple" once came after "Zebra", a bare address after
// every capitalised name.
TEST_F(MessageListTest, SubjectAndFromSortCaseBlindOnTheShownText) {
  const std::string toc = DataFolder + "krtoc2.ini";
  const char* rows[][2] = {{"Zebra", "Zoe <z@x.test>"},
                           {"apple", "ann@x.test"},
                           {"=?UTF-8?Q?banana?=", "=?UTF-8?B?Qm9i?= <b@x.test>"},
                           {"Apple", "Ann <a@x.test>"},
                           {"apple", "carl@x.test"}};
  for (int i = 0; i < 5; ++i) {
    const std::string section = "Msg" + std::to_string(i);
    WriteIni(section, "Subject", std::string(rows[i][0]), toc);
    WriteIni(section, "From", std::string(rows[i][1]), toc);
    WriteIni(section, "MsgLen", std::string("10"), toc);
  }
  WriteIni("Main", "Length", std::string("5"), toc);
  WriteSetting("E2", std::string("work"));
  frmMain& m = Loaded();
  m.List1.SetListIndex(2);
  auto order = [&m] {
    std::string keys;
    for (forms::ListItem* row : m.lstEmails.Items()) keys += row->Key() + " ";
    return keys;
  };
  m.lstEmails_ColumnClick(m.lstEmails.Column(1));  // the first run's order: by Subject
  Pump();
  EXPECT_EQ(order(), "MSG0 MSG2 MSG1 MSG4 MSG3 ");  // descending
  m.lstEmails_ColumnClick(m.lstEmails.Column(1));
  Pump();
  EXPECT_EQ(order(), "MSG3 MSG1 MSG4 MSG2 MSG0 ");  // Apple, apple, apple, banana, Zebra
  m.lstEmails_ColumnClick(m.lstEmails.Column(3));
  Pump();
  EXPECT_EQ(order(), "MSG3 MSG1 MSG2 MSG4 MSG0 ");  // Ann, ann@, Bob, carl@, Zoe
}

TEST_F(MessageListTest, RebuildForgetsTheClickedRowAndTheSignalRefills) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(1);
  m.lstEmails_ItemClick(m.lstEmails.Item("MSG0"));
  EXPECT_EQ(m.ClickedKey, "MSG0");
  m.Label4.SetCaption(std::string("KM\x05"));
  EXPECT_EQ(m.ClickedKey, "");
  m.lstEmails_DblClick();  // the empty area: nothing opened or marked
  EXPECT_EQ(m.lstEmails.Item("MSG0").SubItem(1), "U");
  m.Label4.SetCaption("other");
  m.lstEmails_ItemClick(m.lstEmails.Item("MSG1"));
  m.Label4.SetCaption("KM");
  EXPECT_EQ(m.ClickedKey, "MSG1");
}

// A check's commits grow the shown list by their rows (the clicked row stays), a commit
// the list shows already changes nothing, a list out of step with the index is built
// afresh, and another mailbox's commit leaves the list alone.
TEST_F(MessageListTest, StoredMessagesGrowTheShownList) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(1);
  m.lstEmails_ItemClick(m.lstEmails.Item("MSG0"));
  auto store = [](const char* subject) {
    MsgRecord r;
    r.Subject = subject;
    r.Header = std::string("Subject: ") + subject;
    ASSERT_TRUE(SaveMsg(1, GetTocLength(1), r));
  };
  store("d");
  store("e");
  m.ShowStoredMessages(2, 0, 2);
  EXPECT_EQ(m.lstEmails.Count(), 3);
  m.ShowStoredMessages(1, 3, 2);
  ASSERT_EQ(m.lstEmails.Count(), 5);
  EXPECT_EQ(m.lstEmails.Item("MSG4").Text(), "e");
  EXPECT_EQ(m.lstEmails.Item("MSG4").SubItem(1), "U");
  EXPECT_EQ(m.Caption(), "You have 5 messages. You have 4 new messages.");
  EXPECT_EQ(m.Tray.ToolTip(), "You have 4 unread messages.");
  EXPECT_EQ(m.ClickedKey, "MSG0");
  m.ShowStoredMessages(1, 3, 2);
  EXPECT_EQ(m.lstEmails.Count(), 5);

  m.lstEmails.Remove("MSG4");
  store("f");
  m.ShowStoredMessages(1, 5, 1);
  EXPECT_EQ(m.lstEmails.Count(), 6);
  EXPECT_EQ(m.lstEmails.Item("MSG4").Text(), "e");
  EXPECT_EQ(m.ClickedKey, "");  // rebuilt
}

TEST_F(MessageListTest, MarkCommandsChangeSelectedRowsTheIndexAndTheCaption) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(1);
  m.lstEmails.Item("MSG0").SetSelected(true);
  m.lstEmails.Item("MSG1").SetSelected(true);
  m.mnuRgtMarkRead_Click();
  const std::string toc = DataFolder + "krtoc1.ini";
  EXPECT_EQ(m.lstEmails.Item("MSG0").SubItem(1), "R");
  EXPECT_EQ(ReadIni("Msg0", "Flag", toc), "R");
  EXPECT_EQ(ReadIni("Msg2", "Flag", toc), "U");  // not selected
  EXPECT_EQ(m.Caption(), "You have 3 messages. You have 1 new message.");
  m.mnuRgtUnr_Click();
  EXPECT_EQ(ReadIni("Msg1", "Flag", toc), "U");
  EXPECT_EQ(m.Caption(), "You have 3 messages. You have 3 new messages.");
  m.mnuRgtQueue_Click();
  EXPECT_EQ(m.lstEmails.Item("MSG1").SubItem(1), "Q");
  EXPECT_EQ(ReadIni("Msg0", "Flag", toc), "Q");
  EXPECT_EQ(m.Caption(), "You have 3 messages. You have 1 new message.");
}

TEST_F(MessageListTest, AMailtoCommandLineOpensOneComposerAfterTheFirstFill) {
  std::vector<ComposeRequest> opened;
  SetComposerOpener([&](const ComposeRequest& r) { opened.push_back(r); });
  const std::string savedLine = CommandLine;
  CommandLine = " MAILTO:ann%40example.org?subject=Hi%20there&body=a ";
  frmMain& m = Loaded();
  m.List1.SetListIndex(1);
  EXPECT_TRUE(opened.empty());  // fills open nothing
  m.OpenMailtoStart();
  EXPECT_TRUE(MailtoHandled);
  m.List1.SetListIndex(0);
  m.OpenMailtoStart();  // once per load
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].to, "ann@example.org");
  EXPECT_EQ(opened[0].subject, "Hi there");
  EXPECT_EQ(opened[0].body, "a");
  EXPECT_EQ(opened[0].tag, "1");
  CommandLine = savedLine;
  SetComposerOpener(nullptr);
}

TEST_F(MessageListTest, DoubleClickOpensAStoredMessageAndMarksItRead) {
  MsgRecord msg;
  msg.Subject = "stored";
  msg.From = "bob@example.org";
  msg.Header = "Subject: stored\r\nFrom: bob@example.org";
  msg.Body = "hello";
  ASSERT_TRUE(SaveMsg(2, 0, msg));
  WriteSetting("E2", std::string("work"));
  frmMain& m = Loaded();
  m.List1.SetListIndex(2);
  ASSERT_EQ(m.lstEmails.Count(), 1);
  EXPECT_EQ(m.Caption(), "You have 1 messages. You have 1 new message.");
  m.lstEmails_ItemClick(m.lstEmails.Item("MSG0"));
  m.lstEmails_DblClick();
  EXPECT_EQ(m.lstEmails.Item("MSG0").SubItem(1), "R");
  EXPECT_EQ(ReadToc("Msg0", "Flag", 2), "R");
  EXPECT_EQ(m.Caption(), "You have 1 messages. You have no new messages.");
  // Messages stored behind the list rebuild it at each raising of the signal.
  ASSERT_TRUE(SaveMsg(2, 1, msg));
  RaiseMailboxChanged();
  EXPECT_EQ(m.lstEmails.Count(), 2);
  EXPECT_EQ(m.ClickedKey, "");
  ASSERT_TRUE(SaveMsg(2, 2, msg));
  RaiseMailboxChanged();
  EXPECT_EQ(m.lstEmails.Count(), 3);
}

// An emoji of a subject or a sender, in one encoded word, is drawn from a font that has it:
// its cell differs from the same text with the missing-glyph box in the emoji's place.
TEST_F(MessageListTest, EmojiOfTheSubjectAndTheSenderAreDrawnAsGlyphs) {
  const std::string toc = DataFolder + "krtoc2.ini";
  WriteIni("Msg0", "Subject", std::string("=?UTF-8?B?8J+OifCfjoIgUGFydHk=?="), toc);
  WriteIni("Msg0", "From", std::string("=?UTF-8?B?QW5uIPCfjoI=?= <ann@x.test>"), toc);
  WriteIni("Msg0", "MsgLen", std::string("10"), toc);
  WriteIni("Msg0", "Flag", std::string("R"), toc);
  WriteIni("Main", "Length", std::string("1"), toc);
  WriteSetting("E2", std::string("work"));
  frmMain& m = Loaded();
  m.Show();
  m.List1.SetListIndex(2);
  ASSERT_EQ(m.lstEmails.Count(), 1);
  EXPECT_EQ(m.lstEmails.Item("MSG0").Text(), "\xF0\x9F\x8E\x89\xF0\x9F\x8E\x82 Party");
  QTreeWidget* tree = m.lstEmails.Native();
  QTreeWidgetItem* row = tree->topLevelItem(0);
  ASSERT_NE(row, nullptr);
  const QRect line = tree->visualItemRect(row);
  for (int column : {0, 2}) {
    const QString shown = row->text(column);
    SCOPED_TRACE(shown.toStdString());
    ASSERT_NE(test::Boxed(shown), shown);
    EXPECT_EQ(test::MissingGlyphs(tree->font(), shown), 0);
    const QRect cell(tree->header()->sectionViewportPosition(column), line.top(),
                     tree->header()->sectionSize(column), line.height());
    Pump();
    const QImage glyphs = test::Drawn(tree->viewport(), cell);
    ASSERT_FALSE(glyphs.isNull());
    row->setText(column, test::Boxed(shown));
    ASSERT_GT(test::MissingGlyphs(tree->font(), row->text(column)), 0);  // the box to compare with
    Pump();
    EXPECT_TRUE(test::Drawn(tree->viewport(), cell) != glyphs) << "drawn as the missing-glyph box";
    row->setText(column, shown);
  }
}

TEST_F(MessageListTest, SendQueuedShowsForTheOutboxOnly) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(0);
  m.in_Click();
  EXPECT_TRUE(m.mnuQueue.Visible());
  m.List1.SetListIndex(1);
  m.in_Click();
  EXPECT_FALSE(m.mnuQueue.Visible());
}

}  // namespace
}  // namespace kesrow
