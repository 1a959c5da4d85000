/*
 * These tests cover password locks on message files, driven through the fixture's scripted
 * prompter. ChangeMailboxLock sets, changes or removes a lock, and reports its errors in message
 * boxes caught by prompter_. Reads and deletes ask FakeLockPrompter whenever MailboxPassword does
 * not open the file, and tests count those questions in lock_.asked. A lock is a text in front of
 * the records; RecordsStartOf finds where it ends, so each test can check that the records after
 * it stay byte for byte while each change of the lock appends CR LF.
 */
#include "store/mailbox_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mail/message_record.h"
#include "tests/store/mailbox_fixture.h"

namespace kesrow {
namespace {

using test::MailboxTest;

// The header joins a From line and the Subject line with CR LF.
MsgRecord Message(const std::string& subject, const std::string& body) {
  MsgRecord m;
  m.Header = "From: ann@example.org\r\nSubject: " + subject;
  m.Subject = subject;
  m.Body = body;
  return m;
}

class MailboxLockTest : public MailboxTest {
 protected:
  void SaveTwo(int64_t n = 1) {
    ASSERT_TRUE(SaveMsg(n, 0, Message("one", "first \x11 body")));
    ASSERT_TRUE(SaveMsg(n, 1, Message("two", "second")));
  }
  // Skips any lock text, so comparisons see only the records.
  std::string Records(int64_t n = 1) {
    std::string d = Dat(n);
    return d.substr(RecordsStartOf(d));
  }
  // On a failed read this returns "<unread>", so a failure shows up as a mismatched string instead
  // of a stale body.
  std::string Body(int64_t n, int64_t m) {
    MsgRecord got;
    return GetMsg(n, m, got) ? got.Body : "<unread>";
  }
};

// The separator search passes length 3 explicitly. The check on the salt relies on the
// SequenceRandom giving new bytes on each call, and an empty password must not match.
TEST_F(MailboxLockTest, HashedLockTextHoldsNoSeparatorsAndChecksThePassword) {
  std::string lock = MakeLockText("s3cret");
  EXPECT_EQ(lock.rfind("pbkdf2-sha256$1000$", 0), 0u);
  EXPECT_EQ(lock.find_first_of(std::string("\x05\x06\x11", 3)), std::string::npos);
  EXPECT_EQ(lock.find("s3cret"), std::string::npos);
  EXPECT_NE(MakeLockText("s3cret"), lock);  // a fresh salt each time
  EXPECT_TRUE(LockMatches(lock, "s3cret"));
  EXPECT_FALSE(LockMatches(lock, "S3cret"));
  EXPECT_FALSE(LockMatches(lock, ""));
  // A lock written by an earlier version holds the password itself.
  EXPECT_TRUE(LockMatches("Plain", "Plain"));
  // A plain lock is compared case by case.
  EXPECT_FALSE(LockMatches("Plain", "plain"));
}

// Two wrong answers are refused and the third opens; once it opens, the password stays in
// MailboxPassword, so the next read of the same mailbox asks nothing.
TEST_F(MailboxLockTest, WrongWrongRightOpensAndIsRememberedForTheRun) {
  SaveTwo();
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  lock_.answers = {std::string("bad"), std::string("worse"), std::string("pw")};
  EXPECT_EQ(Body(1, 1), "second");
  EXPECT_EQ(lock_.asked, 3);
  EXPECT_EQ(MailboxPassword, "pw");
  EXPECT_EQ(Body(1, 0), "first \x11 body");
  EXPECT_EQ(lock_.asked, 3);  // no further question
}

// After one wrong answer, Cancel fails the read: got stays untouched, no password is kept and the
// message keeps flag "U".
TEST_F(MailboxLockTest, CancelEndsTheReadAndForgetsThePassword) {
  SaveTwo();
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  lock_.answers = {std::string("bad"), std::nullopt};
  MsgRecord got;
  got.Body = "untouched";
  EXPECT_FALSE(GetMsg(1, 0, got));
  EXPECT_EQ(got.Body, "untouched");
  EXPECT_EQ(lock_.asked, 2);
  EXPECT_EQ(MailboxPassword, "");
  EXPECT_EQ(ReadToc("Msg0", "Flag", 1), "U");
  // An empty password counts as giving up too.
  lock_.answers = {std::string("")};
  EXPECT_EQ(ReadMsg(1, 0, got, true), ReadOutcome::GaveUp);
}

TEST_F(MailboxLockTest, ARememberedPasswordOpensWithoutAsking) {
  SaveTwo();
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  MailboxPassword = "pw";
  EXPECT_EQ(Body(1, 1), "second");
  EXPECT_EQ(lock_.asked, 0);
  // Hiding the main window forgets it; the next read asks again.
  MailboxPassword.clear();
  lock_.answers = {std::string("pw")};
  EXPECT_EQ(Body(1, 0), "first \x11 body");
  EXPECT_EQ(lock_.asked, 1);
}

// Only one password is remembered, so reading 1, 2, 1 asks three times.
TEST_F(MailboxLockTest, TwoMailboxesWithDifferentPasswordsAskAtEverySwitch) {
  SaveTwo(1);
  SaveTwo(2);
  ASSERT_TRUE(ChangeMailboxLock(1, "", "one", "one"));
  ASSERT_TRUE(ChangeMailboxLock(2, "", "two", "two"));
  lock_.answers = {std::string("one"), std::string("two"), std::string("one")};
  EXPECT_EQ(Body(1, 1), "second");
  EXPECT_EQ(Body(2, 1), "second");
  EXPECT_EQ(Body(1, 1), "second");
  EXPECT_EQ(lock_.asked, 3);
}

// The file starts with 0x11 but never closes it. Neither "pw" nor the whole remainder opens it,
// and the third question finds an empty queue, which answers as Cancel, so the count is 3 with
// only two answers given.
TEST_F(MailboxLockTest, ALockWithoutItsClosingMarkRefusesEveryPassword) {
  ASSERT_TRUE(WriteFileAtomic(MessageFilePath(1), "\x11pw and no end"));
  lock_.answers = {std::string("pw"), std::string("pw and no end")};
  EXPECT_FALSE(UnlockMailbox(Dat()));
  EXPECT_EQ(lock_.asked, 3);
}

// Each row gives the expected result of ChangeMailboxLock, the box shown (or none), whether the
// mailbox is locked afterwards and whether the file was rewritten. Rows 3, 6 and 8 write, so the
// file ends with records plus three CR LF.
TEST_F(MailboxLockTest, ProtectMailboxAnswersAndWrites) {
  SaveTwo();
  const std::string records = Dat();
  struct Step {
    const char* oldPw;
    const char* newPw;
    const char* confirm;
    bool closes;
    const char* box;     // "" when none
    bool lockedAfter;
    bool writes;
  } steps[] = {
      {"", "", "", true, "", false, false},  // nothing to do
      {"", "pw", "pW", false, "Passwords don't match", false, false},
      {"", "pw", "pw", true, "", true, true},
      {"wrong", "x", "x", false, "Password Incorrect", true, false},
      {"pw", "new", "other", false, "Passwords Mismatch", true, false},
      {"pw", "new", "new", true, "", true, true},
      {"pw", "", "", false, "Password Incorrect", true, false},  // the old one opens it no more
      {"new", "", "", true, "", false, true},
  };
  std::string tail;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.oldPw) + "/" + s.newPw + "/" + s.confirm);
    prompter_.shown.clear();
    std::string before = Dat();
    EXPECT_EQ(ChangeMailboxLock(1, s.oldPw, s.newPw, s.confirm), s.closes);
    // A non-empty box text means refusal, and a refused change must leave the file as it was.
    if (*s.box) {
      ASSERT_EQ(prompter_.shown.size(), 1u);
      EXPECT_EQ(prompter_.shown[0].text, s.box);
      EXPECT_EQ(prompter_.shown[0].title, "Kesrow Mail");
      EXPECT_EQ(Dat(), before);
    } else {
      EXPECT_TRUE(prompter_.shown.empty());
    }
    if (s.writes) tail += "\r\n";
    EXPECT_EQ(MailboxIsLocked(1), s.lockedAfter);
    // Every change adds CR LF after the records, which stay byte for byte.
    EXPECT_EQ(Records(), records + tail);
  }
  EXPECT_EQ(MailboxPassword, "");  // Protect Mailbox never sets it
  EXPECT_EQ(Body(1, 0), "first \x11 body");
  // The old password is checked by ChangeMailboxLock itself and never through the prompter; after
  // the last row the mailbox is open, so this read asks nothing.
  EXPECT_EQ(lock_.asked, 0);
}

TEST_F(MailboxLockTest, APlainLockOfAnEarlierVersionOpensAndIsHashedAtTheNextChange) {
  SaveTwo();
  const std::string records = Dat();
  // This is the plain form by hand: 0x11, the password, 0x11, the records and CR LF.
  ASSERT_TRUE(WriteFileAtomic(MessageFilePath(1), "\x11Old Secret\x11" + records + "\r\n"));
  // "old secret" is refused because of its case; the exact spelling opens, so two questions are
  // asked.
  lock_.answers = {std::string("old secret"), std::string("Old Secret")};
  EXPECT_EQ(Body(1, 1), "second");
  EXPECT_EQ(lock_.asked, 2);
  ASSERT_TRUE(ChangeMailboxLock(1, "Old Secret", "fresh", "fresh"));
  std::string d = Dat();
  std::optional<std::string_view> lock = LockTextOf(d);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->rfind("pbkdf2-sha256$", 0), 0u);
  // The original CR LF stays, and the change adds one more.
  EXPECT_EQ(d.substr(RecordsStartOf(d)), records + "\r\n\r\n");
}

// The lock is read from whatever file sits at the path, never from the account number. Asking
// nothing for mailbox 1 or for a missing file 5 shows that no question is asked without a lock.
TEST_F(MailboxLockTest, AFileRenamedIntoPlaceIsJudgedByItsOwnLock) {
  SaveTwo(1);
  SaveTwo(2);
  ASSERT_TRUE(ChangeMailboxLock(2, "", "pw", "pw"));
  EXPECT_FALSE(MailboxIsLocked(1));
  EXPECT_TRUE(UnlockMessageFile(1));
  EXPECT_FALSE(UnlockMessageFile(5));  // no file
  EXPECT_EQ(lock_.asked, 0);

  // As removing an account moves the files of the later ones down.
  ASSERT_TRUE(RemoveFile(MessageFilePath(1)));
  int e = 0;
  // On failure, e is printed with the message.
  ASSERT_TRUE(RenameNoReplace(MessageFilePath(2), MessageFilePath(1), &e)) << e;
  EXPECT_TRUE(MailboxIsLocked(1));
  EXPECT_FALSE(MailboxIsLocked(2));
  lock_.answers = {std::nullopt};
  EXPECT_FALSE(UnlockMessageFile(1));
  lock_.answers = {std::string("bad"), std::string("pw")};
  EXPECT_TRUE(UnlockMessageFile(1));
  // One question for the Cancel and two for bad then pw make three.
  EXPECT_EQ(lock_.asked, 3);
}

// 0x11 bytes that are not at the start of the file lock nothing. Setting and removing a lock
// leaves the records plus two CR LF, one per change.
TEST_F(MailboxLockTest, AChrSeventeenInsideAMessageNeverLocksTheMailbox) {
  ASSERT_TRUE(SaveMsg(1, 0, Message("one", "x\x11y\x11z")));
  EXPECT_FALSE(MailboxIsLocked(1));
  EXPECT_EQ(Body(1, 0), "x\x11y\x11z");
  EXPECT_EQ(lock_.asked, 0);
  // Locking over it and unlocking cuts only the lock.
  std::string records = Dat();
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  ASSERT_TRUE(ChangeMailboxLock(1, "pw", "", ""));
  EXPECT_EQ(Dat(), records + "\r\n\r\n");
}

// A directory at the file's path makes the read fail: no lock is written, the directory stays and
// the error box names where it arose.
TEST_F(MailboxLockTest, AFileThatCannotBeReadIsNeverLockedOver) {
  // A folder where the message file should be: it exists but cannot be read as a file.
  ASSERT_TRUE(MakeDirectories(MessageFilePath(1)));
  EXPECT_FALSE(ChangeMailboxLock(1, "", "pw", "pw"));
  EXPECT_TRUE(IsDirectory(MessageFilePath(1)));
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_NE(prompter_.shown[0].text.find("In Module: frmPassChange, In Subroutine: cmdOK_Click"),
            std::string::npos);
  // A missing file is the one that counts as empty.
  EXPECT_TRUE(ChangeMailboxLock(2, "", "pw", "pw"));
  std::string d = Dat(2);
  EXPECT_TRUE(IsLockedText(d));
  EXPECT_EQ(d.substr(RecordsStartOf(d)), "\r\n");
}

// While the window is open, a third message is stored at the end. The delete of message 0 must not
// lose it: 3 - 1 = 2 messages remain, "second" at 0 and "new mail" at 1, with a single question
// asked.
TEST_F(MailboxLockTest, DeleteAsksFirstAndKeepsAMessageStoredWhileThePasswordWindowWasOpen) {
  SaveTwo();
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  lock_.answers = {std::string("pw")};
  // A mail check stores a message while the window is open.
  lock_.whileOpen = [] { ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message("arrived", "new mail"))); };
  EXPECT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
  lock_.whileOpen = nullptr;
  EXPECT_EQ(GetTocLength(1), 2);
  EXPECT_EQ(Body(1, 0), "second");
  EXPECT_EQ(Body(1, 1), "new mail");
  EXPECT_EQ(lock_.asked, 1);
}

// With no answers queued, the delete gives up and both files stay unchanged; with a directory at
// the path it fails. In neither case is the change handler raised.
TEST_F(MailboxLockTest, DeleteTellsGivingUpFromFailing) {
  SaveTwo();
  ASSERT_TRUE(ChangeMailboxLock(1, "", "pw", "pw"));
  std::string dat = Dat(), idx = Idx();
  int raised = 0;
  SetMailboxChangedHandler([&] { ++raised; });
  EXPECT_EQ(DeleteMsg(1, 0), DeleteOutcome::GaveUp);
  EXPECT_EQ(Dat(), dat);
  EXPECT_EQ(Idx(), idx);
  ASSERT_TRUE(MakeDirectories(MessageFilePath(3)));
  EXPECT_EQ(DeleteMsg(3, 0), DeleteOutcome::Failed);
  EXPECT_EQ(raised, 0);
}

}  // namespace
}  // namespace kesrow
