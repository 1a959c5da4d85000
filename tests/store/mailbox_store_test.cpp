#include "store/mailbox_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "mail/cipher.h"
#include "mail/message_record.h"
#include "platform/core/progress.h"
#include "store/mailbox_index.h"
#include "tests/store/mailbox_fixture.h"
#include "tests/support/test_base64.h"

namespace kesrow {
namespace {

using test::MailboxTest;

MsgRecord Message(const std::string& subject, const std::string& body,
                  const std::string& uidl = "", const std::string& from = "Ann <ann@example.org>") {
  MsgRecord m;
  m.Header = "From: " + from + "\r\nTo: bob@example.org\r\nSubject: " + subject;
  m.From = from;
  m.Subject = subject;
  m.Body = body;
  m.UIDL = uidl;
  return m;
}

std::string Record(const std::string& id, const MsgRecord& m) {
  return "\x05" + id + "\x06" + m.Header + "\r\n\r\n" + m.Body;
}

// Saves messages 0..k-1 of mailbox 1 and returns their identifiers.
std::vector<std::string> SaveAll(const std::vector<MsgRecord>& msgs) {
  std::vector<std::string> ids;
  for (const MsgRecord& m : msgs) {
    EXPECT_TRUE(SaveMsg(1, GetTocLength(1), m));
    ids.push_back(ReadToc("Msg" + std::to_string(ids.size()), "MsgID", 1));
  }
  return ids;
}

class MailboxStoreTest : public MailboxTest {};

TEST_F(MailboxStoreTest, SaveIntoAMailboxWithoutFilesCreatesBoth) {
  MsgRecord m = Message("Hello", "Body line\r\n", "u-1");
  ASSERT_TRUE(SaveMsg(1, 0, m));
  std::string id = ReadToc("Msg0", "MsgID", 1);
  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
            std::string::npos);
  EXPECT_EQ(Dat(), Record(id, m));
  size_t msgLen = m.Header.size() + 4 + m.Body.size();
  EXPECT_EQ(Dat().size(), 18 + msgLen);
  // [Main] first: the index is made before the record, so records never stand without one.
  EXPECT_EQ(Idx(), "[Main]\r\nLength=1         \r\n"
                   "[Msg0]\r\nSubject=Hello\r\nFlag=U\r\nUIDL=u-1\r\nMsgID=" + id +
                       "\r\nMsgLen=" + std::to_string(msgLen) +
                       "\r\nFrom=Ann <ann@example.org>\r\nDate=03-27-1999 14:05:09\r\n");
  EXPECT_EQ(GetTocLength(1), 1);
}

TEST_F(MailboxStoreTest, TheStoringDateReadsBackForTheMessageList) {
  LocalTime t;
  ASSERT_TRUE(ParseStoreDate(StoreDateText(), t));
  EXPECT_EQ(t.year, 1999);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 27);
  EXPECT_EQ(t.hour, 14);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 9);
  for (const char* bad : {"", "3/27/1999 2:05:09 PM", "13-01-1999 00:00:00", "03-27-1999 14:05"})
    EXPECT_FALSE(ParseStoreDate(bad, t)) << bad;
}

TEST_F(MailboxStoreTest, SaveWritesTheSectionItIsGivenAndCountsOnFromLength) {
  SaveAll({Message("a", "1"), Message("b", "2")});
  ASSERT_TRUE(SaveMsg(1, 5, Message("c", "3")));
  EXPECT_EQ(ReadToc("Msg5", "Subject", 1), "c");
  EXPECT_EQ(GetTocLength(1), 3);
}

TEST_F(MailboxStoreTest, LaterSavesAppendAndUpdateLengthAndFlagsWithoutRewritingTheIndex) {
  SaveAll({Message("a", "1")});
  struct stat before{}, after{};
  ASSERT_EQ(stat(IndexFilePath(1).c_str(), &before), 0);
  SaveAll({Message("b", "2"), Message("c", "3")});
  MsgRecord got;
  ASSERT_TRUE(GetMsg(1, 1, got));  // and the flag it sets is written in place too
  ASSERT_EQ(stat(IndexFilePath(1).c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // the same file, grown, never replaced
  EXPECT_NE(Idx().find("[Main]\r\nLength=3         \r\n"), std::string::npos);
  EXPECT_EQ(ReadToc("Msg1", "Flag", 1), "R");
  EXPECT_EQ(GetTocLength(1), 3);
}

TEST_F(MailboxStoreTest, TheListReadsEveryMessageAsReadTocDoes) {
  SaveAll({Message("one", "1"), Message(std::string(1200, 's'), "2"), Message("'quoted'", "3")});
  WriteToc("Msg1", "Flag", "R", 1);
  auto rows = ReadTocList(1, {"Subject", "Flag", "Nope"});
  ASSERT_EQ(rows.size(), 3u);
  for (int m = 0; m < 3; ++m) {
    std::string s = "Msg" + std::to_string(m);
    EXPECT_EQ(rows[m], (std::vector<std::string>{ReadToc(s, "Subject", 1), ReadToc(s, "Flag", 1), ""}));
  }
  EXPECT_EQ(rows[1][0].size(), 999u);
  EXPECT_EQ(rows[2][0], "quoted");
  EXPECT_TRUE(ReadTocList(5, {"Subject"}).empty());
}

TEST_F(MailboxStoreTest, FurtherKeysOfASaveReadBackWholeAndExactly) {
  using namespace std::string_literals;
  const std::string values[] = {" blank ends ", "\"quoted\"", "'a', 'b'", std::string(1500, 'r') + "!",
                                "two\r\nlines\0"s, ""};
  for (const std::string& v : values) {
    const std::string s = "Msg" + std::to_string(GetTocLength(1));
    const MsgRecord msg = Message("a", "1");
    ASSERT_TRUE(SaveMsg(1, GetTocLength(1), msg, msg.Body, {{"Extra", v}}));
    std::string want = v;
    for (char& c : want)
      if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    EXPECT_EQ(ReadTocWhole(s, "Extra", 1), want);
    EXPECT_EQ(ReadTocWhole(s, "Subject", 1), "a");
  }
  EXPECT_EQ(ReadTocWhole("Msg0", "Missing", 1), "");
}

TEST_F(MailboxStoreTest, GetMsgReadsTheRecordBackAndMarksItRead) {
  MsgRecord m = Message("Report", "first\r\n\r\nsecond paragraph\r\n\r\n", "uidl-7");
  m.Header += "\r\nReply-To: r@example.org\r\nDate: Mon, 1 Jun 1998 10:20:30 +0000";
  m.ServerNumber = "4";
  SaveAll({m, Message("other", "x")});
  WriteToc("Msg1", "Flag", "Q", 1);

  MsgRecord got;
  got.ServerNumber = "stale";
  ASSERT_TRUE(GetMsg(1, 0, got));
  EXPECT_EQ(got.Header, m.Header);
  EXPECT_EQ(got.Body, m.Body);  // only the first blank line separates header and body
  EXPECT_EQ(got.Subject, "Report");
  EXPECT_EQ(got.ReplyTo, "r@example.org");
  EXPECT_EQ(got.Date, "Mon, 1 Jun 1998 10:20:30 +0000");
  EXPECT_EQ(got.UIDL, "uidl-7");
  EXPECT_EQ(got.ServerNumber, "");
  EXPECT_EQ(ReadToc("Msg0", "Flag", 1), "R");
  ASSERT_TRUE(GetMsg(1, 1, got));
  EXPECT_EQ(ReadToc("Msg1", "Flag", 1), "Q");
}

// Header and body read back whole wherever they end against the piece the header is
// first looked for in: a header longer than it, a body far past it, an empty body.
TEST_F(MailboxStoreTest, BigHeadersAndBodiesReadBackWhole) {
  const std::string blank = "\r\n\r\n";
  struct Case {
    size_t header, body;
  } cases[] = {{10, 300000}, {70000, 10}, {70000, 300000}, {65530, 100}, {10, 0}, {65536, 0}};
  std::vector<MsgRecord> all;
  for (const Case& c : cases) {
    MsgRecord m = Message("big", std::string(c.body, 'b') + (c.body ? "\r\n" + blank + "x" : ""));
    m.Header += "\r\nX-Long: " + std::string(c.header, 'h');
    all.push_back(m);
  }
  SaveAll(all);
  for (size_t k = 0; k < all.size(); ++k) {
    MsgRecord got;
    ASSERT_TRUE(GetMsg(1, static_cast<int64_t>(k), got)) << k;
    EXPECT_EQ(got.Header, all[k].Header) << k;
    EXPECT_EQ(got.Body, all[k].Body) << k;
  }
}

TEST_F(MailboxStoreTest, GetMsgLeavesTheRecordAsItWasWhenTheMessageCannotBeRead) {
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"no message file", [] { RemoveFile(MessageFilePath(1)); }},
      {"no MsgLen", [] { WriteToc("Msg0", "MsgLen", "", 1); }},
      {"MsgLen not a number", [] { WriteToc("Msg0", "MsgLen", "12x", 1); }},
      {"MsgID of 15 characters", [] { WriteToc("Msg0", "MsgID", "ABCDEFGHIJKLMNO", 1); }},
      // (With the record left unlisted in the file, the read would list it again instead.)
      {"MsgID not in the file", [] {
         WriteToc("Msg0", "MsgID", "ABCDEFGHIJKLMNOP", 1);
         WriteFileAtomic(MessageFilePath(1), "\r\n");
       }},
      {"record cut short", [] {
         std::string d = Dat();
         WriteFileAtomic(MessageFilePath(1), d.substr(0, d.size() - 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveFile(MessageFilePath(1));
    RemoveFile(IndexFilePath(1));
    SaveAll({Message("s", "body")});
    c.damage();
    MsgRecord got;
    got.Subject = "untouched";
    got.Body = "as before";
    EXPECT_FALSE(GetMsg(1, 0, got));
    EXPECT_EQ(got.Subject, "untouched");
    EXPECT_EQ(got.Body, "as before");
  }
}

TEST_F(MailboxStoreTest, DeleteFirstOfThreeRenumbersAndRaisesMailboxChanged) {
  std::vector<MsgRecord> msgs = {Message("one", "1"), Message("two", "2"), Message("three", "3")};
  auto ids = SaveAll(msgs);
  int raised = 0;
  SetMailboxChangedHandler([&] { ++raised; });
  EXPECT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(Dat(), Record(ids[1], msgs[1]) + Record(ids[2], msgs[2]));
  EXPECT_EQ(GetTocLength(1), 2);
  EXPECT_EQ(ReadToc("Msg0", "Subject", 1), "two");
  EXPECT_EQ(ReadToc("Msg1", "Subject", 1), "three");
  EXPECT_EQ(ReadToc("Msg2", "Subject", 1), "");
  EXPECT_EQ(Idx().find("\r\n\r\n"), std::string::npos);
  MsgRecord got;
  ASSERT_TRUE(GetMsg(1, 1, got));
  EXPECT_EQ(got.Body, "3");
}

TEST_F(MailboxStoreTest, DeleteWithoutSelectionChangesNothing) {
  SaveAll({Message("one", "1")});
  std::string dat = Dat(), idx = Idx();
  int raised = 0;
  SetMailboxChangedHandler([&] { ++raised; });
  EXPECT_EQ(DeleteMsg(1, -1), DeleteOutcome::GaveUp);
  EXPECT_EQ(DeleteMsg(-1, 0), DeleteOutcome::GaveUp);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(Dat(), dat);
  EXPECT_EQ(Idx(), idx);
}

// The index text without section [Msg<m>] (its keys included).
std::string WithoutSection(std::string idx, int64_t m) {
  const size_t at = idx.find("[Msg" + std::to_string(m) + "]");
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) idx.erase(at, idx.find("\r\n[", at) + 2 - at);
  return idx;
}

// Message m gone from both files behind the store, its number left empty below Length (with
// its record kept, the store would list that record there again).
void LoseMessage(int64_t m) {
  const std::string marker = "\x05" + ReadToc("Msg" + std::to_string(m), "MsgID", 1) + "\x06";
  const size_t len = std::stoul(ReadToc("Msg" + std::to_string(m), "MsgLen", 1));
  std::string dat;
  ASSERT_TRUE(ReadWholeFile(MessageFilePath(1), dat));
  const size_t at = dat.find(marker);
  ASSERT_NE(at, std::string::npos);
  dat.erase(at, marker.size() + len);
  std::string idx;
  ASSERT_TRUE(ReadWholeFile(IndexFilePath(1), idx));
  ASSERT_TRUE(WriteFileAtomic(MessageFilePath(1), dat));
  ASSERT_TRUE(WriteFileAtomic(IndexFilePath(1), WithoutSection(idx, m)));
  ForgetMessageFile(1);
  IndexFileReplaced(IndexFilePath(1));
}

TEST_F(MailboxStoreTest, DeleteOfAMissingSectionStillLowersLength) {
  // The list's empty row between "one" and "three" goes, and "three" moves up into it.
  SaveAll({Message("one", "1"), Message("two", "2"), Message("three", "3")});
  LoseMessage(1);
  std::string dat = Dat();
  EXPECT_EQ(DeleteMsg(1, 1), DeleteOutcome::Removed);
  EXPECT_EQ(GetTocLength(1), 2);
  EXPECT_EQ(ReadToc("Msg1", "Subject", 1), "three");
  EXPECT_EQ(Dat(), dat);
}

TEST_F(MailboxStoreTest, ADeleteNeverCountsBelowTheMessagesLeft) {
  // A number past the last section removes no message, so Length stays past every
  // section below the count; else the next store would be written over the last message.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<int64_t> deleted;
    std::vector<std::string> listedAfterASave;
  };
  auto four = [] { SaveAll({Message("one", "1"), Message("two", "2"), Message("three", "3"),
                            Message("four", "4")}); };
  auto gap = [four] {
    four();
    LoseMessage(1);
  };
  const Case cases[] = {
      {"past the last of three", [] { SaveAll({Message("one", "1"), Message("two", "2"),
                                                Message("three", "3")}); },
       {7}, {"one", "two", "three", "new"}},
      {"with the first", [] { SaveAll({Message("one", "1"), Message("two", "2"),
                                       Message("three", "3")}); },
       {0, 7}, {"two", "three", "new"}},
      {"past the last, a section missing", gap, {7}, {"one", "", "three", "four", "new"}},
      {"the missing one and one past the last", gap, {1, 7}, {"one", "three", "four", "new"}},
      // [Msg3] lies past the count: a store cut short, which the next store writes over.
      {"past the last, Length behind",
       [four] {
         four();
         SetTocLength(1, 3);
       },
       {7}, {"one", "two", "three", "new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveFile(MessageFilePath(1));
    RemoveFile(IndexFilePath(1));
    c.prepare();
    ASSERT_EQ(DeleteMsgs(1, c.deleted).outcome, DeleteOutcome::Removed);
    ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message("new", "5")));
    std::vector<std::string> listed;
    for (const auto& row : ReadTocList(1, {"Subject"})) listed.push_back(row[0]);
    EXPECT_EQ(listed, c.listedAfterASave);
    for (int64_t m = 0; m < GetTocLength(1); ++m) {
      MsgRecord got;
      EXPECT_EQ(GetMsg(1, m, got), !listed[static_cast<size_t>(m)].empty()) << m;
    }
  }
}

TEST_F(MailboxStoreTest, DeleteTakesOnlyTheSectionReadTocReaches) {
  // A hand-made [Msg01] is not message 1: ReadToc("Msg1") never reads it, so the delete
  // neither cuts nor renumbers it.
  SaveAll({Message("one", "1"), Message("two", "2"), Message("three", "3")});
  std::string idx = Idx();
  idx.insert(idx.find("[Msg1]"), "[Msg01]\r\nSubject=stray\r\n");
  ASSERT_TRUE(WriteFileAtomic(IndexFilePath(1), idx));
  IndexFileReplaced(IndexFilePath(1));
  ASSERT_EQ(DeleteMsg(1, 1), DeleteOutcome::Removed);
  EXPECT_EQ(ReadToc("Msg0", "Subject", 1), "one");
  EXPECT_EQ(ReadToc("Msg1", "Subject", 1), "three");
  EXPECT_EQ(ReadToc("Msg01", "Subject", 1), "stray");
  EXPECT_EQ(Idx().find("two"), std::string::npos);
}

TEST_F(MailboxStoreTest, SubjectsThatLookLikeSectionLinesNeverMoveACut) {
  // Cut and renumbering by text search would end message 0's entry at its own subject
  // and rename the subjects of the others.
  std::vector<MsgRecord> msgs = {Message("[Msg1]", "a"), Message("x", "b", "", "[Msg2]"),
                                 Message("[Msg2]\r\n[Msg0]", "c"), Message("\r\n[Msg3]", "d")};
  SaveAll(msgs);
  ASSERT_EQ(DeleteMsg(1, 1), DeleteOutcome::Removed);
  EXPECT_EQ(GetTocLength(1), 3);
  EXPECT_EQ(ReadToc("Msg0", "Subject", 1), "[Msg1]");
  EXPECT_EQ(ReadToc("Msg1", "Subject", 1), "[Msg2]  [Msg0]");
  EXPECT_EQ(ReadToc("Msg2", "Subject", 1), "[Msg3]");
  for (int m = 0; m < 3; ++m) {
    MsgRecord got;
    ASSERT_TRUE(GetMsg(1, m, got)) << m;
    EXPECT_EQ(got.Body, std::string(1, "acd"[m]));
  }
}

TEST_F(MailboxStoreTest, DeleteStopsWhenTheBytesAreNotTheRecord) {
  // A record whose end lies inside the next record or past the file's end was cut short:
  // it goes up to the next record. One that ends anywhere else cannot be told apart from
  // the bytes after it, and stays.
  struct Case {
    const char* what;
    std::function<void()> damage;
    bool removed;
  } cases[] = {
      {"MsgLen one short", [] { WriteToc("Msg0", "MsgLen", std::to_string(std::stoi(ReadToc("Msg0", "MsgLen", 1)) - 1), 1); }, false},
      {"MsgLen one long", [] { WriteToc("Msg0", "MsgLen", std::to_string(std::stoi(ReadToc("Msg0", "MsgLen", 1)) + 1), 1); }, true},
      {"MsgLen past the end", [] { WriteToc("Msg0", "MsgLen", "999999", 1); }, true},
      {"MsgLen missing", [] { WriteToc("Msg0", "MsgLen", "", 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveFile(MessageFilePath(1));
    RemoveFile(IndexFilePath(1));
    SaveAll({Message("one", "1"), Message("two", "2")});
    const std::string second = Dat().substr(Dat().find('\x05', 1));
    c.damage();
    std::string dat = Dat(), idx = Idx();
    int raised = 0;
    SetMailboxChangedHandler([&] { ++raised; });
    EXPECT_EQ(DeleteMsg(1, 0), c.removed ? DeleteOutcome::Removed : DeleteOutcome::Failed);
    if (c.removed) {
      EXPECT_EQ(Dat(), second);
      EXPECT_EQ(GetTocLength(1), 1);
      MsgRecord got;
      ASSERT_TRUE(GetMsg(1, 0, got));
      EXPECT_EQ(got.Body, "2");
    } else {
      EXPECT_EQ(Dat(), dat);
      EXPECT_EQ(Idx(), idx);
    }
    EXPECT_EQ(raised, c.removed ? 1 : 0);
  }
}

// The mailbox of these tests: twelve messages, CR LF pairs after the sixth (a lock set and
// removed), bodies that hold separator-like bytes, a hand-made [Msg01] that is no message,
// and, with `quote`, message 8 quoting the marker of message 2.
std::vector<MsgRecord> OddMailbox(bool quote) {
  std::vector<MsgRecord> msgs;
  for (int k = 0; k < 12; ++k)
    msgs.push_back(Message(k == 4 ? "[Msg5]" : "s" + std::to_string(k),
                           "body " + std::to_string(k) + "\r\n[Msg" + std::to_string(k + 1) +
                               "]\r\n" + std::string(static_cast<size_t>(k * 37), 'x')));
  SaveAll({msgs.begin(), msgs.begin() + 6});
  EXPECT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  EXPECT_TRUE(ChangeMailboxLock(1, "pw", "", ""));
  for (int k = 6; k < 12; ++k) {
    if (k == 8 && quote)
      msgs[8].Body += "\x05" + ReadToc("Msg2", "MsgID", 1) + "\x06";
    EXPECT_TRUE(SaveMsg(1, k, msgs[static_cast<size_t>(k)]));
  }
  std::string idx;
  EXPECT_TRUE(ReadWholeFile(IndexFilePath(1), idx));
  idx.insert(idx.find("[Msg3]"), "[Msg01]\r\nSubject=stray\r\n");
  EXPECT_TRUE(WriteFileAtomic(IndexFilePath(1), idx));
  IndexFileReplaced(IndexFilePath(1));
  return msgs;
}

TEST_F(MailboxStoreTest, DeletingManyAtOnceLeavesWhatDeletingThemOneByOneLeaves) {
  std::mt19937 rng(7);
  std::vector<std::vector<int64_t>> sets = {{0}, {11}, {1, 3}, {2, 5, 6, 7, 10},
                                            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
  for (int r = 0; r < 6; ++r) {
    std::vector<int64_t> s;
    for (int64_t m = 0; m < 12; ++m)
      if (rng() % 3 == 0) s.push_back(m);
    if (!s.empty()) sets.push_back(s);
  }
  const std::string base = DataFolder;
  for (bool quote : {false, true}) {
    DataFolder = base + (quote ? "q" : "p") + "/";
    MakeDirectories(DataFolder);
    const std::vector<MsgRecord> msgs = OddMailbox(quote);
    const std::string dat = Dat(), idx = Idx();
    std::vector<std::pair<size_t, size_t>> records;  // where each record stands, its length
    for (int k = 0; k < 12; ++k) {
      const std::string key = "Msg" + std::to_string(k);
      records.emplace_back(dat.find("\x05" + ReadToc(key, "MsgID", 1) + "\x06"),
                           18 + std::stoul(ReadToc(key, "MsgLen", 1)));
    }
    for (const std::vector<int64_t>& set : sets) {
      SCOPED_TRACE(testing::Message() << "quote " << quote << ", " << set.size() << " from "
                                      << set.front());
      auto reset = [&] {
        ASSERT_TRUE(WriteFileAtomic(MessageFilePath(1), dat));
        ASSERT_TRUE(WriteFileAtomic(IndexFilePath(1), idx));
        ForgetMessageFile(1);
        IndexFileReplaced(IndexFilePath(1));
      };
      reset();
      for (size_t k = 0; k < set.size(); ++k)
        ASSERT_EQ(DeleteMsg(1, set[k] - static_cast<int64_t>(k)), DeleteOutcome::Removed);
      const std::string oneByOne = Dat(), oneByOneIdx = Idx();

      // The same, as a big file loses them: in place, or rewritten without any blanks.
      for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "rewritten");
        struct BlankFrom {  // put back even when an assertion ends the test
          explicit BlankFrom(int64_t bytes) { SetBlankInPlaceFrom(bytes); }
          ~BlankFrom() { SetBlankInPlaceFrom(int64_t{8} << 20); }
        } blankFrom(inPlace ? 0 : int64_t{8} << 20);
        reset();
        MsgRecord warm;
        ASSERT_TRUE(ReadStoredMsg(1, 0, warm) == ReadOutcome::Read);  // the store knows the file
        std::vector<int64_t> shuffled = set;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        shuffled.push_back(set.front());  // a repeat counts once
        int raised = 0;
        SetMailboxChangedHandler([&] { ++raised; });
        DeleteResult res = DeleteMsgs(1, shuffled);
        SetMailboxChangedHandler(nullptr);
        ASSERT_EQ(res.outcome, DeleteOutcome::Removed);
        EXPECT_EQ(res.removed, static_cast<int64_t>(set.size()));
        EXPECT_EQ(raised, 1);
        if (!inPlace) {
          EXPECT_TRUE(Dat() == oneByOne);
        } else if (Dat().size() == dat.size()) {
          // Blanked: the records' bytes became CR LF pairs, every other byte stayed.
          std::string blanked = dat;
          for (int64_t k : set)
            for (size_t i = 0; i < records[static_cast<size_t>(k)].second; ++i)
              blanked[records[static_cast<size_t>(k)].first + i] = i % 2 ? '\n' : '\r';
          EXPECT_TRUE(Dat() == blanked);
        } else {
          // Rewritten: the records that stay, and no line break between them.
          std::string compact;
          for (int64_t k = 0; k < 12; ++k)
            if (std::find(set.begin(), set.end(), k) == set.end())
              compact += dat.substr(records[static_cast<size_t>(k)].first,
                                    records[static_cast<size_t>(k)].second);
          EXPECT_TRUE(Dat() == compact);
        }
        EXPECT_EQ(Idx(), oneByOneIdx);
        EXPECT_EQ(ReadToc("Msg01", "Subject", 1), "stray");

        // What the store remembers of the file still finds every message, and a new one.
        int64_t m = 0;
        for (int64_t k = 0; k < 12; ++k) {
          if (std::find(set.begin(), set.end(), k) != set.end()) continue;
          MsgRecord got;
          ASSERT_EQ(ReadStoredMsg(1, m++, got), ReadOutcome::Read) << k;
          EXPECT_EQ(got.Body, msgs[static_cast<size_t>(k)].Body) << k;
        }
        ASSERT_TRUE(SaveMsg(1, m, Message("after", "the new one")));
        MsgRecord got;
        ASSERT_EQ(ReadStoredMsg(1, m, got), ReadOutcome::Read);
        EXPECT_EQ(got.Body, "the new one");
      }
    }
  }
}

TEST_F(MailboxStoreTest, ABatchWithOneRecordThatIsNotItsEntryRemovesTheOthers) {
  SaveAll({Message("a", "1"), Message("b", "2"), Message("c", "3"), Message("d", "4")});
  WriteToc("Msg2", "MsgLen", std::to_string(std::stoi(ReadToc("Msg2", "MsgLen", 1)) - 1), 1);
  const std::string dat = Dat(), idx = Idx();
  int raised = 0;
  SetMailboxChangedHandler([&] { ++raised; });
  // Alone, it changes nothing, and the caller tells.
  const int64_t alone[] = {2};
  DeleteResult r = DeleteMsgs(1, alone);
  EXPECT_EQ(r.outcome, DeleteOutcome::Failed);
  EXPECT_EQ(r.failedAt, 2);
  EXPECT_EQ(r.removed, 0);
  EXPECT_EQ(Dat(), dat);
  EXPECT_EQ(Idx(), idx);
  EXPECT_EQ(raised, 0);
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());

  // With others, they go and it stays, told once.
  const int64_t set[] = {0, 2, 3};
  r = DeleteMsgs(1, set);
  EXPECT_EQ(r.outcome, DeleteOutcome::Removed);
  EXPECT_EQ(r.removed, 2);
  EXPECT_EQ(r.unreadable, std::vector<int64_t>{2});
  EXPECT_EQ(raised, 1);
  ASSERT_EQ(prompter_.MsgBoxTexts().size(), 1u);
  EXPECT_NE(prompter_.MsgBoxTexts()[0].find("message 2 "), std::string::npos);
  ASSERT_EQ(GetTocLength(1), 2);
  EXPECT_EQ(ReadToc("Msg0", "Subject", 1), "b");
  EXPECT_EQ(ReadToc("Msg1", "Subject", 1), "c");
  MsgRecord got;
  ASSERT_TRUE(GetMsg(1, 0, got));
  EXPECT_EQ(got.Body, "2");

  // No message given, or only "no selection": nothing happens.
  const std::string now = Idx();
  const int64_t none[] = {-1};
  EXPECT_EQ(DeleteMsgs(1, {}).outcome, DeleteOutcome::GaveUp);
  EXPECT_EQ(DeleteMsgs(1, none).outcome, DeleteOutcome::GaveUp);
  EXPECT_EQ(Idx(), now);
  EXPECT_EQ(raised, 1);
}

TEST_F(MailboxStoreTest, FullDiskDuringABatchDeleteLeavesBothFilesAsTheyWere) {
  const int64_t set[] = {1, 3};
  for (bool kernel : {true, false}) {
    SetKernelCopyAllowed(kernel);
    RemoveFile(MessageFilePath(1));
    RemoveFile(IndexFilePath(1));
    SaveAll({Message("a", std::string(500, 'a')), Message("b", std::string(500, 'b')),
             Message("c", std::string(500, 'c')), Message("d", std::string(500, 'd'))});
    const std::string dat = Dat(), idx = Idx();
    auto restore = [&] {
      ASSERT_TRUE(WriteFileAtomic(MessageFilePath(1), dat));
      ASSERT_TRUE(WriteFileAtomic(IndexFilePath(1), idx));
      ForgetMessageFile(1);
      IndexFileReplaced(IndexFilePath(1));
    };
    // The bytes the delete writes: the new index, then the new message file.
    ASSERT_EQ(DeleteMsgs(1, set).outcome, DeleteOutcome::Removed);
    const auto newIdx = static_cast<int64_t>(Idx().size());
    const auto newDat = static_cast<int64_t>(Dat().size());
    restore();
    for (int64_t budget : {int64_t{0}, int64_t{1}, newIdx - 1, newIdx, newIdx + newDat / 2,
                           newIdx + newDat - 1}) {
      SCOPED_TRACE(testing::Message() << "kernel " << kernel << " budget " << budget);
      SetWriteFaultAfter(budget);
      DeleteResult r = DeleteMsgs(1, set);
      SetWriteFaultAfter(-1);
      EXPECT_EQ(r.outcome, DeleteOutcome::Failed);
      EXPECT_EQ(r.failedAt, -1);
      EXPECT_EQ(Dat(), dat);
      EXPECT_EQ(Idx(), idx);
      MsgRecord got;
      ASSERT_EQ(ReadStoredMsg(1, 3, got), ReadOutcome::Read);
      EXPECT_EQ(got.Body, std::string(500, 'd'));
    }
    SetWriteFaultAfter(newIdx + newDat);
    EXPECT_EQ(DeleteMsgs(1, set).outcome, DeleteOutcome::Removed);
    SetWriteFaultAfter(-1);
    EXPECT_EQ(ReadToc("Msg1", "Subject", 1), "c");
  }
  SetKernelCopyAllowed(true);
}

TEST_F(MailboxStoreTest, AMarkerQuotedAfterADeletedRecordKeepsItsIdentifierTaken) {
  // Message 0 draws the identifier that seed 77 gives first; message 1 quotes its marker.
  SequenceRandom first(77);
  SetRandom(&first);
  SaveAll({Message("quoted", "q")});
  SetRandom(random_.get());
  const std::string id = ReadToc("Msg0", "MsgID", 1);
  MsgRecord quoting = Message("quoting", "see \x05" + id + "\x06 here");
  ASSERT_TRUE(SaveMsg(1, 1, quoting));
  ASSERT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);

  SequenceRandom replay(77);
  SetRandom(&replay);
  ASSERT_TRUE(SaveMsg(1, 1, Message("new", "the new one")));
  SetRandom(random_.get());
  EXPECT_NE(ReadToc("Msg1", "MsgID", 1), id);
  ForgetMessageFile(1);  // as the next run finds the file
  MsgRecord got;
  ASSERT_TRUE(GetMsg(1, 1, got));
  EXPECT_EQ(got.Body, "the new one");
  ASSERT_TRUE(GetMsg(1, 0, got));
  EXPECT_EQ(got.Body, quoting.Body);
}

TEST_F(MailboxStoreTest, RecordsAfterALockChangeCanStillBeDeleted) {
  // A lock change leaves CR LF after the last record; the check passes over it.
  auto ids = SaveAll({Message("one", "1"), Message("two", "2")});
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  ASSERT_TRUE(ChangeMailboxLock(1, "pw", "", ""));
  SaveAll({});
  ASSERT_TRUE(SaveMsg(1, 2, Message("three", "3")));
  EXPECT_EQ(DeleteMsg(1, 1), DeleteOutcome::Removed);  // followed by CR LF, then a record
  EXPECT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
  MsgRecord got;
  ASSERT_TRUE(GetMsg(1, 0, got));
  EXPECT_EQ(got.Body, "3");
}

TEST_F(MailboxStoreTest, IdentifiersAreRedrawnWhileTheirMarkerIsInTheFile) {
  // The identifier that seed 77 draws first, quoted inside an earlier message.
  SequenceRandom preview(77);
  SetRandom(&preview);
  std::string first = MsgID();
  SetRandom(random_.get());
  MsgRecord quoting = Message("quote", "see \x05" + first + "\x06 here");
  SaveAll({quoting});

  SequenceRandom replay(77);
  SetRandom(&replay);
  ASSERT_TRUE(SaveMsg(1, 1, Message("second", "the real one")));
  SetRandom(random_.get());
  EXPECT_NE(ReadToc("Msg1", "MsgID", 1), first);
  MsgRecord got;
  ASSERT_TRUE(GetMsg(1, 1, got));
  EXPECT_EQ(got.Body, "the real one");
  ASSERT_TRUE(GetMsg(1, 0, got));
  EXPECT_EQ(got.Body, quoting.Body);
}

TEST_F(MailboxStoreTest, TwoSavesInTheSameClockTickGetDifferentIdentifiers) {
  SetRandom(nullptr);  // the program's own source, on a frozen clock
  SaveAll({Message("a", "1"), Message("b", "2")});
  EXPECT_NE(ReadToc("Msg0", "MsgID", 1), ReadToc("Msg1", "MsgID", 1));
}

TEST_F(MailboxStoreTest, MoreThan32767MessagesAndNonNumericLengths) {
  SetTocLength(1, 40000);
  EXPECT_EQ(GetTocLength(1), 40000);
  ASSERT_TRUE(SaveMsg(1, 40000, Message("late", "body")));
  EXPECT_EQ(GetTocLength(1), 40001);
  MsgRecord got;
  ASSERT_TRUE(GetMsg(1, 40000, got));
  EXPECT_EQ(got.Body, "body");
  EXPECT_EQ(GetTocLength(2), 0);  // no index
  // Without message sections (with them, the count comes from the sections).
  for (const char* v : {"", "abc", "12x", "1.5"}) {
    WriteToc("Main", "Length", v, 2);
    EXPECT_EQ(GetTocLength(2), 0) << v;
  }
}

TEST_F(MailboxStoreTest, FullDiskLeavesBothFilesAsTheyWereAndSaveReturnsFalse) {
  MsgRecord m = Message("new", std::string(300, 'x'));
  const int64_t record = static_cast<int64_t>(Record("0123456789abcdef", m).size());
  int failures = 0;
  for (bool fresh : {true, false}) {
    // A new mailbox's index ([Main] and its count) is written before the record.
    const auto head = fresh ? static_cast<int64_t>(IndexLengthLine(0).size() + 10) : 0;
    std::vector<int64_t> budgets = {0, 1};
    if (fresh) budgets.push_back(head - 1);
    for (int64_t b : {int64_t{0}, int64_t{1}, record - 1, record, record + 20, record + 150,
                      record + 199, record + 200, record + 260})
      budgets.push_back(head + b);
    for (int64_t budget : budgets) {
      SCOPED_TRACE(testing::Message() << "fresh " << fresh << " budget " << budget);
      RemoveFile(MessageFilePath(1));
      RemoveFile(IndexFilePath(1));
      RemoveFile(LogPath);
      if (!fresh) SaveAll({Message("one", "1"), Message("two", "2")});
      std::string dat = Dat(), idx = Idx();
      bool hadFiles = FileExists(MessageFilePath(1));
      prompter_.shown.clear();
      SetWriteFaultAfter(budget);
      bool saved = SaveMsg(1, GetTocLength(1), m);
      SetWriteFaultAfter(-1);
      if (saved) continue;  // the budget was enough for everything
      ++failures;
      EXPECT_EQ(FileExists(MessageFilePath(1)), hadFiles);
      EXPECT_EQ(FileExists(IndexFilePath(1)), hadFiles);
      EXPECT_EQ(Dat(), dat);
      EXPECT_EQ(Idx(), idx);
      ASSERT_EQ(prompter_.shown.size(), 1u);
      EXPECT_NE(prompter_.shown[0].text.find("In Module: mdlMail, In Subroutine: SaveMsg, #61 - Disk full"),
                std::string::npos);
    }
  }
  // Every stage was cut: the record, the new section, the count.
  EXPECT_GE(failures, 14);
  SetWriteFaultAfter(1 << 20);
  EXPECT_TRUE(SaveMsg(1, GetTocLength(1), m));
}

TEST_F(MailboxStoreTest, AFileChangedBehindTheStoreIsReadAfresh) {
  std::vector<MsgRecord> msgs = {Message("one", "1"), Message("two", "2"), Message("three", "3")};
  auto ids = SaveAll(msgs);
  MsgRecord got;
  ASSERT_TRUE(GetMsg(1, 0, got));
  // Another copy of the program rewrote the file with the records in another order.
  ASSERT_TRUE(WriteFileAtomic(MessageFilePath(1), Record(ids[2], msgs[2]) +
                                                      Record(ids[0], msgs[0]) +
                                                      Record(ids[1], msgs[1])));
  for (int m = 0; m < 3; ++m) {
    ASSERT_TRUE(GetMsg(1, m, got));
    EXPECT_EQ(got.Body, msgs[m].Body);
  }
}

TEST_F(MailboxStoreTest, RecordsAreFoundWhereverThePiecesTheFileIsReadInEnd) {
  // The store learns a file in pieces of 1 MB; a record may begin just before a piece ends.
  for (int shift : {-18, -17, -9, -1, 0, 1}) {
    SCOPED_TRACE(shift);
    RemoveFile(MessageFilePath(1));
    RemoveFile(IndexFilePath(1));
    MsgRecord filler = Message("filler", "");
    filler.Body.assign((1 << 20) + shift - 18 - filler.Header.size() - 4, 'f');
    SaveAll({filler, Message("second", "2"), Message("third", "3")});
    ASSERT_EQ(Dat().find("\x05" + ReadToc("Msg1", "MsgID", 1)), static_cast<size_t>((1 << 20) + shift));
    ForgetMessageFile(1);
    MsgRecord got;
    ASSERT_TRUE(GetMsg(1, 1, got));
    EXPECT_EQ(got.Body, "2");
    ASSERT_TRUE(GetMsg(1, 2, got));
    EXPECT_EQ(got.Body, "3");
  }
}

TEST_F(MailboxStoreTest, EncipheredMessageIsReadWithItsKeyAndStaysAsStoredWithout) {
  const std::string entity = "Content-Type: text/plain\r\n\r\nSecret caf\xE9 text\r\n\r\nend";
  MsgRecord m;
  m.Header = "From: ann@example.org\r\nSubject: hush\r\nContent-Type: application/kr-encrypt;";
  m.Body = test::EncodeBase64ForTest(CryptMessage(entity, "k3y", 255, 1));
  SaveAll({m});
  const std::string dat = Dat();
  const std::string prompt =
      "The message you are trying to access is encrypted. Please enter the key to decrypt it.";

  // The main window's bar shows the decoding of the body, and only once a key is given.
  struct Bar final : ProgressView {
    Bar() { SetMainBar(this); }
    ~Bar() override { SetMainBar(nullptr); }
    std::vector<int> seen;  // -1 shown, -2 hidden
    void Show() override { seen.push_back(-1); }
    void Set(int percent) override { seen.push_back(percent); }
    void Hide() override { seen.push_back(-2); }
  } bar;

  prompter_.inputAnswers = {std::string("k3y")};
  MsgRecord got;
  ASSERT_TRUE(GetMsg(1, 0, got));
  EXPECT_EQ(got.Header, "From: ann@example.org\r\nSubject: hush\r\nContent-Type: text/plain");
  EXPECT_EQ(got.Body, "Secret caf\xE9 text\r\n\r\nend");  // byte 233 comes back whole
  EXPECT_EQ(got.Subject, "hush");
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].text, prompt);
  EXPECT_EQ(prompter_.shown[0].title, "Kesrow Mail");
  EXPECT_TRUE(prompter_.shown[0].hidden);
  ASSERT_GE(bar.seen.size(), 3u);
  EXPECT_EQ(bar.seen.front(), -1);
  EXPECT_EQ(bar.seen[bar.seen.size() - 2], 100);
  EXPECT_EQ(bar.seen.back(), -2);
  bar.seen.clear();

  for (std::optional<std::string> answer : {std::optional<std::string>(), std::optional<std::string>("")}) {
    prompter_.inputAnswers = {answer};
    MsgRecord plain;
    ASSERT_TRUE(GetMsg(1, 0, plain));  // asked again at every read
    EXPECT_NE(plain.Header.find("Content-Type: application/kr-encrypt;"), std::string::npos);
    EXPECT_EQ(plain.Body, m.Body);
  }
  EXPECT_EQ(prompter_.shown.size(), 3u);
  EXPECT_TRUE(bar.seen.empty());
  EXPECT_EQ(Dat(), dat);  // the stored message stays enciphered
}

TEST_F(MailboxStoreTest, StoredReadGivesTheRecordForCopyingWithoutKeyOrFlagChange) {
  MsgRecord m;
  // A folded line and a TAB, as an earlier writer may have left them, and an enciphered body.
  m.Header = "From: ann@example.org\r\nSubject: long\r\n\tline\r\nContent-Type: application/kr-encrypt;";
  m.Body = "QUJD";
  SaveAll({m});
  MsgRecord got;
  ASSERT_EQ(ReadStoredMsg(1, 0, got), ReadOutcome::Read);
  EXPECT_EQ(got.Header, m.Header);
  EXPECT_EQ(got.Body, m.Body);
  EXPECT_EQ(got.Subject, "long line");
  EXPECT_EQ(got.From, "ann@example.org");
  EXPECT_TRUE(prompter_.shown.empty());  // no key asked
  EXPECT_EQ(ReadToc("Msg0", "Flag", 1), "U");

  // Stored again elsewhere, the record's bytes are the same.
  ASSERT_TRUE(SaveMsg(2, 0, got));
  const std::string a = Dat(1), b = Dat(2);
  EXPECT_EQ(a.substr(kMsgIdLength + 2), b.substr(kMsgIdLength + 2));

  // A locked mailbox whose password is not given reads nothing.
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  MailboxPassword.clear();
  MsgRecord none;
  EXPECT_EQ(ReadStoredMsg(1, 0, none), ReadOutcome::GaveUp);
  EXPECT_EQ(none, MsgRecord{});
  lock_.answers = {std::string("pw")};
  EXPECT_EQ(ReadStoredMsg(1, 0, none), ReadOutcome::Read);
  EXPECT_EQ(none.Body, "QUJD");
}

TEST_F(MailboxStoreTest, AHeldSignalIsRaisedOnceAtTheEndOrNotAtAllWhenDiscarded) {
  int raised = 0;
  SetMailboxChangedHandler([&] { ++raised; });
  SaveAll({Message("a", "1"), Message("b", "2"), Message("c", "3")});
  {
    MailboxChangedHold hold;
    EXPECT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
    EXPECT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
    EXPECT_EQ(raised, 0);
  }
  EXPECT_EQ(raised, 1);
  {
    MailboxChangedHold hold;
    RaiseMailboxChanged();
    hold.Discard();
  }
  {
    MailboxChangedHold nothing;  // nothing raised: nothing to pass on
  }
  EXPECT_EQ(raised, 1);
  RaiseMailboxChanged();
  EXPECT_EQ(raised, 2);
}

}  // namespace
}  // namespace kesrow
