// Storing a message over an index entry: Length stays, the entry names the new record, and
// a power loss at any point leaves either the old entry or the new one, never a phantom.
#include <gtest/gtest.h>

#include <functional>

#include "mail/message_record.h"
#include "platform/core/profile.h"
#include "tests/store/mailbox_fixture.h"

namespace kesrow {
namespace {

class SaveOverTest : public test::MailboxTest {
 protected:
  void TearDown() override {
    StopPowerLossModel();
    SetSyncsStubbed(false);
    MailboxTest::TearDown();
  }
  static MsgRecord Msg(const std::string& subject, const std::string& body, const std::string& uidl = "") {
    MsgRecord m;
    m.Subject = subject;
    m.Header = "Subject: " + subject;
    m.Body = body;
    m.UIDL = uidl;
    return m;
  }
  void ThreeMessages() {
    DataFolder = test::MakeTempDir("over") + "/";
    ASSERT_TRUE(SaveMsg(1, 0, Msg("first", "one")));
    ASSERT_TRUE(SaveMsg(1, 1, Msg("waiting", "HM", "/cgi-bin/getmsg?disk=1")));
    ASSERT_TRUE(SaveMsg(1, 2, Msg("third", "three")));
  }
  // Runs `store` on what `setUp` made, cut by a power loss at every point that keeps
  // nothing, everything or some of what was not flushed: the bodies are then `before` or
  // `after`, and `after` whenever `store` said it stored.
  void AtEveryPowerLoss(const std::function<void()>& setUp, const std::function<bool()>& store,
                        const std::vector<std::string>& before, const std::vector<std::string>& after) {
    SetSyncsStubbed(true);
    setUp();
    StartPowerLossModel(-1);
    ASSERT_TRUE(store());
    const int64_t events = PowerLossEvents();
    StopPowerLossModel();
    ASSERT_GT(events, 2);
    for (int64_t cut = 0; cut <= events; ++cut) {
      for (PowerLossKeeps keep : {PowerLossKeeps::Nothing, PowerLossKeeps::Everything, PowerLossKeeps::Random}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << ", keeping " << static_cast<int>(keep));
        setUp();
        StartPowerLossModel(cut);
        bool ok = store();
        ApplyPowerLoss(keep, static_cast<uint32_t>(cut));
        ForgetAllProfiles();
        ForgetMessageFile(1);
        prompter_.shown.clear();
        std::vector<std::string> bodies = Bodies();
        if (ok) {
          EXPECT_EQ(bodies, after);
        }
        EXPECT_TRUE(bodies == before || bodies == after) << bodies.size();
      }
    }
  }
  static std::vector<std::string> Bodies() {
    std::vector<std::string> out;
    for (int64_t m = 0; m < GetTocLength(1); ++m) {
      MsgRecord r;
      out.push_back(ReadMsg(1, m, r, false) == ReadOutcome::Read ? r.Body : "<unreadable>");
    }
    return out;
  }
};

TEST_F(SaveOverTest, ReplacesTheEntryAndKeepsTheCount) {
  ThreeMessages();
  ASSERT_TRUE(SaveMsgOver(1, 1, Msg("full", "the whole message")));
  EXPECT_EQ(GetTocLength(1), 3);
  EXPECT_EQ(Bodies(), (std::vector<std::string>{"one", "the whole message", "three"}));
  EXPECT_EQ(ReadToc("Msg1", "Subject", 1), "full");
  EXPECT_EQ(ReadToc("Msg1", "UIDL", 1), "");
  EXPECT_EQ(ReadToc("Msg1", "Flag", 1), "U");
}

TEST_F(SaveOverTest, APowerLossLeavesTheOldEntryOrTheNewOne) {
  AtEveryPowerLoss([this] { ThreeMessages(); }, [] { return SaveMsgOver(1, 1, Msg("full", "the whole message")); },
                   {"one", "HM", "three"}, {"one", "the whole message", "three"});
}

TEST_F(SaveOverTest, AFailedIndexWriteLeavesBothFiles) {
  ThreeMessages();
  const std::string dat = Dat(), idx = Idx();
  // The record goes out whole (Chr(5), MsgID, Chr(6), header, CR LF CR LF, body); the
  // index rewrite after it fails.
  SetWriteFaultAfter(18 + 13 + 4 + 17);
  EXPECT_FALSE(SaveMsgOver(1, 1, Msg("full", "the whole message")));
  SetWriteFaultAfter(-1);
  EXPECT_EQ(Dat(), dat);
  EXPECT_EQ(Idx(), idx);
}

// Several entries at once: all replaced in one go, or none, at every point a power loss can
// come and when the index cannot be written.
TEST_F(SaveOverTest, SeveralEntriesAreReplacedTogetherOrNotAtAll) {
  auto five = [] {
    DataFolder = test::MakeTempDir("over") + "/";
    for (int m = 0; m < 5; ++m) ASSERT_TRUE(SaveMsg(1, m, Msg("s" + std::to_string(m), m % 2 ? "HM" : "kept")));
  };
  const MsgRecord a = Msg("a", "first page"), b = Msg("b", "second page");
  const std::vector<std::pair<int64_t, const MsgRecord*>> both = {{3, &b}, {1, &a}};
  const std::vector<std::string> before = {"kept", "HM", "kept", "HM", "kept"},
                                 after = {"kept", "first page", "kept", "second page", "kept"};
  five();
  ASSERT_TRUE(SaveMsgsOver(1, both));
  EXPECT_EQ(GetTocLength(1), 5);
  EXPECT_EQ(Bodies(), after);
  EXPECT_EQ(ReadToc("Msg3", "Subject", 1), "b");

  five();
  const std::string dat = Dat(), idx = Idx();
  SetWriteFaultAfter(2 * (18 + 10 + 4) + 10 + 11);  // both records go out, the index fails
  EXPECT_FALSE(SaveMsgsOver(1, both));
  SetWriteFaultAfter(-1);
  EXPECT_EQ(Dat(), dat);
  EXPECT_EQ(Idx(), idx);
  prompter_.shown.clear();

  AtEveryPowerLoss(five, [&] { return SaveMsgsOver(1, both); }, before, after);
}

}  // namespace
}  // namespace kesrow
