// The group commit of a mail check: held-back saves reach the same files as SaveMsg, every
// store call commits them first, a failed commit stores nothing, and a power loss at any
// point of a commit leaves mailboxes that read back whole and in a safe order.
#include "store/mailbox_batch.h"
#include "store/mailbox_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "mail/message_record.h"
#include "platform/core/profile.h"
#include "store/mailbox_lock.h"
#include "store/server_ids.h"
#include "tests/store/mailbox_fixture.h"

namespace kesrow {
namespace {

MsgRecord Message(const std::string& subject, const std::string& uidl = "") {
  MsgRecord m;
  m.Subject = subject;
  m.From = "Ann <ann@example.org>";
  m.Header = "From: " + m.From + "\r\nSubject: " + subject;
  m.Body = "body of " + subject + "\r\n\r\nwith a blank line\r\n";
  m.UIDL = uidl;
  return m;
}

class MailboxBatchTest : public test::MailboxTest {
 protected:
  void TearDown() override {
    StopPowerLossModel();
    SetSyncsStubbed(false);
    DiscardDeferredSaves();
    SetDeferredCommitLast(-1);
    MailboxTest::TearDown();
  }
  void FreshFolder() {
    DataFolder = test::MakeTempDir("batch") + "/";
    LogPath = DataFolder + "kesrow.log";
    random_ = std::make_unique<SequenceRandom>(42);
    SetRandom(random_.get());
  }
  // The subjects of mailbox n in index order, each read back from its record.
  static std::vector<std::string> Subjects(int64_t n) {
    std::vector<std::string> out;
    for (int64_t m = 0; m < GetTocLength(n); ++m) {
      MsgRecord r;
      if (ReadMsg(n, m, r, /*markRead=*/false) != ReadOutcome::Read) {
        out.push_back("<unreadable " + std::to_string(m) + ">");
        continue;
      }
      EXPECT_EQ(r.Body, Message(r.Subject).Body) << "record of " << r.Subject;
      out.push_back(r.Subject);
    }
    return out;
  }
};

TEST_F(MailboxBatchTest, HeldBackSavesCommitAsSaveMsgStores) {
  const std::vector<std::string> keys = {"Subject", "Flag", "UIDL", "MsgLen", "From", "Date"};
  FreshFolder();
  for (const char* s : {"a", "b", "c"}) ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message(s, s)));
  const auto listed = ReadTocList(1, keys);
  const size_t datSize = Dat().size();

  FreshFolder();
  for (const char* s : {"a", "b", "c"}) EXPECT_GT(SaveMsgDeferred(1, Message(s, s)), 0);
  EXPECT_EQ(DeferredSaveCount(), 3u);
  // Nothing listed yet: the index was made, with Length 0, before the first record.
  EXPECT_EQ(Idx(), "[Main]\r\n" + IndexLengthLine(0) + "\r\n");
  EXPECT_EQ(GetTocLength(1), 3);               // a read commits
  EXPECT_EQ(DeferredSaveCount(), 0u);
  EXPECT_EQ(ReadTocList(1, keys), listed);
  EXPECT_EQ(Subjects(1), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Dat().size(), datSize);
  CommitReport r = TakeCommitReport();
  ASSERT_EQ(r.stored.size(), 1u);
  EXPECT_EQ(r.stored[0].mailbox, 1);
  EXPECT_EQ(r.stored[0].first, 0);
  EXPECT_EQ(r.stored[0].count, 3);
  EXPECT_EQ(r.storedTickets.size(), 3u);
  EXPECT_TRUE(r.failed.empty());
}

// A command between two socket events sees every message stored so far, numbered from
// the Length the mailbox has when it commits.
TEST_F(MailboxBatchTest, EveryStoreCallCommitsFirst) {
  struct Case {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> mailbox1;
  };
  const std::vector<std::string> all{"a", "b", "d1", "d2"};
  const std::vector<Case> cases = {
      {"GetTocLength of another mailbox", [] { GetTocLength(2); }, all},
      {"ReadToc", [] { ReadToc("Msg0", "Subject", 1); }, all},
      {"WriteToc", [] { WriteToc("Msg0", "Flag", "R", 1); }, all},
      {"ReadTocList", [] { ReadTocList(1, {"Subject"}); }, all},
      {"GetMsg", [] { MsgRecord r; GetMsg(1, 0, r); }, all},
      {"SaveMsg", [] { SaveMsg(1, GetTocLength(1), Message("x")); }, {"a", "b", "d1", "d2", "x"}},
      {"DeleteMsg", [] { DeleteMsg(1, 0); }, {"b", "d1", "d2"}},
      {"the lock", [] { MailboxIsLocked(1); }, all},
      {"a lock change", [] { ChangeMailboxLock(1, "", "pw", "pw"); }, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshFolder();
    MailboxPassword = "pw";
    ASSERT_TRUE(SaveMsg(1, 0, Message("a")));
    ASSERT_TRUE(SaveMsg(1, 1, Message("b")));
    SaveMsgDeferred(1, Message("d1"));
    SaveMsgDeferred(2, Message("copy"));
    SaveMsgDeferred(1, Message("d2"));
    c.call();
    EXPECT_EQ(DeferredSaveCount(), 0u);
    EXPECT_EQ(Subjects(1), c.mailbox1);
    EXPECT_EQ(Subjects(2), std::vector<std::string>(1, "copy"));
    TakeCommitReport();
  }
}

TEST_F(MailboxBatchTest, AFailedCommitListsNothingAndTheNextOneNumbersOn) {
  FreshFolder();
  ASSERT_TRUE(SaveMsg(1, 0, Message("a")));
  const std::string idx = Idx();
  int64_t t1 = SaveMsgDeferred(1, Message("lost1"));
  int64_t t2 = SaveMsgDeferred(1, Message("lost2"));
  SetWriteFaultAfter(0);  // the disk is full when the index is written
  EXPECT_FALSE(CommitDeferredSaves());
  SetWriteFaultAfter(-1);
  EXPECT_EQ(Idx(), idx);
  CommitReport r = TakeCommitReport();
  EXPECT_EQ(r.failed, (std::vector<int64_t>{t1, t2}));
  EXPECT_TRUE(r.stored.empty());
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_NE(prompter_.shown[0].text.find("In Subroutine: SaveMsg, #61 - Disk full"), std::string::npos);

  SaveMsgDeferred(1, Message("b"));
  EXPECT_TRUE(CommitDeferredSaves());
  EXPECT_EQ(Subjects(1), (std::vector<std::string>{"a", "b"}));
}

// A power loss at every change and sync of a commit that stores into three mailboxes and
// records a dropped UIDL: after the restart the commit is there whole or not at all, what
// the disk keeps reads back whole, nothing stored before is lost and no section appears
// twice.
TEST_F(MailboxBatchTest, PowerLossAtAnyPointOfACommit) {
  auto setUp = [&] {
    FreshFolder();
    ASSERT_TRUE(SaveMsg(1, 0, Message("old0")));
    ASSERT_TRUE(SaveMsg(1, 1, Message("old1")));
    ASSERT_TRUE(SaveMsg(2, 0, Message("old2")));
  };
  auto run = [&] {
    SetDeferredCommitLast(1);
    SaveMsgDeferred(1, Message("m1", "u1"));
    SaveMsgDeferred(2, Message("m2 copy", "u2"));
    SaveMsgDeferred(1, Message("m2", "u2"));
    SaveMsgDeferred(2, Message("m3 copy", "u3"));
    DeferDroppedUidl(1, "- 0 u3\r\n");
    SaveMsgDeferred(3, Message("m4 copy", "u4"));
    SaveMsgDeferred(1, Message("m4", "u4"));
    return CommitDeferredSaves();
  };
  SetSyncsStubbed(true);  // the model keeps what is synced; the disk need not wait
  setUp();
  StartPowerLossModel(-1);
  ASSERT_TRUE(run());
  const int64_t events = PowerLossEvents();
  StopPowerLossModel();
  ASSERT_GT(events, 10);

  int kept = 0, lostAll = 0;
  for (int64_t cut = 0; cut <= events; ++cut) {
    for (PowerLossKeeps keep : {PowerLossKeeps::Nothing, PowerLossKeeps::Everything, PowerLossKeeps::Random}) {
      SCOPED_TRACE(testing::Message() << "cut at event " << cut << ", keeping " << static_cast<int>(keep));
      setUp();
      StartPowerLossModel(cut);
      bool committed = run();
      ApplyPowerLoss(keep, static_cast<uint32_t>(cut));
      // As after a restart: nothing of the store's memory is left.
      DiscardDeferredSaves();
      ForgetAllProfiles();
      for (int64_t n : {1, 2, 3}) ForgetMessageFile(n);
      prompter_.shown.clear();

      std::vector<std::string> one = Subjects(1), two = Subjects(2), three = Subjects(3);
      for (const std::vector<std::string>* idx : {&one, &two, &three})
        EXPECT_EQ(std::set<std::string>(idx->begin(), idx->end()).size(), idx->size());
      ASSERT_GE(one.size(), 2u);
      EXPECT_EQ(one[0], "old0");
      EXPECT_EQ(one[1], "old1");
      ASSERT_GE(two.size(), 1u);
      EXPECT_EQ(two[0], "old2");
      std::string dropped;
      ReadWholeFile(DroppedIdFilePath(1), dropped);
      if (one.size() == 2) {
        EXPECT_EQ(two, std::vector<std::string>(1, "old2"));
        EXPECT_TRUE(three.empty());
        EXPECT_EQ(dropped, "");
      } else {
        EXPECT_EQ(one, (std::vector<std::string>{"old0", "old1", "m1", "m2", "m4"}));
        EXPECT_EQ(two, (std::vector<std::string>{"old2", "m2 copy", "m3 copy"}));
        EXPECT_EQ(three, std::vector<std::string>(1, "m4 copy"));
        EXPECT_EQ(dropped, "- 0 u3\r\n");
      }
      EXPECT_FALSE(FileExists(DataFolder + "krcommit.txt"));
      for (const char* section : {"[Msg0]", "[Msg1]", "[Msg2]", "[Msg3]", "[Msg4]", "[Main]"}) {
        std::string text = Idx(1);
        size_t first = text.find(section);
        EXPECT_TRUE(first == std::string::npos || text.find(section, first + 1) == std::string::npos)
            << section << " twice";
      }
      if (committed) {
        EXPECT_EQ(one.size(), 5u);
      }
      kept += one.size() == 5;
      lostAll += one.size() == 2;
      // A later commit over what the loss left lists its messages after the survivors.
      SaveMsgDeferred(1, Message("next"));
      EXPECT_TRUE(CommitDeferredSaves());
      std::vector<std::string> after = Subjects(1);
      one.push_back("next");
      EXPECT_EQ(after, one);
      TakeCommitReport();
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(lostAll, 0);
}

}  // namespace
}  // namespace kesrow
