/*
 * Checks the message list's helpers without a window: the count captions and tray state, the date
 * and size cell texts, row keys, the sort state after a column click, cell comparison, the cells
 * built from a message's index values, and the flag a mark command gives. Each test passes fixed
 * values and compares the texts or numbers returned.
 */
#include "mainwin/message_list.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

TEST(MessageList, UnreadSummaryTable) {
  // The tray image is 4 whenever k is 0 and 3 otherwise; only the new-message count is made
  // singular for 1, so a total of 1 still reads 1 messages.
  struct Case { int64_t t, k; const char* caption; int image; const char* tip; } cases[] = {
      {0, 0, "You have no messages. You have no new messages.", 4, "You have no unread messages."},
      {5, 0, "You have 5 messages. You have no new messages.", 4, "You have no unread messages."},
      {5, 1, "You have 5 messages. You have 1 new message.", 3, "You have 1 unread message."},
      {1, 1, "You have 1 messages. You have 1 new message.", 3, "You have 1 unread message."},
      {3, 2, "You have 3 messages. You have 2 new messages.", 3, "You have 2 unread messages."},
      {40000, 33000, "You have 40000 messages. You have 33000 new messages.", 3,
       "You have 33000 unread messages."},
  };
  for (auto& c : cases) {
    auto s = UnreadSummary(c.t, c.k);
    EXPECT_EQ(s.caption, c.caption);
    EXPECT_EQ(s.trayImage, c.image);
    EXPECT_EQ(s.trayTip, c.tip);
  }
}

TEST(MessageList, CellTexts) {
  EXPECT_EQ(DateCell(2001, 3, 3, 7, 5), "2001-03-03 07:05");
  EXPECT_EQ(DateCell(2026, 12, 15, 23, 59), "2026-12-15 23:59");
  // Sizes are whole kilobytes rounded down, except that any length from 1 to 1023 shows 1KB: 5000
  // / 1024 gives 4KB, 2047 gives 1KB, and 0 stays 0KB.
  struct Size { int64_t len; const char* cell; } sizes[] = {
      {0, "0KB"}, {1, "1KB"}, {1023, "1KB"}, {2047, "1KB"}, {2048, "2KB"}, {5000, "4KB"},
      {25LL * 1024 * 1024, "25600KB"}};
  for (auto& s : sizes) EXPECT_EQ(SizeCell(s.len), s.cell) << s.len;
  // A zero goes in front of any text that is not exactly two characters long, even a longer one.
  EXPECT_EQ(Pad("7"), "07");
  EXPECT_EQ(Pad("12"), "12");
  EXPECT_EQ(Pad("123"), "0123");
}

TEST(MessageList, RowKeysRoundTripAndRejectOthers) {
  EXPECT_EQ(RowKey(0), "MSG0");
  EXPECT_EQ(RowIndex(RowKey(40000)), 40000);
  // Anything but the exact upper-case prefix followed only by digits gives -1.
  for (const char* k : {"", "MSG", "MSGx", "msg1", "MSG-1", "ACC1"}) EXPECT_EQ(RowIndex(k), -1) << k;
}

TEST(MessageList, ColumnClicksFlipOrSortAscending) {
  SortState s;  // column 0 ascending, unsorted
  // The clicked column is counted from 1 and stored from 0, so clicking 4 sorts column 3 ascending
  // and turns sorting on.
  s = SortAfterColumnClick(s, 4);  // Date
  EXPECT_EQ(s.column, 3);
  EXPECT_EQ(s.order, 0);
  EXPECT_TRUE(s.sorted);
  s = SortAfterColumnClick(s, 4);
  EXPECT_EQ(s.order, 1);
  // A second click on the sorted column flipped the order; a click on another column starts it
  // ascending again.
  s = SortAfterColumnClick(s, 1);  // Subject
  EXPECT_EQ(s.column, 0);
  EXPECT_EQ(s.order, 0);
}

TEST(MessageList, SizeColumnSortsByNumber) {
  // The size column compares the numbers, so 2KB comes before 10KB although its text sorts after.
  EXPECT_LT(CompareCells(kSizeColumn, "2KB", "10KB"), 0);
  EXPECT_EQ(CompareCells(0, "2KB", "10KB"), 0);  // other columns: the list's text order
  EXPECT_EQ(CompareCells(kSizeColumn, "3KB", "3KB"), 0);
}

}  // namespace
}  // namespace kesrow

namespace kesrow {
namespace {

TEST(MakeRowCellsTest, CellsFromIndexValues) {
  // The values are subject, size in bytes, sender, flag letter and a day-month-year date; an empty
  // subject shows No Subject, the size follows the SizeCell rule, and the date is reordered to
  // year first with the seconds dropped.
  ListRowCells c = MakeRowCells(7, {"", "5000", "ann@example.org", "U", "03-03-2001 07:05:09"});
  EXPECT_EQ(c.key, "MSG7");
  EXPECT_EQ(c.subject, "No Subject");
  EXPECT_EQ(c.size, "4KB");
  EXPECT_EQ(c.date, "2001-03-03 07:05");
  EXPECT_EQ(c.from, "ann@example.org");
  EXPECT_TRUE(IsUnreadFlag(c.flag));
  // A size that is not a number shows 0KB, a date that does not parse leaves the cell empty, and R
  // is not an unread flag.
  ListRowCells bad = MakeRowCells(0, {"Hi", "x", "", "R", "yesterday"});
  EXPECT_EQ(bad.date, "");
  EXPECT_EQ(bad.size, "0KB");
  EXPECT_FALSE(IsUnreadFlag(bad.flag));
  // Encoded-words show decoded in the subject and sender cells.
  ListRowCells encoded = MakeRowCells(1, {"=?utf-8?Q?Caf=C3=A9?= =?iso-8859-1?q?_cr=E8me?=", "10",
                                          "=?utf-8?B?Sm9zw6k=?= <j@x.test>", "R", ""});
  EXPECT_EQ(encoded.subject, "Caf\xC3\xA9 cr\xC3\xA8me");
  EXPECT_EQ(encoded.from, "Jos\xC3\xA9 <j@x.test>");
  // Undeclared 8-bit bytes show (and sort) as the viewer, Find and the filters read them.
  ListRowCells raw = MakeRowCells(2, {"Gr\xFC\xDF" "e", "10", "Andr\xE9 <a@x.test>", "R", ""});
  EXPECT_EQ(raw.subject, "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(raw.from, "Andr\xC3\xA9 <a@x.test>");
}

}  // namespace
}  // namespace kesrow

namespace kesrow {
namespace {

TEST(MarkedFlagTest, FlagTable) {
  struct Case {
    MarkKind kind;
    const char* from;
    std::optional<std::string> to;
  };
  // The result is the new flag letter, or none when the message already has the flag that the kind
  // sets.
  const Case cases[] = {
      {MarkKind::Read, "U", "R"},   {MarkKind::Read, "Q", "R"},     {MarkKind::Read, "R", {}},
      {MarkKind::Unread, "R", "U"}, {MarkKind::Unread, "Q", "U"},   {MarkKind::Unread, "U", {}},
      {MarkKind::Queued, "U", "Q"}, {MarkKind::Queued, "R", "Q"},   {MarkKind::Queued, "Q", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkedFlag(c.kind, c.from), c.to) << static_cast<int>(c.kind) << c.from;
  }
}

}  // namespace
}  // namespace kesrow
