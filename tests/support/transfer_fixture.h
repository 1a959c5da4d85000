// A main window, a socket and a data folder for one transfer test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "mail/message_record.h"
#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/settings.h"
#include "tests/support/dialogue.h"
#include "tests/support/fake_mail_servers.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fake_socket.h"
#include "tests/support/fake_transfer_view.h"
#include "tests/support/temp_hive.h"
#include "tests/support/test_env.h"
#include "transfer/feedback.h"
#include "transfer/mail_transfer.h"

namespace kesrow::test {

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto key = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*key);
    LocalTime t;
    t.year = 2024; t.month = 3; t.day = 5; t.hour = 14; t.minute = 3; t.second = 9;
    clock_ = std::make_unique<FixedClock>(t);
    SetClock(clock_.get());
    SetRandom(&random_);
    DataFolder = MakeTempDir("data") + "/";
    LogPath = DataFolder + "kesrow.log";
    NewLine = "\r\n";
    WriteSetting("E0", "Outbox");
    WriteSetting("E1", "Mine");
    SendQueue.clear();
    IdleMinutes = 0;
    SecondTick = 1;
    NewMailSound = "new.wav";
    SetFeedbackTargets(&view, &progress);
    transfer = std::make_unique<MailTransfer>(view, socket);
    InstallTransfer(transfer.get());
  }
  void TearDown() override {
    InstallTransfer(nullptr);
    transfer.reset();
    SetFeedbackTargets(nullptr, nullptr);
    SetRandom(nullptr);
    SetClock(nullptr);
  }

  // Starts a check of the selected account and runs it to its end.
  void Check() {
    socket.server = &pop;
    transfer->cmdCheckMail_Click();
    socket.Pump();
  }
  // The same against a transcript, which must be played to its last line.
  void Check(Dialogue& dialogue) {
    socket.server = &dialogue;
    transfer->cmdCheckMail_Click();
    socket.Pump();
    ExpectPlayed(dialogue);
  }
  // A check against a transcript it may leave early (a reply out of step), its bytes
  // arriving byte by byte or as the server sends them.
  void Play(Dialogue& dialogue, bool byteByByte) {
    socket.byteByByte = byteByByte;
    socket.server = &dialogue;
    transfer->cmdCheckMail_Click();
    socket.Pump();
    socket.byteByByte = false;
  }
  void ExpectPlayed(const Dialogue& dialogue) {
    EXPECT_TRUE(dialogue.Done()) << "not reached:\n" << dialogue.Rest();
  }
  std::string Log() {
    std::string s;
    ReadWholeFile(LogPath, s);
    return s;
  }
  // Every message of mailbox n as stored.
  std::vector<MsgRecord> Stored(int64_t n) {
    std::vector<MsgRecord> out;
    for (int64_t m = 0; m < GetTocLength(n); ++m) {
      MsgRecord r;
      ReadMsg(n, m, r, false);
      out.push_back(r);
    }
    return out;
  }
  std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += x + "|";
    return s;
  }

  TempHive hive_;  // first: a settings hive of this test's own
  std::unique_ptr<FixedClock> clock_;
  SequenceRandom random_{7};
  FakePrompter prompter;
  FakeSound sound;
  FakeView view;
  FakeBar bar{view};
  FakeProgressWindow progress;
  FakeSocket socket;
  FakePop3 pop;
  FakeSmtp smtp;
  std::unique_ptr<MailTransfer> transfer;
};

}  // namespace kesrow::test
