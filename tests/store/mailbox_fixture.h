// A mailbox test in its own data folder, on a frozen clock and a repeatable random source,
// with scripted message boxes and a scripted "Enter Password" window.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "store/globals.h"
#include "store/mailbox_lock.h"
#include "store/mailbox_store.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/test_env.h"

namespace kesrow::test {

// Stands in for the password window: it registers itself as the global lock prompter for its whole
// lifetime and unregisters in its destructor, so a fixture member never leaves a dangling prompter
// behind.
class FakeLockPrompter final : public LockPrompter {
 public:
  FakeLockPrompter() { SetLockPrompter(this); }
  ~FakeLockPrompter() override { SetLockPrompter(nullptr); }
  // Answers are taken front first, one per question; an entry of std::nullopt or an empty queue
  // both answer as Cancel.
  std::deque<std::optional<std::string>> answers;  // none left: Cancel
  std::function<void()> whileOpen;                 // runs as if other events ran meanwhile
  int asked = 0;
  // The call is counted and whileOpen runs before an answer is taken, so a hook can change the
  // mailbox between the question and the answer.
  std::optional<std::string> AskPassword() override {
    ++asked;
    if (whileOpen) whileOpen();
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

class MailboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFolder = MakeTempDir("mbx") + "/";
    LogPath = DataFolder + "kesrow.log";
    NewLine = "\r\n";
    LocalTime t;
    t.year = 1999; t.month = 3; t.day = 27; t.hour = 14; t.minute = 5; t.second = 9;
    clock_ = std::make_unique<FixedClock>(t);
    SetClock(clock_.get());
    random_ = std::make_unique<SequenceRandom>(42);
    SetRandom(random_.get());
    SetLockHashIterations(1000);
    MailboxPassword.clear();
    SearchHit = 0;
    SetWriteFaultAfter(-1);
  }
  // Every global that SetUp or a test may set is put back, and clock and random are unset here,
  // before the unique_ptr members that own them are destroyed with the fixture.
  void TearDown() override {
    SetWriteFaultAfter(-1);
    SetClock(nullptr);
    SetRandom(nullptr);
    SetLockHashIterations(kLockHashIterations);
    MailboxPassword.clear();
    SetMailboxChangedHandler(nullptr);
    LogPath.clear();
  }

  static std::string Read(const std::string& path) {
    std::string s;
    ReadWholeFile(path, s);
    return s;
  }
  // Both read the whole file of mailbox n into a string, for byte-for-byte comparisons.
  static std::string Dat(int64_t n = 1) { return Read(MessageFilePath(n)); }
  static std::string Idx(int64_t n = 1) { return Read(IndexFilePath(n)); }

  std::unique_ptr<FixedClock> clock_;
  std::unique_ptr<SequenceRandom> random_;
  FakePrompter prompter_;
  FakeLockPrompter lock_;
};

}  // namespace kesrow::test
