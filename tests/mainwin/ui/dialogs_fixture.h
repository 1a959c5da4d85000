// The main window over a data folder with real mailbox files, a frozen clock, a repeatable
// random source and a cheap lock hash; the lock asks with the real "Enter Password" window,
// whose modal shows the tests script.
#pragma once

#include <memory>
#include <string>

#include "mail/message_record.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "store/frmPassword.h"
#include "store/globals.h"
#include "store/mailbox_lock.h"
#include "store/mailbox_search.h"
#include "store/mailbox_store.h"
#include "tests/mainwin/ui/main_window_fixture.h"

namespace kesrow::test {

class DialogsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    LogPath = DataFolder + "kesrow.log";
    NewLine = "\r\n";
    LocalTime t;
    t.year = 2001; t.month = 3; t.day = 3; t.hour = 7; t.minute = 5;
    clock_ = std::make_unique<FixedClock>(t);
    SetClock(clock_.get());
    random_ = std::make_unique<SequenceRandom>(7);
    SetRandom(random_.get());
    SetLockHashIterations(1000);
    MailboxPassword.clear();
    SearchHit = 0;
    InstallPasswordWindow();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    SetLockPrompter(nullptr);
    SetViewHandler(nullptr);
    SetLockHashIterations(kLockHashIterations);
    SetClock(nullptr);
    SetRandom(nullptr);
    MailboxPassword.clear();
    LogPath.clear();
  }
  // Stores a message in mailbox n.
  static void Store(int64_t n, const std::string& subject, const std::string& body) {
    MsgRecord msg;
    msg.Subject = subject;
    msg.From = "ann@example.org";
    msg.Header = "Subject: " + subject + "\r\nFrom: ann@example.org";
    msg.Body = body;
    ASSERT_TRUE(SaveMsg(n, GetTocLength(n), msg));
  }

  std::unique_ptr<FixedClock> clock_;
  std::unique_ptr<SequenceRandom> random_;
};

}  // namespace kesrow::test
