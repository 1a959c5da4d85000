// Storing a message over an index entry: Length stays, the entry names the new record, and
// a power loss at any point leaves either the old entry or the new one, never a phantom.
#include <gtest/gtest.h>

#include "platform/core/profile.h"
#include "store/msg_record.h"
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
  SetSyncsStubbed(true);
  ThreeMessages();
  StartPowerLossModel(-1);
  ASSERT_TRUE(SaveMsgOver(1, 1, Msg("full", "the whole message")));
  const int64_t events = PowerLossEvents();
  StopPowerLossModel();
  ASSERT_GT(events, 2);
  for (int64_t cut = 0; cut <= events; ++cut) {
    for (PowerLossKeeps keep : {PowerLossKeeps::Nothing, PowerLossKeeps::Everything, PowerLossKeeps::Random}) {
      SCOPED_TRACE(testing::Message() << "cut at " << cut << ", keeping " << static_cast<int>(keep));
      ThreeMessages();
      StartPowerLossModel(cut);
      bool ok = SaveMsgOver(1, 1, Msg("full", "the whole message"));
      ApplyPowerLoss(keep, static_cast<uint32_t>(cut));
      ForgetAllProfiles();
      ForgetMessageFile(1);
      prompter_.shown.clear();
      std::vector<std::string> bodies = Bodies();
      if (ok) {
        EXPECT_EQ(bodies[1], "the whole message");
      }
      EXPECT_TRUE(bodies == (std::vector<std::string>{"one", "HM", "three"}) ||
                  bodies == (std::vector<std::string>{"one", "the whole message", "three"}))
          << bodies.size();
    }
  }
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

}  // namespace
}  // namespace kesrow
