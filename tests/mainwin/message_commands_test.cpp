/*
 * Tests the message commands that can run without a window. WalkSelectedRows steps through the
 * list and calls the store for each selected row at an index shifted by earlier removals, while
 * the progress bar moves for every row. The tests also cover the message information text with its
 * decoded headers, menu captions with literal ampersands, copies between mailboxes and the popup
 * position.
 */
#include "mainwin/message_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mail/message_record.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

struct Trace {
  std::vector<int> bar;
  std::vector<std::pair<int64_t, int64_t>> steps;  // row, index
};

// Gives the store call the planned outcomes in order and answers Removed once they run out. Every
// bar value and every (row, index) pair asked for is recorded.
RowWalk Walk(int64_t rows, std::vector<int64_t> selected, std::vector<RowStep> outcomes,
             Trace& t) {
  size_t k = 0;
  return WalkSelectedRows(
      {rows, std::move(selected)}, [&](int v) { t.bar.push_back(v); },
      [&](int64_t row, int64_t index) {
        t.steps.push_back({row, index});
        return k < outcomes.size() ? outcomes[k++] : RowStep::Removed;
      });
}

// Row 3 is asked for at index 2 because row 1 was removed before it. The bar shows the truncated
// percentage after each of the 5 rows, and for 3 rows it gives 33, 66, 100.
TEST(MessageCommands, RemovalsShiftTheLaterIndexesAndTheBarCountsEveryRow) {
  Trace t;
  RowWalk w = Walk(5, {1, 3}, {}, t);
  EXPECT_EQ(t.steps, (std::vector<std::pair<int64_t, int64_t>>{{1, 1}, {3, 2}}));
  EXPECT_EQ(t.bar, (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_EQ(w.removed, 2);
  EXPECT_FALSE(w.stopped);

  Trace three;
  Walk(3, {0, 1, 2}, {}, three);
  EXPECT_EQ(three.bar, (std::vector<int>{33, 66, 100}));
}

TEST(MessageCommands, AKeptRowDoesNotShiftAndAStopEndsTheWalk) {
  Trace t;
  // Kept leaves the later indexes in place, so row 4 goes to index 3 after a single removal. The
  // stop comes at the fifth of six rows, so the bar ends at 5 * 100 / 6, truncated to 83.
  RowWalk w = Walk(6, {0, 2, 4, 5}, {RowStep::Kept, RowStep::Removed, RowStep::Stop}, t);
  // Row 0 kept (passed over), row 2 removed, row 4 stops: row 5 is never reached.
  EXPECT_EQ(t.steps, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {2, 2}, {4, 3}}));
  EXPECT_EQ(w.removed, 1);
  EXPECT_TRUE(w.stopped);
  EXPECT_EQ(t.bar.back(), 83);

  // The same trace is used for both walks. The bar still moves once for each of the 4 rows, the
  // empty list adds nothing, and the store is never called.
  Trace none;  // no row selected, or an empty list: nothing asked of the store
  Walk(4, {}, {}, none);
  Walk(0, {}, {}, none);
  EXPECT_TRUE(none.steps.empty());
  EXPECT_EQ(none.bar.size(), 4u);
}

TEST(MessageCommands, InformationLinesAndLiteralCaptions) {
  // The information lines are joined with NewLine, so it is set here.
  NewLine = "\r\n";
  MsgRecord m;
  m.To = "ann@example.org";
  m.From = "bob@example.org";
  m.Subject = "Hi";
  m.Date = "Tue, 15 Dec 2026 10:00:00 +0000";
  m.ReplyTo = "OUTBOX1991";
  m.Body = std::string(1234, 'x');
  EXPECT_EQ(MessageInfoText(m),
            "To: ann@example.org\r\nFrom: bob@example.org\r\nSubject: Hi\r\n"
            "Time: Tue, 15 Dec 2026 10:00:00 +0000\r\nReply to: OUTBOX1991\r\nUIDL: \r\n"
            "Length: 1234 bytes");
  // Encoded words in To, From, Subject and Reply to come out as UTF-8, whatever charset they
  // declare.
  m.To = "=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <jm@x.test>";
  m.From = "=?ISO-8859-1?Q?Andr=E9?= <a@x.test>";
  m.Subject = "=?UTF-8?B?SW52b2ljZSAxMjQgZm9yIE3DpHJ6?=";
  m.ReplyTo = "=?UTF-8?Q?Team_=C3=84?= <t@x.test>";
  m.Body = "x";
  EXPECT_EQ(MessageInfoText(m),
            "To: J\xc3\xb6rg M\xc3\xbcller <jm@x.test>\r\nFrom: Andr\xc3\xa9 <a@x.test>\r\n"
            "Subject: Invoice 124 for M\xc3\xa4rz\r\nTime: Tue, 15 Dec 2026 10:00:00 +0000\r\n"
            "Reply to: Team \xc3\x84 <t@x.test>\r\nUIDL: \r\nLength: 1 bytes");
  // Raw 8-bit header text without a declared charset is read as windows-1252 and shown as UTF-8.
  m.Subject = "Gr\xFC\xDF" "e";  // undeclared windows-1252, as every window shows it
  EXPECT_NE(MessageInfoText(m).find("Subject: Gr\xc3\xbc\xc3\x9f" "e\r\n"), std::string::npos);
  // An empty record still gives every line, with a length of 0 bytes.
  EXPECT_EQ(MessageInfoText(MsgRecord{}),
            "To: \r\nFrom: \r\nSubject: \r\nTime: \r\nReply to: \r\nUIDL: \r\nLength: 0 bytes");

  EXPECT_EQ(LiteralMenuCaption(" Outbox"), " Outbox");
  // Each & is doubled so the menu shows it literally instead of taking it as an accelerator.
  EXPECT_EQ(LiteralMenuCaption(" Tom & Jerry&&"), " Tom && Jerry&&&&");
}

// Read mail copied or moved elsewhere must not turn up there as new. The copy stands for no
// message of the target's server and names the record it came from; a copy of a copy names
// the first one.
TEST(MessageCommands, ACopyKeepsTheFlagOfItsMessage) {
  // The mailboxes are built in a fresh temporary folder.
  DataFolder = test::MakeTempDir("copy") + "/";
  const char* flags[] = {"U", "R", "Q", "X"};
  for (const char* f : flags) {
    MsgRecord m;
    m.Subject = f;
    m.Header = std::string("Subject: ") + f;
    m.Body = "body";
    m.UIDL = std::string("uid-") + f;
    // Each message is appended at the current end of mailbox 1, and then its Flag is set to one of
    // the four.
    ASSERT_TRUE(SaveMsg(1, GetTocLength(1), m));
    WriteToc(SectionName(GetTocLength(1) - 1), "Flag", f, 1);
  }
  for (int64_t i = 0; i < 4; ++i) EXPECT_EQ(CopyStoredMessage(1, i, 2), CopyOutcome::Copied);
  // U, R and Q are copied as they are. The X flag is unknown to the list, so its copy is marked U
  // (new).
  const char* copied[] = {"U", "R", "Q", "U"};  // a flag the list does not know: new
  ASSERT_EQ(GetTocLength(2), 4);
  for (int64_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(flags[i]);
    EXPECT_EQ(ReadToc(SectionName(i), "Flag", 2), copied[i]);
    EXPECT_EQ(ReadToc(SectionName(i), "Flag", 1), flags[i]);  // the source as it was
    // The copy holds no UIDL and is marked as not from the target's server. Its copy-of key names
    // the MsgID of its source.
    EXPECT_EQ(ReadToc(SectionName(i), "UIDL", 2), "");
    EXPECT_EQ(ReadToc(SectionName(i), kNotFromServerKey, 2), "1");
    EXPECT_EQ(ReadToc(SectionName(i), kCopyOfKey, 2), ReadToc(SectionName(i), "MsgID", 1));
    MsgRecord r;
    ASSERT_EQ(ReadStoredMsg(2, i, r), ReadOutcome::Read);
    EXPECT_EQ(r.Subject, flags[i]);
    EXPECT_EQ(r.Body, "body");
  }

  // Copying the copy at mailbox 2 index 1 names the first source, the record at mailbox 1 index 1,
  // and not the intermediate copy.
  EXPECT_EQ(CopyStoredMessage(2, 1, 4), CopyOutcome::Copied);
  EXPECT_EQ(ReadToc(SectionName(0), kCopyOfKey, 4), ReadToc(SectionName(1), "MsgID", 1));

  // Index 9 does not exist, so the copy reports NotRead. A directory in place of mailbox 3 gives
  // NotStored, leaving mailbox 3 empty and mailbox 2 unchanged.
  EXPECT_EQ(CopyStoredMessage(1, 9, 2), CopyOutcome::NotRead);
  ASSERT_EQ(mkdir((DataFolder + "krmbx3.dat").c_str(), 0700), 0);  // cannot be written
  EXPECT_EQ(CopyStoredMessage(1, 1, 3), CopyOutcome::NotStored);
  EXPECT_EQ(GetTocLength(3), 0);
  EXPECT_EQ(GetTocLength(2), 4);
}

TEST(MessageCommands, PopupPositionRoundsTheSumsAndDropsTheRemainder) {
  // 1499.6 rounds to 1500. Offsets of 100 and 600 are added to the sums, and the division by 15
  // units per pixel drops the remainder.
  PixelPoint p = MessagePopupPosition(1499.6, 10, 1005, 1200, 45, 3840, 15, 15);
  EXPECT_EQ(p.x, (1500 + 1005 + 45 + 100) / 15);
  EXPECT_EQ(p.y, (10 + 1200 + 3840 + 600) / 15);
}

}  // namespace
}  // namespace kesrow
