// Which server ids prove a stored copy: a size that changes, a reused dropped id, ids in
// quote marks and an index rebuilt from the message file, as dialogues with a server that
// keeps its mailbox between checks; and the header rule alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/stored_header.h"
#include "platform/core/file_io.h"
#include "store/ini_access.h"
#include "store/server_ids.h"
#include "tests/support/transfer_fixture.h"

namespace kesrow::test {
namespace {

constexpr const char* kLogin = "USER ann|PASS secret|CAPA|STAT|LIST|";

std::string Subjects(const std::vector<MsgRecord>& stored) {
  std::string s;
  for (const MsgRecord& r : stored) s += r.Subject + "/" + r.UIDL + " ";
  return s;
}

// A message as an mbox-backed server gives it once it was read: its status fields added.
std::string Read(const std::string& m) {
  const size_t end = m.find("\r\n\r\n");
  return m.substr(0, end) + "\r\nStatus: RO\r\nX-UID: 7\r\nContent-Length: 5" + m.substr(end);
}

const std::string kOne = "Message-ID: <m1@x.test>\r\nSubject: one\r\nFrom: Ann <a@x.test>\r\n\r\nhello\r\n";
const std::string kTwo = "Message-ID: <m2@x.test>\r\nSubject: two\r\n\r\nsecond\r\n";

// The commands that fetch, judge or delete, in order: with PIPELINING the witness may stand
// elsewhere, but these stay the same.
std::string Essential(const std::string& commands) {
  std::string out;
  size_t pos = 0;
  while (pos < commands.size()) {
    const size_t e = commands.find('|', pos);
    const std::string c = commands.substr(pos, e - pos);
    pos = e == std::string::npos ? commands.size() : e + 1;
    if (c.rfind("UIDL", 0) != 0 && c != "NOOP") out += c + "|";
  }
  return out;
}

class Pop3IdsTest : public TransferTest {
 protected:
  std::string Commands() { return Joined(pop.commands); }
  // One check; its commands as one at a time, or with PIPELINING (pop.pipelining) those
  // that fetch, judge or delete.
  void ExpectCheck(const std::string& expected) {
    const std::string got = CheckNow();
    if (pop.pipelining) EXPECT_EQ(Essential(got), Essential(expected)) << got;
    else EXPECT_EQ(got, expected);
  }
  // One check against the server as it now stands; the commands it sent after the login.
  std::string CheckNow() {
    pop.commands.clear();
    pop.deleted.clear();
    pop.deletedAtQuit.clear();
    Check();
    const std::string all = Commands();
    return all.rfind(kLogin, 0) == 0 ? all.substr(std::string(kLogin).size()) : "(login) " + all;
  }
  // A fresh data folder whose one filter shows an alert for a subject keyword (and drops it).
  void FreshFolder(const char* name, const char* keyword, bool drop) {
    DataFolder = MakeTempDir(name) + "/";
    prompter.shown.clear();
    const std::string f = DataFolder + "krfilt.ini";
    WriteIni("filt0", "keysubj0", keyword, f);
    WriteIni("filt0", "delete", drop ? "1" : "0", f);
    WriteIni("filt0", "txtalen", "1", f);
    WriteIni("filt0", "txtaltxt", "seen", f);
  }
  void LeaveOnServer(bool on) { WriteSetting("Opt", on ? "00000001" : "00000000"); }
  // The messages the last check deleted leave the server, as a server that kept its word.
  void Purge() {
    for (auto it = pop.deletedAtQuit.rbegin(); it != pop.deletedAtQuit.rend(); ++it) {
      pop.messages.erase(pop.messages.begin() + static_cast<std::ptrdiff_t>(*it - 1));
      pop.uidls.erase(pop.uidls.begin() + static_cast<std::ptrdiff_t>(*it - 1));
    }
  }
  void Add(const std::string& subject, const std::string& id) {
    pop.messages.push_back("Subject: " + subject + "\r\n\r\nnew\r\n");
    pop.uidls.push_back(id);
  }
};

// An id known with another size: its header decides, read with TOP where the server has it,
// else from the message fetched. The same message (only the server's status fields added)
// gets its new size and is not stored again; another one is stored. Without leave-on-server
// the same message leaves the server only when its whole data was compared.
TEST_F(Pop3IdsTest, AKnownIdWithAnotherSizeIsJudgedByItsHeader) {
  struct Case {
    const char* name;
    bool top, refuseTop, leave;
    std::string now;     // message 1 (id u1) from the second check on
    const char* second;  // commands of the second check (a new message n1 last)
    const char* stored;  // subjects after it
    const char* third;   // of a third check (a new message n2 last)
  };
  const std::string other = "Message-ID: <m1@x.test>\r\nSubject: another one\r\n\r\nhello again\r\n";
  const char* kept = "UIDL|RETR 4|NOOP|QUIT|";
  const Case cases[] = {
      {"status added, TOP", true, false, true, Read(kOne), "UIDL|TOP 1 0|RETR 3|NOOP|QUIT|",
       "one/u1 two/u2 new1/n1 ", kept},
      {"status added, no TOP", false, false, true, Read(kOne), "UIDL|RETR 1|RETR 3|NOOP|QUIT|",
       "one/u1 two/u2 new1/n1 ", kept},
      {"status added, TOP refused", false, true, true, Read(kOne), "UIDL|TOP 1 0|RETR 1|RETR 3|NOOP|QUIT|",
       "one/u1 two/u2 new1/n1 ", kept},
      // Only its header was seen: it stays this time, and goes at the next check by its size.
      {"status added, TOP, deleting", true, false, false, Read(kOne),
       "UIDL|TOP 1 0|RETR 3|NOOP|DELE 2|DELE 3|QUIT|", "one/u1 two/u2 new1/n1 ",
       "UIDL|RETR 2|NOOP|DELE 1|DELE 2|QUIT|"},
      {"status added, fetched, deleting", false, false, false, Read(kOne),
       "UIDL|RETR 1|RETR 3|NOOP|DELE 1|DELE 2|DELE 3|QUIT|", "one/u1 two/u2 new1/n1 ",
       "UIDL|RETR 1|NOOP|DELE 1|QUIT|"},
      // The same Message-ID proves nothing: another header is another message.
      {"another message, TOP", true, false, true, other, "UIDL|TOP 1 0|RETR 1|RETR 3|NOOP|QUIT|",
       "one/u1 two/u2 another one/u1 new1/n1 ", kept},
      {"another message, no TOP", false, false, true, other, "UIDL|RETR 1|RETR 3|NOOP|QUIT|",
       "one/u1 two/u2 another one/u1 new1/n1 ", kept},
      {"another message, deleting", false, false, false, other,
       "UIDL|RETR 1|RETR 3|NOOP|DELE 1|DELE 2|DELE 3|QUIT|", "one/u1 two/u2 another one/u1 new1/n1 ",
       "UIDL|RETR 1|NOOP|DELE 1|QUIT|"},
  };
  for (bool pipelining : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (pipelining ? ", PIPELINING" : ""));
    DataFolder = MakeTempDir("drift") + "/";
    LeaveOnServer(true);
    pop = FakePop3();
    pop.pipelining = pipelining;
    pop.top = c.top;
    pop.refuseTop = c.refuseTop;
    pop.messages = {kOne, kTwo};
    pop.uidls = {"u1", "u2"};
    ExpectCheck("UIDL|RETR 1|RETR 2|NOOP|QUIT|");
    LeaveOnServer(c.leave);
    pop.messages[0] = c.now;
    Add("new1", "n1");
    ExpectCheck(c.second);
    EXPECT_EQ(Subjects(Stored(1)), c.stored);
    // The copy proves the message at the size it has now.
    Purge();
    Add("new2", "n2");
    ExpectCheck(c.third);
    EXPECT_TRUE(prompter.Texts().empty()) << Joined(prompter.Texts());
  }
}

// A filter dropped a message left on the server: its id proves that message only, at its
// size and by its header. A later message under the id is fetched and stored; the dropped one
// grown by a status field is passed over. A line an older program wrote keeps its rule.
TEST_F(Pop3IdsTest, ADroppedIdProvesOnlyTheMessageDropped) {
  const std::string spam = "Subject: spam\r\n\r\nbuy\r\n";
  const std::string later = "Subject: a later one\r\n\r\nworth keeping\r\n";
  struct Case {
    const char* name;
    bool top;
    std::string oldLine;  // an older program's line in krdrop1.txt, "" for none
    std::string now;
    bool leave;
    const char* commands;
    const char* stored;
  };
  const Case cases[] = {
      {"reused, kept on the server", false, "", later, true, "UIDL|RETR 1|NOOP|QUIT|", "a later one/d1 "},
      {"reused, deleting", false, "", later, false, "UIDL|RETR 1|NOOP|DELE 1|QUIT|", "a later one/d1 "},
      {"reused, TOP", true, "", later, true, "UIDL|TOP 1 0|RETR 1|NOOP|QUIT|", "a later one/d1 "},
      {"grown, TOP", true, "", Read(spam), true, "UIDL|TOP 1 0|QUIT|", ""},
      {"grown, fetched", false, "", Read(spam), true, "UIDL|RETR 1|NOOP|QUIT|", ""},
      {"older line: any size", false, "d1", later, true, "UIDL|QUIT|", ""},
  };
  for (bool pipelining : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (pipelining ? ", PIPELINING" : ""));
    FreshFolder("dropped", "spam", /*drop=*/true);
    LeaveOnServer(true);
    pop = FakePop3();
    pop.pipelining = pipelining;
    pop.top = c.top;
    pop.uidls = {"d1"};
    if (c.oldLine.empty()) {
      pop.messages = {spam};
      ExpectCheck("UIDL|RETR 1|NOOP|QUIT|");
      std::string line;
      ReadWholeFile(DroppedIdFilePath(1), line);
      EXPECT_EQ(line, DroppedIdLine({static_cast<int64_t>(spam.size()), HeaderProof("Subject: spam"), "d1"}));
    } else {
      WriteFileAtomic(DroppedUidlFilePath(1), c.oldLine + "\r\n");
    }
    LeaveOnServer(c.leave);
    pop.messages = {c.now};
    ExpectCheck(c.commands);
    EXPECT_EQ(Subjects(Stored(1)), c.stored);
    // Filters ran once for the spam, never for it grown.
    EXPECT_EQ(prompter.Texts().size(), c.oldLine.empty() ? 1u : 0u) << Joined(prompter.Texts());
    if (!c.leave) continue;
    // The dropped line now holds the size the server gives: nothing more is asked.
    ExpectCheck("UIDL|QUIT|");
  }
}

// Ids in quote marks are legal: they read back as they were written, and an id with and one
// without its quote marks are two ids.
TEST_F(Pop3IdsTest, IdsInQuoteMarksAreKeptAsWritten) {
  for (bool pipelining : {false, true}) {
    SCOPED_TRACE(pipelining ? "PIPELINING" : "one at a time");
    DataFolder = MakeTempDir("quoted") + "/";
    LeaveOnServer(true);
    pop = FakePop3();
    pop.pipelining = pipelining;
    pop.messages = {kOne, kTwo, "Subject: three\r\n\r\nx\r\n", "Subject: four\r\n\r\ny\r\n"};
    pop.uidls = {"\"x\"", "'y'", "x", "\"'z'\""};
    ExpectCheck("UIDL|RETR 1|RETR 2|RETR 3|RETR 4|NOOP|QUIT|");
    ExpectCheck("UIDL|QUIT|");
    EXPECT_EQ(Stored(1).size(), 4u);
  }
  // The filter file is read as ever: a keyword in quote marks loses them.
  WriteFileAtomic(DataFolder + "krfilt.ini", "[filt0]\r\nkeysubj0=\"three\"\r\n");
  EXPECT_EQ(ReadIni("filt0", "keysubj0", DataFolder + "krfilt.ini"), "three");
}

// The index lost and rebuilt from the message file: every section back, none with an id.
// The next check matches each to the server message with its header (two sharing a
// Message-ID stay two), gives it back its id and size, stores nothing twice and runs no
// filter twice; without TOP the messages are fetched to be compared, and no size is asked.
TEST_F(Pop3IdsTest, ALostIndexCostsNoSecondCopy) {
  for (bool pipelining : {false, true})
  for (bool top : {true, false}) {
    SCOPED_TRACE(std::string(top ? "TOP" : "no TOP") + (pipelining ? ", PIPELINING" : ""));
    FreshFolder("lost", "alert", /*drop=*/false);
    LeaveOnServer(true);
    WriteSetting("MaxSize", "50000");
    pop = FakePop3();
    pop.top = top;
    pop.pipelining = pipelining;
    for (int i = 0; i < 66; ++i) {
      // Pairs are a direct copy and a list copy: one Message-ID, subject and body, told
      // apart by the list's field alone.
      const std::string j = std::to_string(i / 2);
      pop.messages.push_back("Message-ID: <m" + j + "@x.test>\r\nSubject: " + ((i / 2) % 11 == 0 ? "alert " : "m") +
                             j + (i % 2 ? "\r\nList-Id: l\r\n" : "\r\n") + "\r\nbody " + j + "\r\n");
    }
    Check();
    ASSERT_EQ(GetTocLength(1), 66);
    const size_t alerts = prompter.Texts().size();
    EXPECT_EQ(alerts, 6u);
    const std::string before = Subjects(Stored(1));

    RemoveFile(IndexFilePath(1));
    EXPECT_EQ(GetTocLength(1), 66);
    ASSERT_EQ(prompter.Texts().size(), alerts + 1);
    EXPECT_NE(prompter.Texts().back().find("the next check knows those still on the server by their headers"),
              std::string::npos)
        << prompter.Texts().back();
    WriteSetting("MaxSize", "10");  // no question for a message fetched only to be compared
    const std::string second = CheckNow();
    EXPECT_EQ(second.find(top ? "RETR" : "TOP"), std::string::npos) << second;
    EXPECT_NE(second.find(top ? "TOP 66 0" : "RETR 66"), std::string::npos) << second;
    EXPECT_EQ(GetTocLength(1), 66);
    EXPECT_EQ(Subjects(Stored(1)), before);
    EXPECT_EQ(prompter.Texts().size(), alerts + 1) << Joined(prompter.Texts());
    for (int64_t m = 0; m < 66; ++m)
      EXPECT_EQ(ReadToc(SectionName(m), kServerSizeKey, 1), std::to_string(pop.messages[m].size())) << m;
    std::string third = CheckNow();
    EXPECT_EQ(third.find("RETR"), std::string::npos) << third;
    EXPECT_EQ(third.find("TOP"), std::string::npos) << third;

    // Lost again, with new mail behind the messages left: each new one is stored once.
    WriteSetting("MaxSize", "50000");
    RemoveFile(IndexFilePath(1));
    EXPECT_EQ(GetTocLength(1), 66);
    for (int i = 0; i < 20; ++i)
      pop.messages.push_back("Message-ID: <n" + std::to_string(i) + "@x.test>\r\nSubject: n" + std::to_string(i) +
                             "\r\n\r\nnew\r\n");
    const std::string fourth = CheckNow();
    EXPECT_EQ(GetTocLength(1), 86) << fourth << Joined(prompter.Texts());
    CheckNow();
    EXPECT_EQ(GetTocLength(1), 86);
  }
}

// The header rule alone: the store's normal form, the server's fields left out.
TEST(StoredHeaderTest, TheSameMessageDespiteTheServersFields) {
  const std::string base = "Received: by x\r\nMessage-ID: <a@x>\r\nSubject: Hi\r\n";
  struct Case {
    const char* name;
    std::string other;
    bool same;
  };
  const Case cases[] = {
      {"as it was", base, true},
      {"status fields added",
       base + "Status: RO\r\nX-Status: A\r\nX-UID: 9\r\nX-Keywords: $x\r\nX-IMAP: 1 2\r\nX-IMAPbase: 3\r\n"
              "Content-Length: 12\r\nLines: 2\r\n",
       true},
      {"field names in another case", base + "STATUS: O\r\ncontent-length: 3\r\n", true},
      {"bare LF and a TAB", "Received: by x\nMessage-ID: <a@x>\nSubject:\tHi\n", true},
      {"folded as the store unfolds it", "Received: by\r\n x\r\nMessage-ID: <a@x>\r\nSubject: Hi", true},
      {"empty lines at the ends", "\r\n" + base + "\r\n\r\n", true},
      {"the same Message-ID, another Received", "Received: by y\r\nMessage-ID: <a@x>\r\nSubject: Hi\r\n", false},
      {"another subject", "Received: by x\r\nMessage-ID: <a@x>\r\nSubject: hi\r\n", false},
      {"a field only a server adds under another name", base + "X-Status-Like: 1\r\n", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameStoredHeader(base, c.other), c.same) << c.name << "\n" << HeaderForComparison(c.other);
  // The proof kept for a dropped message follows the same rule.
  EXPECT_EQ(HeaderProof(base), HeaderProof(base + "Status: RO\r\n"));
  EXPECT_NE(HeaderProof(base), HeaderProof("Received: by y\r\nMessage-ID: <a@x>\r\nSubject: Hi"));
}

}  // namespace
}  // namespace kesrow::test
