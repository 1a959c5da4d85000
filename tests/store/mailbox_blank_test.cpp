// Removing messages from a big message file in place: the records become CR LF pairs at
// once, a rewrite drops the blanks (and only them) once they would pass a quarter of the
// file, and a power loss at any point leaves a mailbox that reads back and can still be
// changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "mail/message_record.h"
#include "platform/core/profile.h"
#include "store/mailbox_index.h"
#include "store/mailbox_lock.h"
#include "tests/store/mailbox_fixture.h"

namespace kesrow {
namespace {

constexpr int64_t kDefaultBlankFrom = int64_t{8} << 20;

MsgRecord Msg(int k, size_t size = 300) {
  MsgRecord m;
  m.Subject = "s" + std::to_string(k);
  m.Header = "Subject: " + m.Subject;
  m.Body = "body " + std::to_string(k) + "\r\n";
  while (m.Body.size() < size) m.Body += static_cast<char>('a' + (m.Body.size() + k) % 26);
  return m;
}

class MailboxBlankTest : public test::MailboxTest {
 protected:
  void SetUp() override {
    MailboxTest::SetUp();
    SetBlankInPlaceFrom(0);
  }
  void TearDown() override {
    SetInPlaceWritesFail(false);
    StopPowerLossModel();
    SetSyncsStubbed(false);
    SetBlankInPlaceFrom(kDefaultBlankFrom);
    MailboxTest::TearDown();
  }
  void Save(int from, int to) {
    for (int k = from; k < to; ++k) ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Msg(k)));
  }
  static std::vector<std::string> Subjects() {
    std::vector<std::string> out;
    for (int64_t m = 0; m < GetTocLength(1); ++m) {
      MsgRecord r;
      out.push_back(ReadStoredMsg(1, m, r) == ReadOutcome::Read && r.Body == Msg(std::stoi(
                        ReadToc("Msg" + std::to_string(m), "Subject", 1).substr(1))).Body
                        ? ReadToc("Msg" + std::to_string(m), "Subject", 1)
                        : "<unreadable>");
    }
    return out;
  }
  static std::vector<std::string> Names(std::initializer_list<int> ks) {
    std::vector<std::string> out;
    for (int k : ks) out.push_back("s" + std::to_string(k));
    return out;
  }
};

TEST_F(MailboxBlankTest, RecordsBecomeBlanksUntilAQuarterThenOneRewriteDropsOnlyTheBlanks) {
  // A message stored over an entry leaves its old record unnamed; a lock set and taken off
  // leaves CR LF pairs after the records.
  Save(0, 4);
  const std::string oldOf3 = "\x05" + ReadToc("Msg3", "MsgID", 1) + "\x06";
  ASSERT_TRUE(SaveMsgOver(1, 3, Msg(3)));
  Save(4, 8);
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  ASSERT_TRUE(ChangeMailboxLock(1, "pw", "", ""));
  Save(8, 16);
  const std::string before = Dat();
  const std::string id5 = ReadToc("Msg5", "MsgID", 1);
  const size_t at5 = before.find("\x05" + id5 + "\x06");
  const size_t len5 = 18 + std::stoul(ReadToc("Msg5", "MsgLen", 1));

  ASSERT_EQ(DeleteMsg(1, 5), DeleteOutcome::Removed);
  std::string expect = before;
  for (size_t i = 0; i < len5; ++i) expect[at5 + i] = i % 2 ? '\n' : '\r';
  EXPECT_TRUE(Dat() == expect);
  EXPECT_EQ(Subjects(), Names({0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

  // The store's memory of the file and a fresh look at it agree; a new message is stored
  // after the blanks, and the record before them can still go.
  ForgetMessageFile(1);
  EXPECT_EQ(Subjects(), Names({0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Msg(16)));
  const size_t withNew = Dat().size();
  ASSERT_EQ(DeleteMsg(1, 4), DeleteOutcome::Removed);
  EXPECT_EQ(Dat().size(), withNew);
  EXPECT_EQ(Subjects(), Names({0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

  // Blanks of more than a quarter: one rewrite leaves them and the lock changes' CR LF out,
  // and keeps the unnamed record.
  const int64_t set[] = {0, 1, 6, 7};
  ASSERT_EQ(DeleteMsgs(1, set).outcome, DeleteOutcome::Removed);
  const std::string after = Dat();
  EXPECT_EQ(Subjects(), Names({2, 3, 6, 7, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(after.find("\r\n\x05"), std::string::npos);
  EXPECT_NE(after.find(oldOf3), std::string::npos);
  size_t named = 0;
  for (int64_t m = 0; m < GetTocLength(1); ++m)
    named += 18 + std::stoul(ReadToc("Msg" + std::to_string(m), "MsgLen", 1));
  const size_t unnamed = 18 + std::stoul(ReadToc("Msg1", "MsgLen", 1));  // old 3: same size
  EXPECT_EQ(after.size(), named + unnamed);
  ForgetMessageFile(1);
  EXPECT_EQ(Subjects(), Names({2, 3, 6, 7, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(MailboxBlankTest, ALockedMailboxKeepsItsLockAndAsksOnce) {
  Save(0, 8);
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  const std::string before = Dat();
  MailboxPassword.clear();
  lock_.answers = {"pw"};
  ASSERT_EQ(DeleteMsg(1, 2), DeleteOutcome::Removed);
  EXPECT_EQ(lock_.asked, 1);
  EXPECT_EQ(Dat().size(), before.size());
  EXPECT_EQ(Dat().substr(0, before.find('\x05')), before.substr(0, before.find('\x05')));
  EXPECT_EQ(Subjects(), Names({0, 1, 3, 4, 5, 6, 7}));
}

TEST_F(MailboxBlankTest, BlanksThatCannotBeWrittenGiveWayToARewrite) {
  Save(0, 12);
  MsgRecord secret = Msg(3);
  secret.Body += "SECRET-THREE";
  ASSERT_TRUE(SaveMsgOver(1, 3, secret));
  const int64_t set[] = {3};
  // The old record of 3 stays unnamed, as any rewrite leaves it; the new one must go.
  SetInPlaceWritesFail(true);
  EXPECT_EQ(DeleteMsgs(1, set).outcome, DeleteOutcome::Removed);
  SetInPlaceWritesFail(false);
  EXPECT_EQ(Dat().find("SECRET-THREE"), std::string::npos);
  EXPECT_EQ(Subjects(), Names({0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
  ForgetMessageFile(1);
  EXPECT_EQ(Subjects(), Names({0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Entries that describe no record, or one twice, and records no entry names, count neither
// as records nor as blanks: the file is still compacted when its blanks pass a quarter,
// and only then.
TEST_F(MailboxBlankTest, TheBlankCountTrustsOnlyRecordsFoundInTheFile) {
  auto addSection = [](int64_t m, const std::string& id, const std::string& len) {
    const std::string s = "Msg" + std::to_string(m);
    WriteToc(s, "Subject", "s" + std::to_string(m), 1);
    WriteToc(s, "MsgID", id, 1);
    WriteToc(s, "MsgLen", len, 1);
    SetTocLength(1, m + 1);
  };
  auto deleteFirstUntil = [](int64_t left) {
    while (GetTocLength(1) > left) ASSERT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
  };
  struct Row {
    const char* what;
    std::function<void()> damage, act;
    std::function<std::string()> expect;  // the message file at the end
  };
  std::string last;
  const Row rows[] = {
      {"an entry naming no record, with a huge length",
       [&] { addSection(8, "ABCDEFGHIJKLMNOP", "1000000000"); }, [&] { deleteFirstUntil(1); },
       [] { return std::string(); }},
      {"two entries naming one record",
       [&] { addSection(8, ReadToc("Msg7", "MsgID", 1), ReadToc("Msg7", "MsgLen", 1)); },
       [&] { deleteFirstUntil(2); }, [&] { return last; }},
      {"the last record cut short",
       [&] {
         std::string dat = Dat();
         dat.resize(dat.size() - 5);
         ASSERT_TRUE(WriteFileAtomic(MessageFilePath(1), dat));
         last = dat.substr(dat.rfind('\x05'));
       },
       [&] { deleteFirstUntil(1); }, [&] { return last; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DataFolder = test::MakeTempDir("count") + "/";
    Save(0, 8);
    last = Dat().substr(Dat().rfind('\x05'));
    row.damage();
    ForgetMessageFile(1);
    row.act();
    EXPECT_TRUE(Dat() == row.expect()) << Dat().size();
  }

  // Records no entry names (left by storing over an entry) may pass a quarter; one more
  // delete still goes in place.
  DataFolder = test::MakeTempDir("count") + "/";
  Save(0, 20);
  for (int k = 0; k < 8; ++k) ASSERT_TRUE(SaveMsgOver(1, 19, Msg(19)));
  const size_t size = Dat().size();
  ASSERT_EQ(DeleteMsg(1, 5), DeleteOutcome::Removed);
  EXPECT_EQ(Dat().size(), size);
}

TEST_F(MailboxBlankTest, APowerLossLeavesAMailboxThatReadsBackAndCanStillChange) {
  // Messages of several disk sectors, so that half a blanking can survive.
  auto fill = [&] {
    DataFolder = test::MakeTempDir("blank") + "/";
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(SaveMsg(1, k, Msg(k, 1500)));
  };
  auto subjects = [&] {
    std::vector<std::string> out;
    for (int64_t m = 0; m < GetTocLength(1); ++m) {
      MsgRecord r;
      const std::string s = ReadToc("Msg" + std::to_string(m), "Subject", 1);
      out.push_back(ReadStoredMsg(1, m, r) == ReadOutcome::Read &&
                            r.Body == Msg(std::stoi(s.substr(1)), 1500).Body
                        ? s
                        : "<unreadable>");
    }
    return out;
  };
  SetSyncsStubbed(true);
  fill();
  const int64_t set[] = {2, 3};
  StartPowerLossModel(-1);
  ASSERT_EQ(DeleteMsgs(1, set).outcome, DeleteOutcome::Removed);
  const int64_t events = PowerLossEvents();
  StopPowerLossModel();
  ASSERT_GT(events, 12);  // the blanks go out a sector at a time
  for (int64_t cut = 0; cut <= events; ++cut) {
    for (PowerLossKeeps keep :
         {PowerLossKeeps::Nothing, PowerLossKeeps::Everything, PowerLossKeeps::Random}) {
      SCOPED_TRACE(testing::Message() << "cut at " << cut << ", keeping "
                                      << static_cast<int>(keep));
      fill();
      StartPowerLossModel(cut);
      const bool removed = DeleteMsgs(1, set).outcome == DeleteOutcome::Removed;
      ApplyPowerLoss(keep, static_cast<uint32_t>(cut));
      ForgetAllProfiles();
      ForgetMessageFile(1);
      const std::vector<std::string> got = subjects();
      const auto all = Names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
      const auto rest = Names({0, 1, 4, 5, 6, 7, 8, 9});
      if (removed) {
        EXPECT_EQ(got, rest);
      }
      EXPECT_TRUE(got == all || got == rest);
      // The record before the blanks still ends where its entry says.
      ASSERT_EQ(DeleteMsg(1, 1), DeleteOutcome::Removed);
      EXPECT_EQ(subjects().size(), got.size() - 1);
      EXPECT_EQ(subjects().back(), "s9");
    }
  }
}

}  // namespace
}  // namespace kesrow
