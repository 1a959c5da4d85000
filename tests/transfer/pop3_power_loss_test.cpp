// A power loss at any point of a check, and the check after it: every message ends up
// stored exactly once, in its mailbox and in the mailbox of its filter copy, a dropped
// message is not stored, and nothing is removed from the server that is not stored.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/profile.h"
#include "store/ini_access.h"
#include "store/mailbox_batch.h"
#include "tests/support/transfer_fixture.h"

namespace kesrow::test {
namespace {

// The server as the client sees it: after the power loss nothing the client sends arrives.
class LossyLine final : public FakeSocket::Server {
 public:
  explicit LossyLine(FakePop3& pop) : pop_(pop) {}
  void Connected(FakeSocket& s) override {
    if (!PowerLost()) pop_.Connected(s);
  }
  void Received(FakeSocket& s, const std::string& bytes) override {
    if (!PowerLost()) pop_.Received(s, bytes);
  }

 private:
  FakePop3& pop_;
};

class Pop3PowerLossTest : public TransferTest {
 protected:
  void TearDown() override {
    StopPowerLossModel();
    SetSyncsStubbed(false);
    DiscardDeferredSaves();
    TransferTest::TearDown();
  }
  void NewTransfer() {
    InstallTransfer(nullptr);
    transfer.reset();
    view.caption = "&Check Mail";  // a new window
    transfer = std::make_unique<MailTransfer>(view, socket);
    transfer->SetBatchLimits(2, 1'000'000);
    InstallTransfer(transfer.get());
  }
  void SetUpCheck(bool leave) {
    DataFolder = MakeTempDir("loss") + "/";
    LogPath = DataFolder + "kesrow.log";
    const std::string f = DataFolder + "krfilt.ini";
    WriteIni("filt0", "keysubj0", "copy me", f);
    WriteIni("filt0", "copyen", "1", f);
    WriteIni("filt0", "copyto", "2", f);
    WriteIni("filt1", "keysubj0", "drop me", f);
    WriteIni("filt1", "delete", "1", f);
    WriteSetting("Opt", leave ? "00000001" : "00000000");
    WriteSetting("E2", "Copies");
    pop = FakePop3();
    for (const char* s : {"m1", "m2", "m3 copy me", "m4", "m5 drop me", "m6", "m7"}) {
      pop.messages.push_back(std::string("Subject: ") + s + "\r\n\r\nbody of " + s + "\r\n");
      pop.uidls.push_back(std::string("id-") + s);
    }
    NewTransfer();
  }
  // The server after the session: what QUIT removed is gone.
  void ServerAfterSession() {
    std::vector<std::string> messages, uidls;
    for (size_t i = 0; i < pop.messages.size(); ++i) {
      if (pop.deletedAtQuit.count(i + 1)) continue;
      messages.push_back(pop.messages[i]);
      uidls.push_back(pop.uidls[i]);
    }
    pop.messages = messages;
    pop.uidls = uidls;
    pop.deleted.clear();
    pop.deletedAtQuit.clear();
  }
  std::vector<std::string> Subjects(int64_t n) {
    std::vector<std::string> out;
    for (const MsgRecord& r : Stored(n)) {
      EXPECT_EQ(r.Body, "body of " + r.Subject) << "record of " << r.Subject;
      out.push_back(r.Subject);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Pop3PowerLossTest, APowerLossAnywhereLosesNothingAndStoresNothingTwice) {
  const std::vector<std::string> inbox = {"m1", "m2", "m3 copy me", "m4", "m6", "m7"};
  const std::vector<std::string> copies = {"m3 copy me"};
  SetSyncsStubbed(true);  // the model keeps what is synced; the disk need not wait
  for (bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "left on the server" : "deleted from the server");
    SetUpCheck(leave);
    StartPowerLossModel(-1);
    Check();
    const int64_t events = PowerLossEvents();
    StopPowerLossModel();
    ASSERT_EQ(Subjects(1), inbox);
    ASSERT_EQ(Subjects(2), copies);
    ASSERT_GT(events, 20);

    for (int64_t cut = 0; cut <= events; ++cut) {
      for (PowerLossKeeps keep :
           {PowerLossKeeps::Nothing, PowerLossKeeps::Everything, PowerLossKeeps::Random}) {
        SCOPED_TRACE(testing::Message() << "cut at event " << cut << ", keeping "
                                        << static_cast<int>(keep));
        SetUpCheck(leave);
        LossyLine line(pop);
        StartPowerLossModel(cut);
        socket.server = &line;
        transfer->cmdCheckMail_Click();
        socket.Pump();
        // The program ends with the power: what it held in memory is gone.
        DiscardDeferredSaves();
        socket.Close();
        ApplyPowerLoss(keep, static_cast<uint32_t>(cut));
        ForgetAllProfiles();
        for (int64_t n : {1, 2}) ForgetMessageFile(n);
        ServerAfterSession();

        NewTransfer();
        Check();
        EXPECT_EQ(view.Status(), "Task Completed");
        EXPECT_EQ(Subjects(1), inbox);
        EXPECT_EQ(Subjects(2), copies);
        // Left on the server, nothing is deleted; otherwise what is gone is stored (above). A
        // server whose last message is known already keeps its mail (no DELE then).
        if (leave) {
          EXPECT_TRUE(pop.deletedAtQuit.empty());
        }
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace kesrow::test
