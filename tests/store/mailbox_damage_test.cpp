// A damaged index (cut short, garbage, a Length lost or too large) loses no message that
// survived in it: new messages are numbered past every section present, whether stored
// one at a time or by a check's group commit, and the damage is reported once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "store/mailbox_batch.h"
#include "mail/message_record.h"
#include "platform/core/profile.h"
#include "store/mailbox_index.h"
#include "tests/store/mailbox_fixture.h"

namespace kesrow {
namespace {

MsgRecord Message(const std::string& subject) {
  MsgRecord m;
  m.Subject = subject;
  m.From = "Ann <ann@example.org>";
  m.Header = "From: " + m.From + "\r\nSubject: " + subject;
  m.Body = "body of " + subject + "\r\n";
  return m;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class MailboxDamageTest : public test::MailboxTest {
 protected:
  void TearDown() override {
    DiscardDeferredSaves();
    MailboxTest::TearDown();
  }
  // Six messages s0..s5, with [Main] moved to the end of the index (where a cut loses it).
  void SaveSix() {
    for (int i = 0; i < 6; ++i)
      ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message("s" + std::to_string(i))));
    const std::string main = std::string("[Main]\r\n") + IndexLengthLine(6) + "\r\n";
    WriteIndex(Replaced(Idx(), main, "") + main);
  }
  static void WriteIndex(const std::string& text) {
    ASSERT_TRUE(WriteFileAtomic(IndexFilePath(1), text));
  }
  // Subject of message m as the list shows it, and whether its record reads back whole.
  static std::string Listed(int64_t m) {
    auto rows = ReadTocList(1, {"Subject"});
    return m < static_cast<int64_t>(rows.size()) ? rows[static_cast<size_t>(m)][0] : "<none>";
  }
  static bool ReadsBack(int64_t m, const std::string& subject) {
    MsgRecord r;
    return ReadMsg(1, m, r, /*markRead=*/false) == ReadOutcome::Read &&
           r.Body == Message(subject).Body && r.Subject == subject;
  }
  int LogLines() const {
    std::string log = Read(LogPath);
    int n = 0;
    for (size_t p = log.find("Time: "); p != std::string::npos; p = log.find("Time: ", p + 1)) ++n;
    return n;
  }
};

TEST_F(MailboxDamageTest, NewMessagesGoPastEverySectionThatSurvived) {
  struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> apply;
    int64_t intact;   // s0 .. s<intact-1> read back whole at their numbers
    int64_t next;     // the first new message's number
    bool reported;
  };
  const std::vector<Damage> damages = {
      // The sections lost with the cut come back from the records of the message file.
      {"cut in half", [](const std::string& t) { return t.substr(0, t.size() / 2); }, 6, 6, true},
      {"cut inside [Main]",
       [](const std::string& t) { return t.substr(0, t.find("[Main]") + 11); }, 6, 6, true},
      // A torn block: the section line turned to NULs, so Length falls into [Msg5].
      {"garbage over [Main]",
       [](const std::string& t) { return Replaced(t, "[Main]", std::string(6, '\0')); }, 6, 6,
       true},
      {"Length without =",
       [](const std::string& t) { return Replaced(t, "Length=", "Length "); }, 6, 6, true},
      // A store cut short left [Msg4] and [Msg5] past Length, [Msg4] twice: the new
      // messages take those numbers, and no key of the old sections lives on in theirs.
      {"sections of a store cut short, one named twice",
       [](const std::string& t) {
         std::string torn = Replaced(t, IndexLengthLine(6), IndexLengthLine(4));
         const size_t id = torn.find("MsgID=", torn.find("[Msg4]"));
         torn.erase(id, torn.find("\r\n", id) + 2 - id);
         return torn + "[Msg4]\r\nMsgID=ABCDEFGHIJKLMNOP\r\nServerSize=7\r\n";
       },
       4, 4, false},
      {"Length larger than the sections",
       [](const std::string& t) { return Replaced(t, IndexLengthLine(6), IndexLengthLine(9)); },
       6, 9, false},
      // More messages than the file has bytes: no list could hold a row for each.
      {"Length beyond what the index can hold",
       [](const std::string& t) {
         return Replaced(t, IndexLengthLine(6), IndexLengthLine(1000000000000));
       },
       6, 6, true},
  };
  struct Store {
    const char* name;
    int64_t count;
    std::function<void(int64_t)> run;  // stores new0 .. new<count-1>
    int64_t storedWhenTold;  // SaveMsg's caller is told as it reads the count, a check after
                             // its commit: never while a store is half done
  };
  const std::vector<Store> stores = {
      {"one SaveMsg", 1,
       [](int64_t) { ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message("new0"))); }, 0},
      {"a check of three", 3,
       [](int64_t count) {
         for (int64_t i = 0; i < count; ++i)
           ASSERT_GT(SaveMsgDeferred(1, Message("new" + std::to_string(i))), 0);
         ASSERT_TRUE(CommitDeferredSaves());
       },
       3},
  };
  for (const Store& store : stores) {
    for (const Damage& d : damages) {
      SCOPED_TRACE(testing::Message() << d.name << ", " << store.name);
      RemoveFile(MessageFilePath(1));
      RemoveFile(IndexFilePath(1));
      RemoveFile(LogPath);
      SaveSix();
      WriteIndex(d.apply(Idx()));
      prompter_.shown.clear();
      int64_t storedWhenTold = -1;
      prompter_.onShow = [&](const test::FakePrompter::Shown&) {
        const std::string idx = Idx();
        storedWhenTold = 0;
        for (size_t p = idx.find("Subject=new"); p != std::string::npos;
             p = idx.find("Subject=new", p + 1))
          ++storedWhenTold;
        if (storedWhenTold > 0) {
          EXPECT_NE(idx.find(IndexLengthLine(d.next + store.count)), std::string::npos);
        }
      };

      store.run(store.count);

      for (int64_t m = 0; m < d.intact; ++m) {
        const std::string s = "s" + std::to_string(m);
        EXPECT_EQ(Listed(m), s);
        EXPECT_TRUE(ReadsBack(m, s)) << s;
      }
      for (int64_t i = 0; i < store.count; ++i) {
        const std::string s = "new" + std::to_string(i);
        EXPECT_EQ(Listed(d.next + i), s);
        EXPECT_TRUE(ReadsBack(d.next + i, s)) << s;
        EXPECT_EQ(ReadToc(SectionName(d.next + i), kServerSizeKey, 1), "") << s;
      }
      EXPECT_EQ(GetTocLength(1), d.next + store.count);
      const int expected = d.reported ? 1 : 0;
      EXPECT_EQ(prompter_.MsgBoxTexts().size(), static_cast<size_t>(expected));
      EXPECT_EQ(LogLines(), expected);
      if (d.reported) {
        EXPECT_NE(prompter_.MsgBoxTexts()[0].find("damaged"), std::string::npos);
        EXPECT_EQ(storedWhenTold, store.storedWhenTold);
      }
      // Told once: the next store finds the count it wrote.
      ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message("later")));
      EXPECT_EQ(Listed(d.next + store.count), "later");
      EXPECT_EQ(prompter_.MsgBoxTexts().size(), static_cast<size_t>(expected));
      prompter_.onShow = nullptr;
    }
  }
}

TEST_F(MailboxDamageTest, ADamageThatCannotBeMendedIsToldOnce) {
  SaveSix();
  WriteIndex(Replaced(Idx(), "Length=", "Length "));
  ASSERT_EQ(chmod(IndexFilePath(1).c_str(), 0444), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetTocLength(1), 6);
  EXPECT_EQ(Listed(5), "s5");
  EXPECT_EQ(prompter_.MsgBoxTexts().size(), 1u);
  EXPECT_EQ(LogLines(), 1);
}

TEST_F(MailboxDamageTest, ADeleteTellsOfTheDamageOnlyOnceItIsDone) {
  // While the box is open a message is stored into the mailbox; the delete must not write
  // back an index it read before that.
  struct BlankFrom {  // put back even when an assertion ends the test
    explicit BlankFrom(int64_t bytes) { SetBlankInPlaceFrom(bytes); }
    ~BlankFrom() { SetBlankInPlaceFrom(int64_t{8} << 20); }
  };
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "blanked in place" : "rewritten");
    BlankFrom blankFrom(inPlace ? 0 : int64_t{8} << 20);
    RemoveFile(MessageFilePath(1));
    RemoveFile(IndexFilePath(1));
    RemoveFile(LogPath);
    prompter_.shown.clear();
    SaveSix();
    WriteIndex(Replaced(Idx(), "Length=", "Length "));
    bool doneWhenTold = false;
    prompter_.onShow = [&](const test::FakePrompter::Shown&) {
      doneWhenTold = Idx().find("Subject=s1") == std::string::npos;
      ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message("during")));
    };
    const int64_t one[] = {1};
    DeleteResult r = DeleteMsgs(1, one);
    prompter_.onShow = nullptr;
    EXPECT_EQ(r.outcome, DeleteOutcome::Removed);
    EXPECT_TRUE(doneWhenTold);
    const char* const listed[] = {"s0", "s2", "s3", "s4", "s5", "during"};
    EXPECT_EQ(GetTocLength(1), 6);
    for (int64_t m = 0; m < 6; ++m) {
      EXPECT_EQ(Listed(m), listed[m]);
      EXPECT_TRUE(ReadsBack(m, listed[m])) << listed[m];
    }
    EXPECT_EQ(prompter_.MsgBoxTexts().size(), 1u);
    EXPECT_EQ(LogLines(), 1);
  }
}

// Two sections on one record, and records that carry another record's identifier: every
// record is listed once under an identifier of its own and reads back, a quoted marker stays
// text, and the damage is told once.
TEST_F(MailboxDamageTest, ARecordNamedTwiceOrCarryingAnotherIdIsListedOnItsOwn) {
  struct Damage {
    const char* name;
    bool secondSection;   // [Msg5] names record 4's identifier
    bool recordCarries;   // record 5's marker holds record 4's identifier
    bool indexLost;
    const char* told;     // a part of the one report; "" when nothing is damage
  };
  const Damage damages[] = {
      {"two sections name one record", true, false, false,
       "messages 5 named the same record as an earlier message; 1 messages of the message "
       "file had no entry and are listed again as messages 5"},
      {"a record and its section carry another's identifier", true, true, false,
       "1 records of the message file carried the identifier of an earlier record and were "
       "given their own"},
      // Found once the message file is read: its section names an identifier no record holds.
      {"a record carries another's identifier, its section its own", false, true, false,
       "1 records of the message file carried the identifier of an earlier record and were "
       "given their own; 1 messages of the message file had no entry and are listed again as "
       "messages 5"},
      {"the index lost, two records share an identifier", false, true, true,
       "1 records of the message file carried the identifier of an earlier record"},
      {"the index lost, a message quotes another's marker", false, false, true,
       "6 messages of the message file had no entry and are listed again as messages 0-5"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    RemoveFile(MessageFilePath(1));
    RemoveFile(IndexFilePath(1));
    RemoveFile(LogPath);
    prompter_.shown.clear();
    for (int i = 0; i < 6; ++i) {
      MsgRecord m = Message("s" + std::to_string(i));
      if (i == 2) m.Body = "see \x05" + ReadToc("Msg0", "MsgID", 1) + "\x06 here\r\n";
      ASSERT_TRUE(SaveMsg(1, GetTocLength(1), m));
    }
    const std::string id4 = ReadToc("Msg4", "MsgID", 1), id5 = ReadToc("Msg5", "MsgID", 1);
    const std::string quoted = Message("s2").Body;
    if (d.secondSection) WriteIndex(Replaced(Idx(), "MsgID=" + id5, "MsgID=" + id4));
    if (d.recordCarries) {
      ASSERT_TRUE(WriteFileAtomic(MessageFilePath(1), Replaced(Dat(), "\x05" + id5, "\x05" + id4)));
    }
    if (d.indexLost) RemoveFile(IndexFilePath(1));
    ForgetMessageFile(1);  // as the next run finds the files

    EXPECT_EQ(GetTocLength(1), 6);
    std::set<std::string> ids;
    for (int64_t m = 0; m < 6; ++m) {
      const std::string s = "s" + std::to_string(m);
      EXPECT_EQ(Listed(m), s);
      MsgRecord r;
      ASSERT_EQ(ReadMsg(1, m, r, /*markRead=*/false), ReadOutcome::Read) << s;
      EXPECT_EQ(r.Subject, s);
      EXPECT_EQ(r.Body, m == 2 ? "see \x05" + ReadToc("Msg0", "MsgID", 1) + "\x06 here\r\n"
                               : Message(s).Body);
      ids.insert(ReadToc(SectionName(m), "MsgID", 1));
    }
    EXPECT_EQ(ids.size(), 6u);
    ASSERT_EQ(prompter_.MsgBoxTexts().size(), 1u);
    EXPECT_NE(prompter_.MsgBoxTexts()[0].find(d.told), std::string::npos)
        << prompter_.MsgBoxTexts()[0];
    // Told once, in this run and after: the mended files hold no damage.
    ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message("later")));
    ForgetMessageFile(1);
    ForgetProfile(IndexFilePath(1));
    EXPECT_EQ(GetTocLength(1), 7);
    EXPECT_EQ(Listed(6), "later");
    EXPECT_EQ(prompter_.MsgBoxTexts().size(), 1u);
    EXPECT_EQ(LogLines(), 1);
  }
}

// A session's first store into a sound mailbox looks at the index, not at the message file.
TEST_F(MailboxDamageTest, AFirstStoreIntoASoundMailboxDoesNotReadTheMessageFile) {
  MsgRecord big = Message("big");
  big.Body = std::string(64 * 1024, 'b') + "\r\n";
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(SaveMsg(1, GetTocLength(1), big));
  const int64_t datSize = StatFile(MessageFilePath(1)).size;
  ForgetMessageFile(1);
  ForgetProfile(IndexFilePath(1));
  const int64_t before = BytesReadSoFar();
  ASSERT_GE(before, 0);
  ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message("first")));
  ASSERT_TRUE(SaveMsg(1, GetTocLength(1), Message("second")));
  EXPECT_LT(BytesReadSoFar() - before, datSize / 10);
  // What it stored reads back, beside what was there, once a read learns the file.
  EXPECT_TRUE(ReadsBack(40, "first"));
  EXPECT_TRUE(ReadsBack(41, "second"));
  MsgRecord r;
  ASSERT_EQ(ReadMsg(1, 39, r, /*markRead=*/false), ReadOutcome::Read);
  EXPECT_EQ(r.Body, big.Body);
  EXPECT_TRUE(prompter_.shown.empty());
}

}  // namespace
}  // namespace kesrow
