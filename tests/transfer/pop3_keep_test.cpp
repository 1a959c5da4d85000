// What a check keeps on the server because its stored copy may not be whole, and the copies
// that stand for no message of a server: dialogues with a server that keeps its mailbox
// between checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "store/account_settings.h"
#include "store/ini_access.h"
#include "store/server_ids.h"
#include "tests/support/pop3_checks.h"
#include "transfer/known_ids.h"
#include "transfer/transfer_texts.h"

namespace kesrow::test {
namespace {

class Pop3KeepTest : public Pop3ChecksTest {
 protected:
  void SetUp() override {
    Pop3ChecksTest::SetUp();
    LeaveOnServer(false);
  }
  // A fresh data folder, and no mark of an earlier case's server out of step.
  void Fresh(const char* name) {
    DataFolder = MakeTempDir(name) + "/";
    prompter.shown.clear();
    ClearOneStepMark(1);
  }
  // A filter that moves messages with `keyword` in their subject to mailbox 2, with an alert.
  void MoveFilter(const char* keyword) {
    WriteSetting("E2", "Second");
    const std::string f = DataFolder + "krfilt.ini";
    WriteIni("filt0", "keysubj0", keyword, f);
    WriteIni("filt0", "moveen", "1", f);
    WriteIni("filt0", "moveto", "2", f);
    WriteIni("filt0", "delete", "1", f);
    WriteIni("filt0", "txtalen", "1", f);
    WriteIni("filt0", "txtaltxt", "seen", f);
  }
  // An earlier check's copy of `text` in mailbox 1 under id u1 at LIST size `size`, kept on
  // the server by a line of krkeep in the form that names its record and header (located),
  // or in the older one.
  void StoreKept(const std::string& text, int64_t size, bool located) {
    MsgRecord r = ParseMessage(text);
    r.UIDL = "u1";
    r.ServerSize = std::to_string(size);
    ASSERT_TRUE(SaveMsg(1, GetTocLength(1), r));
    KeptId k{size, "u1", located, {}, {}, {}};
    if (located) {
      k.proof = HeaderProof(r.Header);
      k.records = {ReadToc(SectionName(GetTocLength(1) - 1), "MsgID", 1)};
    }
    ASSERT_TRUE(AppendKeptIds(1, {k}));
  }
  std::string KeptFile() {
    std::string text;
    ReadWholeFile(KeptUidlFilePath(1), text);
    return text;
  }
  // The stored copies of the message with this id in mailbox n.
  std::vector<MsgRecord> CopiesOf(const std::string& id, int64_t n = 1) {
    std::vector<MsgRecord> out;
    for (const MsgRecord& r : Stored(n))
      if (r.UIDL == id) out.push_back(r);
    return out;
  }
};

// A message long enough that its first lines are under half of it.
const std::string kWhole = "Message-ID: <k1@x.test>\r\nSubject: kept\r\n\r\n" + std::string(70, 'a') + "\r\n" +
                           std::string(400, 'b') + "\r\n" + std::string(400, 'c') + "\r\n";
const std::string kCut = kWhole.substr(0, kWhole.find(std::string(400, 'b')));

// A message that came with less than half its listed size, one command at a time, is stored
// and kept on the server. The server then adds its status fields (an mbox-backed server
// does once the message was read): the header rule finds it the same at the new size, and
// its keep moves with it. No check deletes it while the store holds only the cut copy.
TEST_F(Pop3KeepTest, AKeptMessageIsNeverLostToAResize) {
  for (bool top : {false, true})
  for (bool pipelining : {false, true}) {
    SCOPED_TRACE(std::string(top ? "TOP" : "no TOP") + (pipelining ? ", PIPELINING" : ""));
    Fresh("resize");
    pop = FakePop3();
    pop.top = top;
    pop.pipelining = pipelining;
    pop.messages = {kCut};
    pop.uidls = {"u1"};
    pop.listSizes = {static_cast<int64_t>(kWhole.size())};
    CheckNow();
    ASSERT_EQ(CopiesOf("u1").size(), 1u);
    EXPECT_TRUE(pop.deletedAtQuit.empty());
    pop.messages = {Read(kWhole)};
    pop.listSizes.clear();
    for (int check = 2; check <= 4; ++check) {
      SCOPED_TRACE("check " + std::to_string(check));
      if (check > 2) Add("new" + std::to_string(check), "n" + std::to_string(check));
      CheckNow();
      if (pop.deletedAtQuit.contains(1) && pop.uidls[0] == "u1") {
        const std::vector<MsgRecord> copies = CopiesOf("u1");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(Record(copies[0]), AsStored(pop.messages[0]));
      }
      Purge();
    }
    EXPECT_TRUE(pop.messages.empty());
    EXPECT_EQ(Subjects(Stored(1)), "kept/u1 new3/n3 new4/n4 ");
  }
}

// A filter copies a message of account 1 into account 2's mailbox. Account 2's own server
// gives another message the same id and size (servers number their ids alike): the copy
// proves nothing of it, so account 2's check stores it before it deletes it.
TEST_F(Pop3KeepTest, AFilterCopyIsNoProofForAnotherAccountsServer) {
  WriteSetting("E2", "Second");
  const std::string f = DataFolder + "krfilt.ini";
  WriteIni("filt0", "keysubj0", "one", f);
  WriteIni("filt0", "copyen", "1", f);
  WriteIni("filt0", "copyto", "2", f);
  pop.messages = {"Subject: one\r\n\r\nfirst\r\n"};
  pop.uidls = {"1"};
  CheckNow();
  ASSERT_EQ(GetTocLength(2), 1);
  pop = FakePop3();
  pop.messages = {"Subject: eno\r\n\r\ntsrif\r\n"};
  pop.uidls = {"1"};
  Add("two", "2");
  view.selected = 2;
  ExpectCheck("UIDL|RETR 1|RETR 2|NOOP|DELE 1|DELE 2|QUIT|");
  EXPECT_EQ(Subjects(Stored(2)), "one/ eno/1 two/2 ");
}

// The ways a check can end out of step inside the window of RETRs (and their counterparts one
// command at a time), at the first check of 8 messages in delete mode: a status line off its
// LIST size, two replies swapped, a message cut at a "." line the server did not double, the
// last one cut so. What it committed but cannot prove whole stays on the server, and the box
// says so. A new message arrives before each of three honest checks: the first fetches the
// kept messages again with it, finds them the same or puts the proven copy in place, and
// deletes them. Then every message is stored whole, none twice, and the server is empty.
TEST_F(Pop3KeepTest, WhatACheckKeptLeavesTheServerOnceProven) {
  struct Case {
    const char* name;
    size_t at;  // the message attacked
    enum { OffSize, Swap, Cut } how;
  };
  const Case cases[] = {
      {"a status line off its size", 5, Case::OffSize},
      {"a swapped pair", 3, Case::Swap},
      {"a message cut short", 4, Case::Cut},
      {"the last message cut short", 8, Case::Cut},
  };
  for (bool pipelining : {true, false})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (pipelining ? ", PIPELINING" : ", one at a time"));
    Fresh("attack");
    // The program started anew: no out-of-step memory of an earlier case.
    transfer.reset();
    transfer = std::make_unique<MailTransfer>(view, socket);
    InstallTransfer(transfer.get());
    pop = FakePop3();
    pop.pipelining = pipelining;
    std::vector<std::string> texts;
    for (size_t i = 1; i <= 8; ++i) {
      // Sizes far apart where a swap shows in them.
      const size_t body = i == 3 ? 4000 : i == 4 ? 1500 : 300 + 50 * i;
      std::string t = "Subject: m" + std::to_string(i) + "\r\n\r\n" + std::string(body, 'x') + "\r\n";
      if (c.how == Case::Cut && i == c.at) t += "first half\r\n.\r\nsecond half\r\n";
      texts.push_back(t);
      pop.messages.push_back(t);
      pop.uidls.push_back("u" + std::to_string(i));
    }
    if (c.how == Case::OffSize) {
      for (const std::string& t : texts) pop.listSizes.push_back(static_cast<int64_t>(t.size()));
      pop.listSizes[c.at - 1] += 2000;
    }
    if (c.how == Case::Swap) pop.answerAs = {{c.at, c.at + 1}, {c.at + 1, c.at}};
    if (c.how == Case::Cut) pop.unstuffed = {c.at};
    CheckNow();
    const std::string attacked = Joined(prompter.Texts());
    Purge();
    pop.listSizes.clear();
    pop.answerAs.clear();
    pop.unstuffed.clear();
    for (int check = 1; check <= 3; ++check) {
      const std::string t = "Subject: new" + std::to_string(check) + "\r\n\r\nnew\r\n";
      texts.push_back(t);
      pop.messages.push_back(t);
      pop.uidls.push_back("n" + std::to_string(check));
      prompter.shown.clear();
      CheckNow();
      Purge();
      EXPECT_TRUE(prompter.Texts().empty()) << check << ": " << Joined(prompter.Texts());
    }
    EXPECT_TRUE(pop.messages.empty()) << attacked;
    // Read as stored: each message whole, once.
    const std::vector<MsgRecord> stored = Stored(1);
    EXPECT_EQ(stored.size(), texts.size()) << Subjects(stored);
    for (const std::string& t : texts) {
      int copies = 0;
      for (const MsgRecord& r : stored) copies += Record(r) == AsStored(t);
      EXPECT_EQ(copies, 1) << t.substr(0, 12) << " in " << Subjects(stored);
    }
    // What the attacked check kept, it said (in its error box when it ended out of step).
    EXPECT_NE(attacked.find(txt::kKeptOnServerSuffix), std::string::npos) << attacked;
    EXPECT_EQ(KeptFile(), "");
  }
}

// A kept message fetched again by a check that fetches, and proven whole, against what is
// stored of it: the same; another copy (cut), which the proven one replaces in place with
// its flag and no filter run; a copy the user deleted (gone: nothing stored); a copy the
// user moved elsewhere (replaced there); one dropped by a filter (gone); a keep in the older
// form. Each leaves the server in that check; a new message n2 comes last.
TEST_F(Pop3KeepTest, AKeptMessageFetchedAgainIsJudgedByItsCopies) {
  const std::string whole = kWhole;
  struct Case {
    const char* name;
    std::string stored;  // what mailbox 1 holds of u1 ("" for nothing)
    bool located;
    enum { None, UserDeleted, UserMoved, FilterDropped } then;
    const char* mailbox1;  // subjects after the check
    const char* mailbox2;
  };
  const Case cases[] = {
      {"the same", whole, true, Case::None, "kept/u1 new/n2 ", ""},
      {"the same, older keep", whole, false, Case::None, "kept/u1 new/n2 ", ""},
      {"cut", kCut, true, Case::None, "kept/u1 new/n2 ", ""},
      {"cut, older keep", kCut, false, Case::None, "kept/u1 new/n2 ", ""},
      {"deleted by the user", kCut, true, Case::UserDeleted, "new/n2 ", ""},
      {"moved by the user", kCut, true, Case::UserMoved, "new/n2 ", "kept/ "},
      {"dropped by a filter", "", false, Case::FilterDropped, "new/n2 ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh("kept");
    WriteSetting("E2", "Second");
    const std::string f = DataFolder + "krfilt.ini";
    WriteIni("filt0", "keysubj0", "kept", f);
    WriteIni("filt0", "txtalen", "1", f);
    WriteIni("filt0", "txtaltxt", "seen", f);
    const int64_t size = static_cast<int64_t>(whole.size());
    if (!c.stored.empty()) {
      StoreKept(c.stored, size, c.located);
      WriteToc(SectionName(0), "Flag", "R", 1);
    }
    if (c.then == Case::UserDeleted) {
      ASSERT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
    }
    if (c.then == Case::UserMoved) {
      MsgRecord r;
      ASSERT_EQ(ReadStoredMsg(1, 0, r), ReadOutcome::Read);
      const CopyMark mark{ReadToc(SectionName(0), "MsgID", 1)};
      ASSERT_TRUE(SaveMsgFlagged(2, 0, r, "R", &mark));
      ASSERT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed);
    }
    if (c.then == Case::FilterDropped) {
      ASSERT_TRUE(WriteFileAtomic(DroppedIdFilePath(1),
                                  DroppedIdLine({size, HeaderProof(ParseMessage(whole).Header), "u1"})));
      ASSERT_TRUE(AppendKeptIds(1, {KeptId{size, "u1", false, {}, {}, {}}}));
    }
    pop = FakePop3();
    pop.messages = {whole};
    pop.uidls = {"u1"};
    Add("new", "n2");
    ExpectCheck("UIDL|RETR 2|RETR 1|NOOP|DELE 1|DELE 2|QUIT|");
    EXPECT_EQ(Subjects(Stored(1)), c.mailbox1);
    EXPECT_EQ(Subjects(Stored(2)), c.mailbox2);
    // Wherever a copy stands, it is now the proven message, with the flag it had.
    for (int64_t n : {1, 2}) {
      for (int64_t m = 0; m < GetTocLength(n); ++m) {
        MsgRecord r;
        ReadStoredMsg(n, m, r);
        if (r.Subject != "kept") continue;
        EXPECT_EQ(Record(r), AsStored(whole)) << n;
        EXPECT_EQ(ReadToc(SectionName(m), "Flag", n), "R") << n;
      }
    }
    EXPECT_TRUE(prompter.Texts().empty()) << Joined(prompter.Texts());  // no filter ran for it again
    EXPECT_EQ(KeptFile(), "");
  }
}

// A kept message is fetched again only by a check that fetches: with no new mail (the last
// message stored already) nothing is fetched or deleted. Fetched again far short of its
// size, it stays kept, and the check says so once; whole at the next check, it leaves.
TEST_F(Pop3KeepTest, AKeptMessageStaysUntilACheckHasItWhole) {
  for (bool pipelining : {false, true}) {
    SCOPED_TRACE(pipelining ? "PIPELINING" : "one at a time");
    Fresh("stays");
    const int64_t size = static_cast<int64_t>(kWhole.size());
    StoreKept(kCut, size, true);
    pop = FakePop3();
    pop.pipelining = pipelining;
    pop.messages = {kCut};
    pop.uidls = {"u1"};
    pop.listSizes = {size};
    ExpectCheck("UIDL|QUIT|");
    Add("new", "n2");
    ExpectCheck("UIDL|RETR 2|RETR 1|NOOP|DELE 2|QUIT|");
    EXPECT_EQ(Joined(prompter.Texts()), "1" + std::string(txt::kKeptOnServerSuffix) + "|");
    Purge();
    pop.messages[0] = kWhole;
    Add("newer", "n3");
    prompter.shown.clear();
    ExpectCheck("UIDL|RETR 2|RETR 1|NOOP|DELE 1|DELE 2|QUIT|");
    EXPECT_TRUE(prompter.Texts().empty()) << Joined(prompter.Texts());
    EXPECT_EQ(Record(CopiesOf("u1").at(0)), AsStored(kWhole));
  }
}

// A filter moved a message that came far short of its size into mailbox 2: kept on the
// server, and its copy found there when the message is fetched again whole, replaced in its
// place; the filter does not run again, and mailbox 1 gets nothing.
TEST_F(Pop3KeepTest, AKeptMessageAFilterMovedIsReplacedWhereItWent) {
  Fresh("moved");
  MoveFilter("kept");
  pop.messages = {kCut};
  pop.uidls = {"u1"};
  pop.listSizes = {static_cast<int64_t>(kWhole.size())};
  ExpectCheck("UIDL|RETR 1|NOOP|QUIT|");
  EXPECT_EQ(Joined(prompter.Texts()), "Filter Message: seen|1" + std::string(txt::kKeptOnServerSuffix) + "|");
  pop.messages = {kWhole};
  pop.listSizes.clear();
  Add("new", "n2");
  ExpectCheck("UIDL|RETR 2|RETR 1|NOOP|DELE 1|DELE 2|QUIT|");
  EXPECT_EQ(Subjects(Stored(1)), "new/n2 ");
  ASSERT_EQ(GetTocLength(2), 1);
  EXPECT_EQ(Record(Stored(2)[0]), AsStored(kWhole));
  EXPECT_EQ(ReadToc(SectionName(0), kNotFromServerKey, 2), "1");
  EXPECT_EQ(prompter.Texts().size(), 2u) << Joined(prompter.Texts());
}

// A message copied into the checked mailbox stands for no message of its server: no new
// message is judged by its header for it. A section without an id or that mark (an older
// program's copy, an index rebuilt) takes part until a whole check that judged every listed
// message marks it; a check that passed a message over (too large to store) marks nothing.
TEST_F(Pop3KeepTest, ACopiedInMessageCostsACheckNothing) {
  for (bool pipelining : {true, false}) {
    SCOPED_TRACE(pipelining ? "PIPELINING" : "one at a time");
    Fresh("copied");
    LeaveOnServer(true);
    const CopyMark mark{"AAAAAAAAAAAAAAAA"};
    ASSERT_TRUE(SaveMsgFlagged(1, 0, ParseMessage("Subject: copied\r\n\r\nfrom elsewhere\r\n"), "R", &mark));
    pop = FakePop3();
    pop.top = true;
    pop.pipelining = pipelining;
    Add("one", "n1");
    Add("two", "n2");
    ExpectCheck("UIDL|RETR 1|RETR 2|NOOP|QUIT|");
    // An older copy, without the mark: judged against once, then marked.
    ASSERT_TRUE(SaveMsg(1, GetTocLength(1), ParseMessage("Subject: older\r\n\r\nx\r\n")));
    const std::string older = SectionName(GetTocLength(1) - 1);
    Add("three", "n3");
    ExpectCheck("UIDL|TOP 3 0|RETR 3|NOOP|QUIT|");
    EXPECT_EQ(ReadToc(older, kNotFromServerKey, 1), "1");
    Add("four", "n4");
    ExpectCheck("UIDL|RETR 4|NOOP|QUIT|");
    // Another older copy, and a check that passes its one new message over.
    ASSERT_TRUE(SaveMsg(1, GetTocLength(1), ParseMessage("Subject: oldest\r\n\r\ny\r\n")));
    const std::string oldest = SectionName(GetTocLength(1) - 1);
    Add("huge", "n5");
    pop.retrStatus = "+OK 3000000000 octets";
    prompter.msgAnswers = {MsgResult::Ok};
    CheckNow();
    EXPECT_EQ(ReadToc(oldest, kNotFromServerKey, 1), "");
    pop.retrStatus = "+OK %d octets";
    ExpectCheck("UIDL|TOP 5 0|RETR 5|NOOP|QUIT|");
    EXPECT_EQ(ReadToc(oldest, kNotFromServerKey, 1), "1");
    EXPECT_EQ(Subjects(Stored(1)), "copied/ one/n1 two/n2 older/ three/n3 four/n4 oldest/ huge/n5 ");
  }
}

// A listing that leaves one message's id out: its id is asked for alone, and when none comes
// the message is judged by its header against the copies without an id, so it is stored once,
// not at every check; the new messages behind it are not judged by their headers.
TEST_F(Pop3KeepTest, AMessageWithoutAnIdIsStoredOnce) {
  for (bool top : {false, true})
  for (int mode = 0; mode < 3; ++mode) {
    // The ids in one listing, pipelined or not, or (the listing refused) one UIDL a message.
    const bool pipelining = mode == 0, listing = mode != 2;
    SCOPED_TRACE(std::string(top ? "TOP" : "no TOP") + ", mode " + std::to_string(mode));
    Fresh("noid");
    LeaveOnServer(true);
    pop = FakePop3();
    pop.top = top;
    pop.pipelining = pipelining;
    pop.refuseUidlListing = !listing;
    Add("one", "u1");
    Add("two", "u2");
    Add("three", "u3");
    pop.noId = {2};
    auto ids = [&](int from, int to) {
      std::string out;
      for (int k = from; k <= to; ++k) out += "UIDL " + std::to_string(k) + "|";
      return listing ? std::string() : out;
    };
    const std::string head = listing ? "UIDL|" : "UIDL|UIDL 1|";
    ExpectCheck(head + "RETR 1|UIDL 2|RETR 2|" + ids(3, 3) + "RETR 3|NOOP|QUIT|");
    for (int check = 4; check <= 6; ++check) {
      SCOPED_TRACE(check);
      Add("new" + std::to_string(check), "n" + std::to_string(check));
      const std::string expected = head + "UIDL 2|" + std::string(top ? "TOP 2 0|" : "RETR 2|") + ids(3, check);
      ExpectCheck(expected + "RETR " + std::to_string(check) + "|NOOP|QUIT|");
    }
    EXPECT_EQ(Subjects(Stored(1)), "one/u1 two/ three/u3 new4/n4 new5/n5 new6/n6 ");
  }
}

// A known id at another size is judged by TOP; a TOP answer cut short proves nothing either
// way: the message fetched is compared by its own header, so a lying TOP costs one fetch,
// never a copy.
TEST_F(Pop3KeepTest, ALyingTopCostsAFetchNeverACopy) {
  for (bool pipelining : {false, true}) {
    SCOPED_TRACE(pipelining ? "PIPELINING" : "one at a time");
    Fresh("lying");
    LeaveOnServer(true);
    pop = FakePop3();
    pop.top = true;
    pop.pipelining = pipelining;
    pop.messages = {kWhole};
    pop.uidls = {"u1"};
    CheckNow();
    pop.messages[0] = Read(kWhole);
    pop.topLines = 1;
    Add("new2", "n2");
    ExpectCheck("UIDL|TOP 1 0|RETR 1|RETR 2|NOOP|QUIT|");
    for (int check = 3; check <= 4; ++check) {
      Add("new" + std::to_string(check), "n" + std::to_string(check));
      CheckNow();
    }
    EXPECT_EQ(CopiesOf("u1").size(), 1u);
    EXPECT_EQ(GetTocLength(1), 4);
  }
}

// What decides a kept message's fate, from its copies as found.
TEST(KeptMessageTest, ItsCopiesDecide) {
  using S = KeptCopyState;
  struct Case {
    std::vector<S> copies;
    bool knownGone;
    KeptOutcome outcome;
  };
  const Case cases[] = {
      {{}, true, KeptOutcome::Gone},
      {{}, false, KeptOutcome::StoreNew},
      {{{true, true}}, false, KeptOutcome::Release},
      {{{true, true}, {true, false}}, true, KeptOutcome::Replace},
      {{{true, true}, {false, false}}, true, KeptOutcome::Keep},  // one not read: nothing told
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeKeptCopies(c.copies, c.knownGone), c.outcome) << c.copies.size();

  const KeptId keep{120, "u1", true, {}, {"AAAA", "BBBB"}, {}};
  const KeptId older{120, "u1", false, {}, {}, {}};
  struct Section {
    const char* name;
    SectionFacts facts;
    bool ofKeep, ofOlder;
  };
  const Section sections[] = {
      {"under its id here", {true, "u1", 120, "CCCC", ""}, true, true},
      {"under its id here, no size", {true, "u1", -1, "CCCC", ""}, true, true},
      {"under its id at another size", {true, "u1", 130, "CCCC", ""}, false, false},
      {"under its id elsewhere", {false, "u1", 120, "CCCC", ""}, false, false},
      {"one of its records elsewhere", {false, "", -1, "BBBB", ""}, true, false},
      {"a copy of one", {false, "", -1, "DDDD", "AAAA"}, true, false},
      {"another message", {true, "u2", 120, "EEEE", ""}, false, false},
  };
  for (const Section& s : sections) {
    EXPECT_EQ(IsCopyOfKept(keep, s.facts), s.ofKeep) << s.name;
    EXPECT_EQ(IsCopyOfKept(older, s.facts), s.ofOlder) << s.name;
  }
}

}  // namespace
}  // namespace kesrow::test
