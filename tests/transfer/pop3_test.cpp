// POP3 retrieval through the real engine against a scripted server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "platform/core/file_io.h"
#include "store/ini_access.h"
#include "store/account_settings.h"
#include "store/server_ids.h"
#include "tests/support/transfer_fixture.h"
#include "transfer/transfer_texts.h"

namespace kesrow::test {
namespace {

const std::string kPlain = "Subject: one\r\nFrom: Ann <a@x.test>\r\n\r\nhello\r\n";
const std::string kTricky =
    "Subject: two\r\n\r\n-ERR not a reply\r\n.\r\n..two dots\r\n.\r\nlast line\r\n\r\n\r\n";
const std::string kEmptyBody = "Subject: three\r\n";

// What the stored record holds for a message as the server had it.
std::string AsStored(std::string text) {
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  size_t p = text.find("\r\n\r\n");
  return p == std::string::npos ? text + "\r\n\r\n" : text;
}
std::string Record(const MsgRecord& r) { return r.Header + "\r\n\r\n" + r.Body; }

std::string Subjects(const std::vector<MsgRecord>& stored) {
  std::string s;
  for (const MsgRecord& r : stored) s += r.Subject + "/" + r.UIDL + " ";
  return s;
}

class Pop3Test : public TransferTest {
 protected:
  std::string Commands() { return Joined(pop.commands); }
  // The program started anew, and no earlier check's end out of step marked the account.
  void NewRun() {
    transfer.reset();
    transfer = std::make_unique<MailTransfer>(view, socket);
    InstallTransfer(transfer.get());
    ClearOneStepMark(1);
  }
};

TEST_F(Pop3Test, ChecksNewMailStoresItExactlyAndDeletesIt) {
  pop.messages = {kPlain, kTricky, kEmptyBody};
  Check();
  EXPECT_EQ(Commands(),
            "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|RETR 1|RETR 2|RETR 3|NOOP|DELE 1|DELE 2|DELE 3|QUIT|");
  EXPECT_EQ(socket.RemoteHost(), "pop.test");
  EXPECT_EQ(socket.RemotePort(), 110);
  EXPECT_EQ(socket.LocalPort(), 0);
  auto stored = Stored(1);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(Record(stored[0]), AsStored(kPlain));
  EXPECT_EQ(Record(stored[1]), AsStored(kTricky));  // dot lines and "-ERR" lines intact
  EXPECT_EQ(Record(stored[2]), "Subject: three\r\n\r\n");
  EXPECT_EQ(stored[0].UIDL, "uid1");
  EXPECT_EQ(stored[2].UIDL, "uid3");
  EXPECT_EQ(pop.deletedAtQuit, (std::set<size_t>{1, 2, 3}));
  EXPECT_EQ(view.caption, "&Check Mail");
  EXPECT_FALSE(view.wait);
  // The list grows by the three rows at once, when they are on disk.
  EXPECT_EQ(view.fills, 0);
  EXPECT_EQ(view.stored, (std::vector<FakeView::Stored>{{1, 0, 3}}));
  EXPECT_EQ(sound.played, (std::vector<std::string>{"new.wav"}));
  EXPECT_EQ(view.statuses.front(), "Connecting to mail server...");
  EXPECT_EQ(view.statuses[1], "Connected...");
  EXPECT_EQ(view.statuses[2], "+OK ready\r\n");
  EXPECT_NE(Joined(view.statuses).find("|3 message(s) on server...|Getting Message 1 of 3|"),
            std::string::npos);
  EXPECT_NE(Joined(view.statuses).find("Messages Transferred|+OK bye\r\n|Task Completed|"),
            std::string::npos);
  EXPECT_EQ(progress.unloads, 1);
  EXPECT_EQ(view.progress.back(), 0);
  EXPECT_EQ(transfer->State(), Idle);
  EXPECT_TRUE(prompter.shown.empty());
}

// The header ends at its first empty line whatever its line ends are: a body line that
// looks like a field is no field of the message.
TEST_F(Pop3Test, TheHeaderEndsAtItsFirstEmptyLine) {
  pop.messages = {"Subject: one\n\nSubject: a line of the body\r\n\r\nrest\r\n"};
  Check();
  auto stored = Stored(1);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Subject, "one");
  EXPECT_EQ(stored[0].Body, "Subject: a line of the body\r\n\r\nrest");
}

// The login every check of account "ann" begins with.
const std::vector<std::string> kLogin = {
    "S: +OK ready", "C: USER ann", "S: +OK", "C: PASS secret", "S: +OK logged in",
    "C: CAPA", "S: +OK", "S: UIDL", "S: .", "C: STAT"};
// The witness after the last message fetched: its reply shows the stream in step.
const std::vector<std::string> kWitness = {"C: NOOP", "S: +OK"};

// The server's bytes cut at every position, one byte at a time and at random: the check
// does exactly the same.
TEST_F(Pop3Test, RepliesCutAnywhereGiveTheSameCheck) {
  for (bool pipelining : {false, true}) {
    SCOPED_TRACE(pipelining ? "PIPELINING" : "one at a time");
    DataFolder = MakeTempDir("whole") + "/";
    socket.cuts.clear();
    socket.byteByByte = false;
    socket.randomCuts = nullptr;
    std::vector<std::string> login = kLogin;
    if (pipelining) login.insert(login.end() - 2, "S: PIPELINING");
    Dialogue d(Script({login, {
        "S: +OK 2 999", "C: LIST", "S: +OK", "S: 1 67", "S: 2 16", "S: .",
        "C: UIDL", "S: +OK", "S: 1 uid1", "S: 2 uid2", "S: .",
        "C: RETR 1", "S: +OK 67 octets",  // kTricky, its dots doubled
                     "S: Subject: two", "S: ", "S: -ERR not a reply", "S: ..", "S: ...two dots",
                     "S: ..", "S: last line", "S: ", "S: ", "S: .",
        "C: RETR 2", "S: +OK 16 octets", "S: Subject: three", "S: .",
        "C: NOOP", "S: +OK",
        "C: DELE 1", "S: +OK deleted",
        "C: DELE 2", "S: +OK deleted",
        "C: QUIT", "S: +OK bye"}}));
    Check(d);
    const size_t total = socket.serverOffset;
    auto stored = Stored(1);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(Record(stored[0]), AsStored(kTricky));
    EXPECT_EQ(Record(stored[1]), "Subject: three\r\n\r\n");

    auto again = [&](const char* how, size_t cut) {
      if (HasFailure()) return;  // one broken cut tells enough
      DataFolder = MakeTempDir("cut") + "/";
      view.statuses.clear();
      socket.cuts.clear();
      socket.byteByByte = false;
      socket.randomCuts = nullptr;
      SequenceRandom rnd(cut);
      if (std::string(how) == "at") socket.cuts = {cut};
      if (std::string(how) == "pair") socket.cuts = {cut, cut + 1, cut + 7};
      if (std::string(how) == "bytes") socket.byteByByte = true;
      if (std::string(how) == "random") socket.randomCuts = &rnd;
      d.Rewind();
      Check(d);
      auto got = Stored(1);
      ASSERT_EQ(got.size(), 2u) << how << " " << cut;
      for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Record(got[i]), Record(stored[i])) << how << cut;
      EXPECT_EQ(view.Status(), "Task Completed") << how << " " << cut;
    };
    for (size_t cut = 1; cut < total; ++cut) again("at", cut);
    for (size_t cut = 1; cut < total; cut += 5) again("pair", cut);
    again("bytes", 0);
    for (size_t seed = 1; seed < 20; ++seed) again("random", seed);
  }
}

// Replies that come before their commands were sent: without PIPELINING in the CAPA
// answer one command is answered at a time, so the greeting with the rest behind it is
// out of step and nothing is sent; with it, commands go out together.
TEST_F(Pop3Test, CommandsGoOutTogetherOnlyWhenTheServerPipelines) {
  socket.server = nullptr;
  transfer->cmdCheckMail_Click();
  socket.Pump();
  socket.ServerSends("+OK hi\r\n+OK\r\n+OK\r\n+OK 1 10\r\n+OK 1 u1\r\n+OK 9 octets\r\nSubject: x\r\n.\r\n"
                     "+OK\r\n+OK bye\r\n");
  socket.Pump();
  EXPECT_EQ(socket.sent, "");
  EXPECT_EQ(Joined(prompter.Texts()), "Error: Server said +OK\r\n|");
  EXPECT_EQ(GetTocLength(1), 0);
  EXPECT_EQ(view.caption, "&Check Mail");

  for (bool pipelining : {false, true}) {
    SCOPED_TRACE(pipelining ? "PIPELINING" : "one at a time");
    DataFolder = MakeTempDir("pipe") + "/";
    pop = FakePop3();
    pop.pipelining = pipelining;
    pop.messages = {kPlain, kTricky, kEmptyBody};
    Check();
    // The ids come in one listing either way; pipelined, the first RETR goes alone, and
    // once its reply announced LIST's size the others go out together, and so do the DELEs.
    EXPECT_EQ(Commands(), "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|RETR 1|RETR 2|RETR 3|NOOP|DELE 1|DELE 2|DELE 3|QUIT|");
    size_t most = 0;
    for (const std::string& one : socket.sends) most = std::max<size_t>(most, std::count(one.begin(), one.end(), '\n'));
    EXPECT_EQ(most > 1, pipelining);
    EXPECT_EQ(Subjects(Stored(1)), "one/uid1 two/uid2 three/uid3 ");
    EXPECT_EQ(view.Status(), "Task Completed");
  }
}

struct KnownCase {
  const char* name;
  std::vector<int> known;  // message numbers stored before the check
  bool leave;
  const char* oneByOne;  // the commands after LIST with each id asked alone (the listing refused)
  bool sound;
  const char* listed;  // the commands after LIST with the ids listed: a stored message is never fetched
};

TEST_F(Pop3Test, DuplicatesLeaveOnServerAndTheEnd) {
  const KnownCase cases[] = {
      {"first two stored", {1, 2}, false, "UIDL 1|UIDL 2|UIDL 3|RETR 3|NOOP|DELE 1|DELE 2|DELE 3|QUIT|", true,
       "UIDL|RETR 3|NOOP|DELE 1|DELE 2|DELE 3|QUIT|"},
      {"first two stored, left on server", {1, 2}, true, "UIDL 1|UIDL 2|UIDL 3|RETR 3|NOOP|QUIT|", true,
       "UIDL|RETR 3|NOOP|QUIT|"},
      // No UIDL reply after message 1: the witness proves it.
      {"only the first new", {2, 3}, false, "UIDL 1|RETR 1|UIDL 2|UIDL 3|QUIT|", false, "UIDL|RETR 1|NOOP|QUIT|"},
      {"all stored", {1, 2, 3}, false, "UIDL 1|UIDL 2|UIDL 3|QUIT|", false, "UIDL|QUIT|"},
      {"the middle one stored", {2}, false, "UIDL 1|RETR 1|UIDL 2|UIDL 3|RETR 3|NOOP|DELE 1|DELE 2|DELE 3|QUIT|", true,
       "UIDL|RETR 1|RETR 3|NOOP|DELE 1|DELE 2|DELE 3|QUIT|"},
  };
  for (bool pipelining : {false, true})
  for (bool oneByOne : {false, true})
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(std::string(pipelining ? "PIPELINING" : "one at a time") + (oneByOne ? ", the listing refused" : ""));
    DataFolder = MakeTempDir("known") + "/";
    pop.pipelining = pipelining;
    pop.refuseUidlListing = oneByOne;
    for (int k : c.known) {
      MsgRecord r;
      r.Header = "Subject: old";
      r.UIDL = " uid" + std::to_string(k) + " ";  // compared without the blanks
      SaveMsg(1, GetTocLength(1), r);
    }
    WriteSetting("Opt", c.leave ? "00000001" : "00000000");
    pop.messages = {kPlain, kPlain, kPlain};
    pop.commands.clear();
    sound.played.clear();
    Check();
    EXPECT_EQ(Commands(), "USER ann|PASS secret|CAPA|STAT|LIST|" + (oneByOne ? "UIDL|" + std::string(c.oneByOne) : c.listed))
        << c.name;
    EXPECT_EQ(!sound.played.empty(), c.sound) << c.name;
    EXPECT_EQ(GetTocLength(1), 3) << c.name;
  }
}

TEST_F(Pop3Test, EmptyServerAndRefusedIds) {
  Dialogue empty(Script({kLogin, {"S: +OK 0 0", "C: QUIT", "S: +OK bye"}}));
  Check(empty);
  EXPECT_NE(Joined(view.statuses).find("Done checking mail|+OK bye\r\n|Task Completed|"), std::string::npos);
  EXPECT_TRUE(sound.played.empty());

  // A server that refuses every UIDL: every message is fetched, each without an id, and
  // the id of one message is never carried over to the next.
  pop.commands.clear();
  pop.refuseUidl = true;
  pop.messages = {kPlain, kPlain};
  Check();
  Check();
  EXPECT_EQ(GetTocLength(1), 4);
  for (auto& r : Stored(1)) EXPECT_EQ(r.UIDL, "");
  EXPECT_TRUE(sound.played.empty());
  EXPECT_EQ(Joined(pop.commands).rfind("USER ann|PASS secret|CAPA|STAT|LIST|UIDL|UIDL 1|RETR 1|UIDL 2|RETR 2|NOOP|DELE 1|", 0), 0u);
}

TEST_F(Pop3Test, LeftOnServerASecondCheckFetchesNothingNew) {
  WriteSetting("Opt", "1000001011");  // the first-run options keep nothing on the server
  WriteSetting("Opt", "0000000110");
  pop.messages = {kPlain, kTricky};
  Check();
  pop.commands.clear();
  Check();
  EXPECT_EQ(Commands(), "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|QUIT|");
  EXPECT_EQ(GetTocLength(1), 2);
}

TEST_F(Pop3Test, ThreeHundredMessages) {
  for (int i = 0; i < 300; ++i)
    pop.messages.push_back("Subject: m" + std::to_string(i) + "\r\n\r\nbody " + std::to_string(i) + "\r\n");
  Check();
  ASSERT_EQ(GetTocLength(1), 300);
  auto stored = Stored(1);
  EXPECT_EQ(stored[299].Subject, "m299");
  EXPECT_EQ(stored[299].UIDL, "uid300");
  EXPECT_EQ(pop.deletedAtQuit.size(), 300u);
  EXPECT_EQ(*pop.deletedAtQuit.rbegin(), 300u);
  EXPECT_EQ(transfer->ServerCount(), 300);
  EXPECT_EQ(view.Status(), "Task Completed");
}

// The server's reply to RETR of a message whose subject is `subject`.
std::vector<std::string> RetrOf(const std::string& subject) {
  return {"S: +OK 30 octets", "S: Subject: " + subject, "S: ", "S: hello", "S: ."};
}

// A server that gives one id to two messages: neither is taken for stored unless earlier
// checks stored the id as often, and each leaves the server only once it is stored itself.
TEST_F(Pop3Test, AnIdGivenTwiceIsNoProofThatEitherIsStored) {
  const std::vector<std::string> uidl1 = {"C: UIDL 1", "S: +OK 1 u1"}, uidl2 = {"C: UIDL 2", "S: +OK 2 same"},
                                 uidl3 = {"C: UIDL 3", "S: +OK 3 same"}, uidl4 = {"C: UIDL 4", "S: +OK 4 u4"};
  const std::vector<std::string> retr1 = Script({{"C: RETR 1"}, RetrOf("one")}),
                                 retr2 = Script({{"C: RETR 2"}, RetrOf("two")}),
                                 retr3 = Script({{"C: RETR 3"}, RetrOf("three")}),
                                 retr4 = Script({{"C: RETR 4"}, RetrOf("four")});
  const std::vector<std::string> quit = {"C: QUIT", "S: +OK bye"};
  auto dele = [](std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) {
      out.push_back("C: DELE " + std::to_string(n));
      out.push_back("S: +OK deleted");
    }
    return out;
  };
  struct Case {
    const char* name;
    std::vector<std::string> before;  // ids of the records stored before the check
    bool leave;
    std::vector<std::string> dialogue;
    const char* stored;  // what the check adds, in order
  };
  const Case cases[] = {
      {"nothing known", {}, false,
       Script({{"S: +OK 4 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no"}, uidl1, retr1, uidl2, retr2, uidl3, retr3, uidl4, retr4, kWitness, dele({1, 2, 3, 4}), quit}),
       "one/u1 two/same three/same four/u4 "},
      {"nothing known, the last is the second", {}, false,
       Script({{"S: +OK 3 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no"}, uidl1, retr1, uidl2, retr2, uidl3, retr3, kWitness, dele({1, 2, 3}), quit}),
       "one/u1 two/same three/same "},
      // Message 2 was passed over before its id came again: it is fetched at the end.
      {"stored once before", {"same"}, false,
       Script({{"S: +OK 4 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no"}, uidl1, retr1, uidl2, uidl3, retr3, uidl4, retr4, retr2, kWitness, dele({1, 2, 3, 4}), quit}),
       "one/u1 three/same four/u4 two/same "},
      {"stored once before, the last is the second", {"same"}, false,
       Script({{"S: +OK 3 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no"}, uidl1, retr1, uidl2, uidl3, retr3, retr2, kWitness, dele({1, 2, 3}), quit}),
       "one/u1 three/same two/same "},
      {"stored once before, left on the server", {"same"}, true,
       Script({{"S: +OK 4 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no"}, uidl1, retr1, uidl2, uidl3, retr3, uidl4, retr4, retr2, kWitness, quit}),
       "one/u1 three/same four/u4 two/same "},
      // Stored as often as listed: nothing is fetched again, and neither message leaves.
      {"stored twice before", {"same", "same"}, false,
       Script({{"S: +OK 4 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no"}, uidl1, retr1, uidl2, uidl3, uidl4, retr4, kWitness, dele({1, 4}), quit}),
       "one/u1 four/u4 "},
  };
  auto storeBefore = [&](const std::vector<std::string>& ids) {
    for (const std::string& u : ids) {
      MsgRecord r;
      r.Subject = "old";
      r.Header = "Subject: old";
      r.UIDL = u;
      SaveMsg(1, GetTocLength(1), r);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder = MakeTempDir("twice") + "/";
    storeBefore(c.before);
    WriteSetting("Opt", c.leave ? "00000001" : "00000000");
    Dialogue d(Script({kLogin, c.dialogue}));
    Check(d);
    auto stored = Stored(1);
    stored.erase(stored.begin(), stored.begin() + static_cast<long>(c.before.size()));
    EXPECT_EQ(Subjects(stored), c.stored);
    EXPECT_EQ(view.Status(), "Task Completed");

    // The same with the ids listed first, one at a time and with RETRs in a window: the
    // same messages fetched in the same order.
    for (bool pipelining : {false, true}) {
      DataFolder = MakeTempDir("twice-listed") + "/";
      storeBefore(c.before);
      pop = FakePop3();
      pop.pipelining = pipelining;
      const size_t count = c.dialogue.front() == "S: +OK 4 999" ? 4 : 3;
      for (const char* subject : {"one", "two", "three", "four"})
        if (pop.messages.size() < count) pop.messages.push_back(std::string("Subject: ") + subject + "\r\n\r\nhello\r\n");
      pop.uidls = {"u1", "same", "same", "u4"};
      Check();
      stored = Stored(1);
      stored.erase(stored.begin(), stored.begin() + static_cast<long>(c.before.size()));
      EXPECT_EQ(Subjects(stored), c.stored) << Commands();
      EXPECT_EQ(view.Status(), "Task Completed");
      EXPECT_EQ(Commands().find("UIDL "), std::string::npos) << Commands();
    }
  }
}

// Left on the server, a listing with one id twice is fetched once: the next checks fetch
// nothing, and neither the index nor the dropped-id file grows with them.
TEST_F(Pop3Test, AnIdGivenTwiceLeftOnTheServerIsFetchedOnce) {
  std::string f = DataFolder + "krfilt.ini";
  WriteIni("filt0", "keysubj0", "spam", f);
  WriteIni("filt0", "delete", "1", f);
  WriteIni("filt0", "boolean", "True", f);
  WriteSetting("Opt", "00000001");
  pop.messages = {kPlain, "Subject: spam\r\n\r\nx\r\n", "Subject: two\r\n\r\nx\r\n", kPlain,
                  "Subject: spam again\r\n\r\nx\r\n", "Subject: spam too\r\n\r\nx\r\n"};
  pop.uidls = {"u1", "same", "same", "u4", "junk", "junk"};
  Check();
  EXPECT_EQ(Commands(),
            "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|RETR 1|RETR 2|RETR 3|RETR 4|RETR 5|RETR 6|NOOP|QUIT|");
  EXPECT_EQ(Subjects(Stored(1)), "one/u1 two/same one/u4 ");
  // Each dropped id with its size and its header's proof.
  auto line = [&](size_t i, const char* id) {
    const std::string& m = pop.messages[i];
    return DroppedIdLine({static_cast<int64_t>(m.size()), HeaderProof(m.substr(0, m.find("\r\n\r\n"))), id});
  };
  const std::string lines = line(1, "same") + line(4, "junk") + line(5, "junk");
  std::string dropped;
  ASSERT_TRUE(ReadWholeFile(DroppedIdFilePath(1), dropped));
  EXPECT_EQ(dropped, lines);
  EXPECT_FALSE(FileExists(DroppedUidlFilePath(1)));
  for (int again = 0; again < 2; ++again) {
    pop.commands.clear();
    Check();
    EXPECT_EQ(Commands(), "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|QUIT|");
  }
  EXPECT_EQ(GetTocLength(1), 3);
  ASSERT_TRUE(ReadWholeFile(DroppedIdFilePath(1), dropped));
  EXPECT_EQ(dropped, lines);
}

// A large message while the next RETRs are out already: the question comes before it is
// stored, and Cancel keeps what was stored before it, deleting nothing.
TEST_F(Pop3Test, SizeQuestionWhileFetchingAhead) {
  const std::string large = "Subject: large\r\n\r\n" + std::string(200, 'x') + "\r\n";
  WriteSetting("MaxSize", "100");
  for (MsgResult answer : {MsgResult::Cancel, MsgResult::Ok}) {
    DataFolder = MakeTempDir("ahead") + "/";
    pop = FakePop3();
    pop.pipelining = true;
    pop.messages = {kPlain, large, kPlain};
    prompter.shown.clear();
    prompter.msgAnswers.assign({answer});
    Check();
    const bool ok = answer == MsgResult::Ok;
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(GetTocLength(1), ok ? 3 : 1);
    EXPECT_EQ(pop.deletedAtQuit.size(), ok ? 3u : 0u);
    EXPECT_EQ(view.caption, "&Check Mail");
  }
}

// A server that closes the connection at any point ends the check, never silently
// before its work is done; nothing is deleted without QUIT.
TEST_F(Pop3Test, ServerClosingAtEachStep) {
  for (const char* at : {"greeting", "USER", "PASS", "CAPA", "STAT", "LIST", "UIDL", "RETR 2", "DELE 1", "QUIT"}) {
    DataFolder = MakeTempDir("close") + "/";
    pop = FakePop3();
    pop.messages = {kPlain, kPlain};
    pop.closeAt = at;
    view.statuses.clear();
    Check();
    EXPECT_EQ(view.caption, "&Check Mail") << at;
    EXPECT_TRUE(socket.Idle()) << at;
    EXPECT_TRUE(pop.deletedAtQuit.empty()) << at;
    EXPECT_EQ(view.Status(), std::string(at) == "QUIT" ? "Messages Transferred" : txt::kServerClosed) << at;
    // A message is stored once the reply after it came in step: message 1 waits for RETR 2's
    // status line.
    int stored = std::string(at) == "DELE 1" || std::string(at) == "QUIT" ? 2 : 0;
    EXPECT_EQ(GetTocLength(1), stored) << at;
    EXPECT_TRUE(prompter.shown.empty()) << at;
  }
}

TEST_F(Pop3Test, ServerThatNeverAnswersEndsWithAnErrorStatus) {
  Dialogue silent(Script({kLogin, {"S: +OK 1 99", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: +OK", "S: 1 uid1", "S: .", "C: RETR 1"}}));
  Check(silent);
  EXPECT_EQ(view.caption, "&Cancel");
  clock_->AdvanceMs(119'000);
  transfer->CheckTimeouts();
  EXPECT_EQ(view.caption, "&Cancel");
  clock_->AdvanceMs(1'000);
  transfer->Timer1_Timer();
  EXPECT_EQ(view.caption, "&Check Mail");
  EXPECT_EQ(view.Status(), "Error #10060 - The server stopped answering");
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "Error #0  frmMain Winsock1_Error #10060 The server stopped answering");
  EXPECT_TRUE(silent.Done());  // nothing more sent, no DELE

  // A connection that never opens.
  socket.neverConnect = true;
  Check();
  clock_->AdvanceMs(30'000);
  transfer->CheckTimeouts();
  EXPECT_EQ(view.Status(), "Error #10060 - Connection timed out");
  EXPECT_EQ(view.caption, "&Check Mail");
}

TEST_F(Pop3Test, TimeInABoxOfTheTransferDoesNotCount) {
  // The user leaves each box open for ten minutes, then answers OK.
  prompter.onShow = [this](const FakePrompter::Shown&) { clock_->AdvanceMs(600'000); };
  prompter.msgAnswers = {MsgResult::Ok};
  WriteSetting("MaxSize", "10");
  pop.messages = {kPlain};
  socket.server = &pop;
  transfer->cmdCheckMail_Click();
  socket.Pump();
  transfer->CheckTimeouts();
  EXPECT_EQ(GetTocLength(1), 1);
  EXPECT_EQ(view.Status(), "Task Completed");
  EXPECT_EQ(Joined(prompter.MsgBoxTexts()), "Message is larger than 10 bytes, continue loading?|");
}

TEST_F(Pop3Test, SizeQuestion) {
  pop.messages = {kPlain};
  const std::string size = std::to_string(kPlain.size()), less = std::to_string(kPlain.size() - 1);
  const std::string box = "Message is larger than " + less + " bytes, continue loading?|";
  struct Case { std::string max; std::vector<MsgResult> answers; int stored; std::string box; };
  const Case cases[] = {
      {size, {}, 1, ""},
      {less, {MsgResult::Ok}, 1, box},
      {less, {MsgResult::Cancel}, 0, box},
  };
  for (const Case& c : cases) {
    DataFolder = MakeTempDir("size") + "/";
    WriteSetting("MaxSize", c.max);
    prompter.shown.clear();
    prompter.msgAnswers.assign(c.answers.begin(), c.answers.end());
    pop.commands.clear();
    Check();
    EXPECT_EQ(GetTocLength(1), c.stored) << c.max;
    EXPECT_EQ(Joined(prompter.Texts()), c.box) << c.max;
    if (c.stored == 0) {
      EXPECT_EQ(Commands(), "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|RETR 1|");
    }
    EXPECT_EQ(view.caption, "&Check Mail");
  }
  // A status line without a size asks nothing.
  DataFolder = MakeTempDir("size") + "/";
  pop.retrStatus = "+OK";
  prompter.shown.clear();
  Check();
  EXPECT_EQ(GetTocLength(1), 1);
  EXPECT_TRUE(prompter.shown.empty());
}

// A server that sends a line longer than a reply may hold: the check ends with an error
// at once, nothing of that reply is stored, and without QUIT nothing leaves the server.
TEST_F(Pop3Test, RepliesPastTheirBoundEndTheCheck) {
  struct Case {
    const char* name;
    std::vector<std::string> dialogue;
    int stored;
    const char* text;
  };
  const std::vector<std::string> toRetr2 =
      Script({kLogin,
              {"S: +OK 2 999", "C: LIST", "S: +OK", "S: 1 30", "S: 2 30", "S: .", "C: UIDL", "S: +OK", "S: 1 u1",
               "S: 2 u2", "S: .", "C: RETR 1"},
              RetrOf("one"), {"C: RETR 2"}});
  const Case cases[] = {
      {"greeting", {"S: +OK " + std::string(kMaxReplyLine, 'x')}, 0, txt::kLineTooLong},
      {"STAT reply", Script({kLogin, {"S: +OK 2 " + std::string(kMaxReplyLine, '9')}}), 0, txt::kLineTooLong},
      // Message 1 waits for the status line after it, which never comes whole.
      {"RETR status line", Script({toRetr2, {"S: +OK 10 " + std::string(kMaxReplyLine, 'x')}}), 0, txt::kLineTooLong},
  };
  for (const Case& c : cases) {
    for (bool byteByByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? " byte by byte" : ""));
      DataFolder = MakeTempDir("bound") + "/";
      prompter.shown.clear();
      socket.byteByByte = byteByByte;
      Dialogue d(c.dialogue);
      Check(d);
      EXPECT_EQ(Joined(prompter.Texts()), std::string(c.text) + "|");
      EXPECT_EQ(view.Status(), c.text);
      EXPECT_EQ(view.caption, "&Check Mail");
      EXPECT_TRUE(socket.Idle());
      EXPECT_EQ(GetTocLength(1), c.stored);
    }
  }
}

// A message that sends far more than it announced is read to its end and dropped: it
// stays on the server, its number is told once, and the next messages are fetched.
TEST_F(Pop3Test, AMessageSendingMoreThanAnnouncedIsPassedOver) {
  for (bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
    DataFolder = MakeTempDir("more") + "/";
    prompter.shown.clear();
    socket.byteByByte = byteByByte;
    Dialogue d(Script({kLogin,
                       {"S: +OK 2 999", "C: LIST", "S: +OK", "S: 1 10", "S: 2 30", "S: .", "C: UIDL", "S: +OK",
                        "S: 1 u1", "S: 2 u2", "S: .", "C: RETR 1", "S: +OK 10 octets", "S: Subject: liar", "S: ",
                        "S: " + std::string(20 + kRetrSlack, 'x'), "S: " + std::string(5000, 'y'), "S: .",
                        "C: RETR 2"},
                       RetrOf("two"), {"C: NOOP", "S: +OK", "C: DELE 2", "S: +OK", "C: QUIT", "S: +OK bye"}}));
    Check(d);
    EXPECT_EQ(Subjects(Stored(1)), "two/u2 ");
    EXPECT_EQ(Joined(prompter.Texts()), "Message 1" + std::string(txt::kSentMoreTail) + "|");
    EXPECT_EQ(view.Status(), "Task Completed");
  }
}

// A reply that lacks its data, one with lines of its own, or one given twice, while commands
// are out together: framed by the next lone dot, it takes in the replies behind it. Its data
// opening with a status line gives it away, and held back until the reply after it is in
// step, it never becomes a stored message; the check ends out of step before any DELE, and
// the next honest check stores every message once.
TEST_F(Pop3Test, ARepliesCutShortNeverBecomesAStoredMessage) {
  const std::vector<std::string> capaPipelining = {"C: CAPA", "S: +OK", "S: PIPELINING", "S: ."};
  // One command at a time and pipelined, with the ids asked one by one (the listing
  // refused); pipelined with the ids listed first, RETRs in a window.
  enum Mode { One, PerId, Window };
  auto login = [&](Mode mode) {
    const std::vector<std::string> ids =
        mode == Window ? std::vector<std::string>{"C: UIDL", "S: +OK", "S: 1 id1", "S: 2 id2", "S: 3 id3",
                                                  "S: 4 id4", "S: ."}
                       : std::vector<std::string>{"C: UIDL", "S: -ERR no", "C: UIDL 1", "S: +OK 1 id1"};
    return Script({{"S: +OK ready", "C: USER ann", "S: +OK", "C: PASS secret", "S: +OK logged in"},
                   mode != One ? capaPipelining : std::vector<std::string>{"C: CAPA", "S: -ERR"},
                   {"C: STAT", "S: +OK 4 999", "C: LIST", "S: +OK", "S: 1 30", "S: 2 30", "S: 3 30", "S: 4 30",
                    "S: ."},
                   ids, {"C: RETR 1"}, RetrOf("one")});
  };
  const std::vector<std::string> window = {"C: RETR 2", "C: RETR 3", "C: RETR 4"};
  struct Case {
    const char* name;
    Mode mode;
    std::vector<std::string> rest;  // after message 1
    std::vector<std::string> told;  // the first line shown, whole and byte by byte
    // Stored when pipelined: message 1 waits for a reply that proves it whole.
    const char* stored = "one/id1 ";
  };
  const Case cases[] = {
      // RETR 2 answered by a bare status line: framed up to message 3's end.
      {"RETR without data", PerId,
       Script({{"C: UIDL 2", "S: +OK 2 id2", "C: RETR 2", "S: +OK 30 octets", "C: UIDL 3", "S: +OK 3 id3",
                "C: RETR 3"},
               RetrOf("three"), {"C: UIDL 4", "S: +OK 4 id4", "C: RETR 4"}, RetrOf("four")}),
       {"+OK 30 octets\r\n", "+OK 30 octets\r\n"}},
      {"RETR with a bare +OK", PerId,
       Script({{"C: UIDL 2", "S: +OK 2 id2", "C: RETR 2", "S: +OK", "C: UIDL 3", "S: +OK 3 id3", "C: RETR 3"},
               RetrOf("three"), {"C: UIDL 4", "S: +OK 4 id4", "C: RETR 4"}, RetrOf("four")}),
       {"+OK\r\n", "+OK\r\n"}},
      // In the window: message 3's reply framed as the rest of message 2's.
      {"RETR without data, in the window", Window,
       Script({window, {"S: +OK 30 octets"}, RetrOf("three"), RetrOf("four")}),
       {"+OK 30 octets\r\n", "+OK 30 octets\r\n"}},
      {"RETR with a bare +OK, in the window", Window,
       Script({window, {"S: +OK"}, RetrOf("three"), RetrOf("four")}), {"+OK\r\n", "+OK\r\n"}, ""},
      // A UIDL reply with lines of its own: they frame as an empty message 2, which waits
      // for the reply after it, RETR 2's status line.
      {"UIDL with extra lines", PerId,
       Script({{"C: UIDL 2", "S: +OK 2 id2", "S: +OK 3 id3", "S: .", "C: RETR 2"}, RetrOf("two"),
               {"C: UIDL 3", "S: +OK 3 id3", "C: RETR 3"}, RetrOf("three"), {"C: UIDL 4", "S: +OK 4 id4", "C: RETR 4"},
               RetrOf("four")}),
       {"+OK 30 octets\r\n", "+OK 30 octets\r\n"}},
      // One command at a time: the extra lines come before RETR 2 is sent (whole), or as
      // its reply, whose data is empty (byte by byte), and the real reply answers UIDL 3.
      {"UIDL with extra lines, one at a time", One,
       Script({{"C: UIDL 2", "S: +OK 2 id2", "S: +OK 3 id3", "S: .", "C: RETR 2"}, RetrOf("two"), {"C: UIDL 3"}}),
       {"+OK 3 id3\r\n", "+OK 30 octets\r\n"}},
      {"RETR without data, one at a time", One,
       Script({{"C: UIDL 2", "S: +OK 2 id2", "C: RETR 2", "S: +OK 30 octets", "S: <close>"}}), {"", ""}},
      // A reply given twice: the second stands as RETR 2's status line, and the real one
      // would open the stored message.
      {"UIDL answered twice", PerId,
       Script({{"C: UIDL 2", "S: +OK 2 id2", "S: +OK 2 id2", "C: RETR 2"}, RetrOf("two"),
               {"C: UIDL 3", "S: +OK 3 id3", "C: RETR 3"}, RetrOf("three"), {"C: UIDL 4", "S: +OK 4 id4", "C: RETR 4"},
               RetrOf("four")}),
       {"+OK 2 id2\r\n", "+OK 2 id2\r\n"}},
      // One command at a time: the second reply is out of step at once (whole), or comes
      // after RETR 2 went out (byte by byte).
      {"UIDL answered twice, one at a time", One,
       Script({{"C: UIDL 2", "S: +OK 2 id2", "S: +OK 2 id2", "C: RETR 2"}, RetrOf("two")}),
       {"+OK 2 id2\r\n", "+OK 2 id2\r\n"}},
  };
  for (const Case& c : cases) {
    // Whole, byte by byte, then cut once at every offset (the text shown may then be
    // either, what is stored and sent may not).
    const Dialogue whole(Script({login(c.mode), c.rest}));
    size_t total = 0;
    for (size_t run = 0; run < 2 + total; ++run) {
      const bool byteByByte = run == 1;
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? " byte by byte" : run > 1 ? " cut" : ""));
      if (run > 1 && HasFailure()) break;  // one broken cut tells enough
      DataFolder = MakeTempDir("cut") + "/";
      prompter.shown.clear();
      socket.byteByByte = byteByByte;
      socket.cuts.clear();
      if (run > 1) socket.cuts = {run - 1};
      Dialogue d = whole;
      socket.server = &d;
      transfer->cmdCheckMail_Click();
      socket.Pump();
      if (run == 0) total = socket.serverOffset - 1;
      const std::string told = c.told[byteByByte ? 1 : 0];
      if (run < 2) {
        EXPECT_EQ(Joined(prompter.Texts()), told.empty() ? "" : "Error: Server said " + told + "|");
      }
      EXPECT_EQ(socket.sent.find("DELE"), std::string::npos);
      EXPECT_EQ(socket.sent.find("QUIT"), std::string::npos);
      EXPECT_EQ(view.caption, "&Check Mail");
      // One command at a time, the reply after message 1 may come with the bytes out of step
      // behind it: then message 1 is not proven in step either, and stays on the server.
      const std::string stored = Subjects(Stored(1));
      if (c.mode != One) {
        EXPECT_EQ(stored, c.stored);
      } else {
        EXPECT_TRUE(stored.empty() || stored == "one/id1 ") << stored;
      }

      // Nothing of that check stands for message 2: the honest server's next check stores it.
      socket.byteByByte = false;
      socket.cuts.clear();
      pop = FakePop3();
      pop.pipelining = c.mode != One;
      pop.refuseUidlListing = c.mode != Window;
      pop.messages = {"Subject: one\r\n\r\nhello\r\n", "Subject: two\r\n\r\nhello\r\n",
                      "Subject: three\r\n\r\nhello\r\n", "Subject: four\r\n\r\nhello\r\n"};
      pop.uidls = {"id1", "id2", "id3", "id4"};
      pop.listSizes = {30, 30, 30, 30};
      Check();
      EXPECT_EQ(Subjects(Stored(1)), "one/id1 two/id2 three/id3 four/id4 ");
      // Committed in a window that ended out of step: no proof for a DELE, it stays.
      EXPECT_EQ(pop.deletedAtQuit, (c.mode == Window && *c.stored ? std::set<size_t>{2, 3, 4} : std::set<size_t>{1, 2, 3, 4}));
    }
  }
}

// A reply that does not answer the command it follows (each id asked alone here, the listing
// refused) throws every later reply out of step: the check ends with the server's text at once, stores nothing of that reply, and
// sends no DELE or QUIT, so the server deletes nothing.
TEST_F(Pop3Test, RepliesOutOfStepEndTheCheckBeforeAnyDele) {
  const std::vector<std::string> one = {"S: +OK 1 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no", "C: UIDL 1"};
  struct Case {
    const char* name;
    std::vector<std::string> dialogue;
    // The reply shown after "Error: Server said " and the messages stored, when the
    // server's bytes come whole and byte by byte: one command at a time, bytes before the
    // next command are out of step at once.
    std::vector<std::string> told;
    std::vector<int> stored;
  };
  const Case cases[] = {
      {"a listing for UIDL 1", Script({kLogin, {"S: +OK 3 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no", "C: UIDL 1", "S: +OK", "S: 1 id1", "S: 2 id2",
                                                "S: 3 id3", "S: ."}}), {"1 id1\r\n", "+OK\r\n"}, {0, 0}},
      {"no number", Script({kLogin, one, {"S: +OK id1"}}), {"+OK id1\r\n", "+OK id1\r\n"}, {0, 0}},
      {"no id", Script({kLogin, one, {"S: +OK 1 "}}), {"+OK 1 \r\n", "+OK 1 \r\n"}, {0, 0}},
      {"the wrong number", Script({kLogin, one, {"S: +OK 2 id2"}}), {"+OK 2 id2\r\n", "+OK 2 id2\r\n"}, {0, 0}},
      {"RETR answered by a listing line",
       Script({kLogin, one, {"S: +OK 1 id1", "C: RETR 1", "S: 1 id1", "S: ."}}), {"1 id1\r\n", "1 id1\r\n"}, {0, 0}},
      // A message cut short by a bare dot line: what followed it forges the next UIDL
      // reply, and the next RETR's status line gives it away.
      {"a forged UIDL reply after a message's early end",
       Script({kLogin, {"S: +OK 2 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no", "C: UIDL 1", "S: +OK 1 id1", "C: RETR 1", "S: +OK 60 octets",
                        "S: Subject: one", "S: ", "S: first half", "S: .", "S: +OK 2 id2", "S: second half",
                        "S: .", "C: UIDL 2", "S: +OK 2 id2", "C: RETR 2"},
               RetrOf("two")}),
       {"+OK 2 id2\r\n", "second half\r\n"}, {0, 1}},
      // The rest comes only once the next command went out: the message cut short waited
      // for the reply after it, and is not stored.
      {"a message's early end, the rest after the next command",
       Script({kLogin, {"S: +OK 2 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: -ERR no", "C: UIDL 1", "S: +OK 1 id1", "C: RETR 1",
                        "S: +OK 60 octets", "S: Subject: one", "S: ", "S: first half", "S: .", "C: UIDL 2",
                        "S: second half", "S: ."}}),
       {".\r\n", "second half\r\n"}, {0, 0}},
      // With the sizes listed, the message cut short is far under its size: one command at
      // a time it is stored (byte by byte the forged reply comes after UIDL 2) but proves
      // nothing for a DELE.
      {"a message's early end, sizes listed",
       Script({kLogin, {"S: +OK 2 999", "C: LIST", "S: +OK", "S: 1 60", "S: 2 30", "S: .", "C: UIDL", "S: -ERR no", "C: UIDL 1",
                        "S: +OK 1 id1", "C: RETR 1", "S: +OK 60 octets", "S: Subject: one", "S: ", "S: first half",
                        "S: .", "S: +OK 2 id2", "S: second half", "S: .", "C: UIDL 2", "C: RETR 2"}}),
       {"+OK 2 id2\r\n", "second half\r\n"}, {0, 1}},
  };
  for (const Case& c : cases) {
    for (bool byteByByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? " byte by byte" : ""));
      DataFolder = MakeTempDir("step") + "/";
      NewRun();
      prompter.shown.clear();
      socket.byteByByte = byteByByte;
      Dialogue d(c.dialogue);
      socket.server = &d;
      transfer->cmdCheckMail_Click();
      socket.Pump();
      EXPECT_EQ(Joined(prompter.Texts()), "Error: Server said " + c.told[byteByByte] + "|");
      EXPECT_EQ(GetTocLength(1), c.stored[byteByByte]);
      EXPECT_EQ(socket.sent.find("DELE"), std::string::npos);
      EXPECT_EQ(socket.sent.find("QUIT"), std::string::npos);
      EXPECT_EQ(view.caption, "&Check Mail");
      EXPECT_TRUE(socket.Idle());
    }
  }
}

// The server confirmed the deletion of a stored message (DELE and QUIT answered): a later
// message with the same id is new mail. A check without that confirmation, or a stored
// copy the user deleted since, leaves the id's proof as it was, so nothing is fetched twice.
TEST_F(Pop3Test, AnIdWhoseMessageTheServerDeletedIsNoProofForALaterOne) {
  auto checkWith = [&](const std::string& subject, const char* closeAt = "") {
    pop = FakePop3();
    pop.messages = {"Subject: " + subject + "\r\n\r\nx\r\n"};
    pop.uidls = {"u1"};
    pop.closeAt = closeAt;
    Check();
    return Joined(pop.commands);
  };
  const std::string fetched = "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|RETR 1|NOOP|DELE 1|QUIT|";
  const std::string passedOver = "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|QUIT|";
  EXPECT_EQ(checkWith("first"), fetched);
  EXPECT_EQ(checkWith("sent again"), fetched);
  // No answer to QUIT: the server may still hold it, and it is not fetched again.
  EXPECT_EQ(checkWith("third", "QUIT"), fetched);
  EXPECT_EQ(checkWith("third"), passedOver);
  EXPECT_EQ(Subjects(Stored(1)), "first/u1 sent again/u1 third/u1 ");

  // The user deleted every stored copy: the confirmations go with them, and a copy stored
  // in a check that then breaks off proves its message stored.
  for (int m = 2; m >= 0; --m) DeleteMsg(1, m);
  EXPECT_EQ(checkWith("fourth", "QUIT"), fetched);
  EXPECT_EQ(checkWith("fourth"), passedOver);
  EXPECT_EQ(Subjects(Stored(1)), "fourth/u1 ");

  // Left on the server, nothing is deleted, and a stored id stays its message's proof.
  DataFolder = MakeTempDir("leave") + "/";
  WriteSetting("Opt", "00000001");
  EXPECT_EQ(checkWith("kept"), "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|RETR 1|NOOP|QUIT|");
  EXPECT_EQ(checkWith("kept"), passedOver);
}

// The record of confirmed deletions is not all that stands between a reused id and a
// message deleted unfetched: the size the server gave is kept beside each stored id, and a
// listing that gives the id with another size is new mail, whatever became of the record.
TEST_F(Pop3Test, AReusedIdWithAnotherSizeIsFetchedWhateverTheRecordOfDeletions) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> damage;
    const char* closeAt;  // of the first check
    bool told;            // a failed read of the record is told
  };
  const Case cases[] = {
      {"record deleted", [](const std::string& path) { RemoveFile(path); }, "", false},
      {"record of garbage", [](const std::string& path) { WriteFileAtomic(path, "\x01\x02 zz\r\n\xff\xfe\r\n"); }, "",
       false},
      {"record of 10 MB junk", [](const std::string& path) { WriteFileAtomic(path, std::string(10 << 20, 'j')); }, "",
       false},
      {"record a directory",
       [](const std::string& path) {
         RemoveFile(path);
         mkdir(path.c_str(), 0700);
       },
       "", true},
      {"QUIT committed, no answer", [](const std::string&) {}, "QUIT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder = MakeTempDir("gone") + "/";
    prompter.shown.clear();
    pop = FakePop3();
    pop.messages = {"Subject: first\r\n\r\nx\r\n"};
    pop.uidls = {"u1"};
    pop.closeAt = c.closeAt;
    Check();
    c.damage(GoneUidlFilePath(1));
    pop = FakePop3();
    pop.messages = {"Subject: a later one\r\n\r\nanother text\r\n"};
    pop.uidls = {"u1"};
    Check();
    EXPECT_EQ(Commands(), "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|RETR 1|NOOP|DELE 1|QUIT|");
    EXPECT_EQ(Subjects(Stored(1)), "first/u1 a later one/u1 ");
    const std::string boxes = Joined(prompter.Texts());
    EXPECT_EQ(boxes.find("Cannot read " + GoneUidlFilePath(1)) != std::string::npos, c.told) << boxes;
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '|'), c.told ? 2 : 0) << boxes;  // the write fails too
  }
  // With the size it had, the stored copy stands for it: left on the server, not fetched again.
  DataFolder = MakeTempDir("same") + "/";
  WriteSetting("Opt", "00000001");
  pop = FakePop3();
  pop.messages = {kPlain};
  Check();
  Check();
  EXPECT_EQ(Commands(), "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|RETR 1|NOOP|QUIT|USER ann|PASS secret|CAPA|STAT|LIST|UIDL|QUIT|");
  EXPECT_EQ(Stored(1).size(), 1u);
}

// Ids longer than RFC 1939 allows are compared whole: one of 1,000 bytes left on the server
// is fetched once over three checks, and two that differ only past byte 999 stay two.
TEST_F(Pop3Test, LongIdsAreComparedWhole) {
  WriteSetting("Opt", "00000001");
  const std::string id(1000, 'u');
  pop.messages = {kPlain, kTricky, kEmptyBody};
  pop.uidls = {id, id + "a", id + "b"};
  for (int i = 0; i < 3; ++i) Check();
  EXPECT_EQ(Subjects(Stored(1)).find("/u"), std::string::npos);  // kept by its digest
  ASSERT_EQ(Stored(1).size(), 3u);
  EXPECT_EQ(Stored(1)[0].Subject, "one");
  EXPECT_EQ(Stored(1)[1].Subject, "two");
  EXPECT_EQ(Stored(1)[2].Subject, "three");
  EXPECT_NE(Stored(1)[1].UIDL, Stored(1)[2].UIDL);
  EXPECT_EQ(Commands().find("RETR", Commands().find("QUIT")), std::string::npos);
}

// Memory runs out while a reply arrives: one box, the check ends without QUIT, and what
// was stored before stays.
TEST_F(Pop3Test, OutOfMemoryEndsTheCheckOnce) {
  pop.messages = {kPlain, kPlain, kPlain};
  socket.server = &pop;
  transfer->cmdCheckMail_Click();
  while (!socket.Idle()) {
    socket.Pump(1);
    if (GetTocLength(1) == 1 && socket.badAllocs == 0 && prompter.shown.empty()) socket.badAllocs = 1000;
  }
  EXPECT_EQ(GetTocLength(1), 1);
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_NE(prompter.shown[0].text.find("Out of memory"), std::string::npos) << prompter.shown[0].text;
  EXPECT_EQ(Joined(pop.commands).find("QUIT"), std::string::npos);
  EXPECT_TRUE(pop.deletedAtQuit.empty());
  EXPECT_EQ(view.caption, "&Check Mail");
}

// A message larger than one record of the mailbox can hold is skipped, even when the user
// accepts its size: its data is read and dropped, and it stays on the server.
TEST_F(Pop3Test, AMessageTooLargeToStoreIsSkipped) {
  for (bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
    DataFolder = MakeTempDir("huge") + "/";
    prompter.shown.clear();
    prompter.msgAnswers.assign({MsgResult::Ok});
    socket.byteByByte = byteByByte;
    Dialogue d(Script({kLogin,
                       {"S: +OK 2 999", "C: LIST", "S: +OK", "S: 1 3000000000000", "S: 2 30", "S: .", "C: UIDL",
                        "S: +OK", "S: 1 u1", "S: 2 u2", "S: .", "C: RETR 1", "S: +OK 3000000000000 octets",
                        "S: Subject: huge", "S: ", "S: " + std::string(100, 'x'), "S: .", "C: RETR 2"},
                       RetrOf("two"), {"C: NOOP", "S: +OK", "C: DELE 2", "S: +OK", "C: QUIT", "S: +OK bye"}}));
    Check(d);
    EXPECT_EQ(Subjects(Stored(1)), "two/u2 ");
    EXPECT_EQ(Joined(prompter.Texts()),
              "Message is larger than 50000 bytes, continue loading?|Message 1" +
                  std::string(txt::kTooLargeToStoreTail) + "|");
    EXPECT_EQ(view.Status(), "Task Completed");
  }
  // A connection lost while the data is being dropped leaves nothing behind: the next
  // check stores its first message.
  DataFolder = MakeTempDir("huge-cut") + "/";
  prompter.msgAnswers.assign({MsgResult::Ok});
  socket.byteByByte = false;
  Dialogue cut(Script({kLogin,
                       {"S: +OK 1 999", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: +OK", "S: 1 u1", "S: .",
                        "C: RETR 1", "S: +OK 3000000000000 octets", "S: Subject: huge", "S: <close>"}}));
  Check(cut);
  prompter.shown.clear();
  Dialogue next(Script({kLogin, {"S: +OK 1 99", "C: LIST", "S: +OK", "S: .", "C: UIDL", "S: +OK", "S: 1 u9", "S: .",
                                 "C: RETR 1"}, RetrOf("nine"),
                        {"C: NOOP", "S: +OK", "C: DELE 1", "S: +OK", "C: QUIT", "S: +OK bye"}}));
  Check(next);
  EXPECT_EQ(Subjects(Stored(1)), "nine/u9 ");
}

TEST_F(Pop3Test, ErrorRepliesEndTheCheckWithTheServersText) {
  view.password = "wrong-pw";
  Dialogue refused({"S: +OK ready", "C: USER ann", "S: +OK", "C: PASS wrong-pw", "S: -ERR wrong"});
  Check(refused);
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "Error: Server said  3 -ERR wrong\r\n");
  EXPECT_EQ(view.Status(), "Error: Server said  3 -ERR wrong\r\n");
  EXPECT_EQ(view.caption, "&Check Mail");

  prompter.shown.clear();
  Dialogue odd({"S: * hello"});
  Check(odd);
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "Error: Server said * hello\r\n");
}

TEST_F(Pop3Test, AMessageThatCannotBeStoredStaysOnTheServer) {
  pop.messages = {kPlain, kPlain, kPlain};
  socket.server = &pop;
  transfer->cmdCheckMail_Click();
  // The first message is stored, then the disk is full.
  int stored = 0;
  while (!socket.Idle()) {
    socket.Pump(1);
    if (GetTocLength(1) == 1 && stored == 0) {
      stored = 1;
      SetWriteFaultAfter(0);
    }
    // Message 2 went to the store (and GetTocLength above committed it) once the witness is out.
    if (Joined(pop.commands).find("NOOP") != std::string::npos) SetWriteFaultAfter(-1);
  }
  SetWriteFaultAfter(-1);
  EXPECT_EQ(GetTocLength(1), 2);
  EXPECT_EQ(pop.deletedAtQuit, (std::set<size_t>{1, 3}));
  std::string boxes = Joined(prompter.Texts());
  EXPECT_NE(boxes.find("1 message(s) could not be stored and stay on the server."), std::string::npos)
      << boxes;
}

TEST_F(Pop3Test, CancelStopsTheCheckForGood) {
  pop.messages = {kPlain, kPlain};
  pop.silentAt = "RETR 2";  // only message 1 waits when Cancel comes
  socket.server = &pop;
  transfer->cmdCheckMail_Click();
  while (Joined(pop.commands).find("RETR 1") == std::string::npos) socket.Pump(1);
  ASSERT_EQ(transfer->SendResult(), SendNone);
  transfer->cmdCheckMail_Click();  // the busy caption: cancel
  EXPECT_EQ(view.Status(), "Cancelled");
  EXPECT_EQ(transfer->SendResult(), SendFailed);
  EXPECT_EQ(view.caption, "&Check Mail");
  // The message already waiting was read, but no reply after it proved it in step: it stays
  // on the server, and the next check stores it.
  EXPECT_EQ(GetTocLength(1), 0);
  socket.Pump();
  EXPECT_EQ(Joined(pop.commands).find("QUIT"), std::string::npos);
  EXPECT_TRUE(pop.deletedAtQuit.empty());
  pop.silentAt = "";
  Check();
  EXPECT_EQ(GetTocLength(1), 2);
  EXPECT_EQ(pop.deletedAtQuit, (std::set<size_t>{1, 2}));
}

TEST_F(Pop3Test, ThePasswordNeverShows) {
  view.password = "Pa55-word";
  pop.password = "Pa55-word";
  pop.messages = {kPlain};
  Check();
  view.password = "Pa55-wordX";
  Check();
  std::string everything = Joined(view.statuses) + Joined(prompter.Texts()) + Log() + progress.caption;
  EXPECT_EQ(everything.find("Pa55"), std::string::npos) << everything;
  EXPECT_NE(socket.sent.find("PASS Pa55-wordX\r\n"), std::string::npos);
}

TEST_F(Pop3Test, LineBreaksInTheUserNameSendNothing) {
  view.user = "ann\r\nDELE 1";
  Dialogue d({"S: +OK ready"});
  Check(d);
  EXPECT_EQ(socket.sent, "");
  EXPECT_EQ(Joined(prompter.Texts()),
            "Nothing was sent: a line break or NUL character stands in the user name.|");
  EXPECT_EQ(view.caption, "&Check Mail");
}

TEST_F(Pop3Test, ServerTextForms) {
  struct Case { const char* text; const char* host; int port; bool starts; const char* told = ""; };
  const Case cases[] = {
      {"pop.test:995", "pop.test", 995, true},
      {"pop.test, smtp.test:25", "pop.test", 110, true},
      {"www.hotmail.com:8080", "www.hotmail.com", 8080, true},
      {"pop.test:x", "", 0, false},
      {"pop.test,smtp.test", "", 0, false},
      {"pop.test:12345678901234567890", "", 0, false, "port is not a number from 0 to 65535: 12345678901234567890"},
      {"pop.test:65536", "", 0, false, "65535: 65536"},
  };
  for (const Case& c : cases) {
    socket.SetRemoteHost("");
    socket.SetRemotePort(0);
    prompter.shown.clear();
    view.serverText = c.text;
    transfer->cmdCheckMail_Click();
    EXPECT_EQ(socket.RemoteHost(), c.host) << c.text;
    EXPECT_EQ(socket.RemotePort(), c.port) << c.text;
    EXPECT_EQ(view.caption == "&Cancel", c.starts) << c.text;
    if (c.starts) {
      EXPECT_EQ(transfer->State(), Pop3Session::Number(Pop3Session::PopState::Greeting));
      transfer->EndMailSession();
    } else {
      ASSERT_EQ(prompter.shown.size(), 1u) << c.text;
      EXPECT_NE(prompter.shown[0].text.find("In Subroutine: cmdCheckMail"), std::string::npos);
      EXPECT_NE(prompter.shown[0].text.find(c.told), std::string::npos) << prompter.shown[0].text;
    }
  }
}

TEST_F(Pop3Test, FiltersActOnIncomingMail) {
  WriteSetting("E2", "Copies");
  std::string f = DataFolder + "krfilt.ini";
  WriteIni("filt0", "keysubj0", "spam", f);
  WriteIni("filt0", "delete", "1", f);
  WriteIni("filt0", "boolean", "True", f);
  WriteIni("filt1", "keyfrom0", "a@x.test", f);
  WriteIni("filt1", "copyen", "1", f);
  WriteIni("filt1", "copyto", "2", f);
  WriteIni("filt1", "boolean", "True", f);
  WriteSetting("Opt", "00000001");  // left on the server
  pop.messages = {"Subject: SPAM offer\r\n\r\nx\r\n", kPlain};
  Check();
  EXPECT_EQ(GetTocLength(1), 1);
  EXPECT_EQ(Stored(1)[0].Subject, "one");
  EXPECT_EQ(GetTocLength(2), 1);
  // The dropped message is remembered and not fetched and filtered again.
  pop.commands.clear();
  Check();
  EXPECT_EQ(Commands(), "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|QUIT|");

  // Deleted from the server when nothing is left there.
  WriteSetting("Opt", "00000000");
  DataFolder = MakeTempDir("f") + "/";
  WriteIni("filt0", "keysubj0", "spam", DataFolder + "krfilt.ini");
  WriteIni("filt0", "delete", "1", DataFolder + "krfilt.ini");
  pop.commands.clear();
  Check();
  EXPECT_EQ(pop.deletedAtQuit, (std::set<size_t>{1, 2}));
  EXPECT_EQ(GetTocLength(1), 1);
}

// A filter that moves a message (a copy elsewhere, then drop) leaves it in that copy alone:
// the message leaves the server only once the copy is on disk. A copy that cannot be written
// keeps the message in the checked mailbox.
TEST_F(Pop3Test, AMovedMessageLeavesTheServerOnlyWithItsCopyStored) {
  struct Case {
    const char* name;
    const char* blocked;  // a folder where a file of the target would be, "" for none
    const char* kept;     // what mailbox 1 holds after the check
    std::set<size_t> deleted;
    int notStored;
  };
  const Case cases[] = {
      {"copy stored", "", "kept/uid2 ", {1, 2}, 0},
      {"copy cannot be written", "krmbx2.dat", "one/uid1 kept/uid2 ", {1, 2}, 0},
      // The commit fails for the whole batch.
      {"copy fails at the commit", "krtoc2.ini", "", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder = MakeTempDir("move") + "/";
    WriteSetting("E2", "Moved");
    const std::string f = DataFolder + "krfilt.ini";
    WriteIni("filt0", "keysubj0", "one", f);
    WriteIni("filt0", "moveen", "1", f);
    WriteIni("filt0", "moveto", "2", f);
    WriteIni("filt0", "delete", "1", f);
    WriteIni("filt0", "boolean", "True", f);
    WriteSetting("Opt", "00000000");
    if (*c.blocked) {
      ASSERT_EQ(mkdir((DataFolder + c.blocked).c_str(), 0700), 0);
    }
    pop = FakePop3();
    pop.messages = {kPlain, "Subject: kept\r\n\r\nx\r\n"};
    prompter.shown.clear();
    Check();
    EXPECT_EQ(Subjects(Stored(1)), c.kept);
    EXPECT_EQ(pop.deletedAtQuit, c.deleted);
    if (c.notStored == 0) {
      EXPECT_EQ(Subjects(Stored(2)), *c.blocked ? "" : "one/uid1 ");
    } else {
      std::string boxes = Joined(prompter.Texts());
      EXPECT_NE(boxes.find(std::to_string(c.notStored) + " message(s) could not be stored and stay on the server."),
                std::string::npos)
          << boxes;
    }
  }
}

// The login of account "ann", the CAPA answer with or without PIPELINING (as FakePop3's).
std::vector<std::string> LoginOf(bool pipelining, std::vector<std::string> more = {}) {
  std::vector<std::string> out = {"S: +OK ready", "C: USER ann", "S: +OK", "C: PASS secret", "S: +OK logged in",
                                  "C: CAPA", "S: +OK", "S: USER", "S: UIDL"};
  if (pipelining) out.push_back("S: PIPELINING");
  out.insert(out.end(), more.begin(), more.end());
  out.insert(out.end(), {"S: .", "C: STAT"});
  return out;
}

// Replies sent one at a time: no send holds more than one command.
bool OneCommandPerSend(const std::vector<std::string>& sends) {
  return std::all_of(sends.begin(), sends.end(),
                     [](const std::string& one) { return std::count(one.begin(), one.end(), '\n') <= 1; });
}

// The last message cut at a "." line the server did not double, its rest arriving at every
// delay: with the dot, after the witness (NOOP), after the first DELE, after QUIT. Nothing
// of it is committed before the witness, no QUIT follows a reply out of step, and a copy
// committed on a witness that a later reply belied never lets an honest check delete the
// server's copy; the honest check stores it whole or leaves it where it is.
TEST_F(Pop3Test, TheLastMessageCutShortIsNeverTheProofForItsDeletion) {
  enum Where { WithTheDot, AfterNoop, AfterDele, AfterQuit };
  struct Case {
    const char* name;
    Where where;
    std::vector<std::string> tail;
  };
  const std::vector<std::string> plainTail = {"S: second half", "S: ."};
  // A tail whose first line reads as the witness's reply.
  const std::vector<std::string> okTail = {"S: +OK second half", "S: last", "S: ."};
  const Case cases[] = {
      {"with the dot", WithTheDot, plainTail},        {"with the dot, +OK", WithTheDot, okTail},
      {"after NOOP", AfterNoop, plainTail},           {"after NOOP, +OK", AfterNoop, okTail},
      {"after DELE", AfterDele, plainTail},           {"after DELE, +OK", AfterDele, okTail},
      {"after QUIT, left on the server", AfterQuit, plainTail},
  };
  const std::string whole = "Subject: two\r\n\r\nfirst half\r\n.\r\nsecond half\r\n";
  // One command at a time, with the ids listed or asked one by one (the listing refused);
  // pipelined.
  for (int mode = 0; mode < 3; ++mode) {
    const bool pipelining = mode == 2, oneByOne = mode == 1;
    for (const Case& c : cases) {
      for (bool byteByByte : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (pipelining ? ", PIPELINING" : oneByOne ? ", ids one by one" : "") +
                     (byteByByte ? ", byte by byte" : ""));
        DataFolder = MakeTempDir("cutlast") + "/";
        prompter.shown.clear();
        NewRun();  // an earlier case's end out of step is not remembered
        MsgRecord known;
        known.Subject = "one";
        known.Header = "Subject: one";
        known.UIDL = "u1";
        known.ServerSize = "30";
        SaveMsg(1, 0, known);
        WriteSetting("Opt", c.where == AfterQuit ? "00000001" : "00000000");
        std::vector<std::string> rest = {"S: +OK 2 999", "C: LIST", "S: +OK", "S: 1 30", "S: 2 43", "S: ."};
        auto add = [&](const std::vector<std::string>& v) { rest.insert(rest.end(), v.begin(), v.end()); };
        if (oneByOne) add({"C: UIDL", "S: -ERR no", "C: UIDL 1", "S: +OK 1 u1", "C: UIDL 2", "S: +OK 2 u2"});
        else add({"C: UIDL", "S: +OK", "S: 1 u1", "S: 2 u2", "S: ."});
        add({"C: RETR 2", "S: +OK 43 octets", "S: Subject: two", "S: ", "S: first half", "S: ."});
        if (c.where == WithTheDot) add(c.tail);
        add({"C: NOOP"});
        if (c.where == AfterNoop) add(c.tail);
        add({"S: +OK"});
        add({c.where == AfterQuit ? "C: QUIT" : "C: DELE 1"});
        if (c.where == AfterDele || c.where == AfterQuit) add(c.tail);
        add({c.where == AfterQuit ? "S: +OK bye" : "S: +OK"});
        // After a tail read as DELE 1's reply; pipelined, with DELE 1 whenever it goes.
        if (c.where == AfterDele || (pipelining && c.where != AfterQuit)) add({"C: DELE 2"});
        Dialogue d(Script({LoginOf(pipelining), rest}));
        Play(d, byteByByte);
        const std::string texts = Joined(prompter.Texts());
        EXPECT_EQ(texts.rfind("Error: Server said ", 0), 0u) << texts;
        EXPECT_EQ(view.caption, "&Check Mail");
        EXPECT_EQ(socket.sent.find("QUIT") != std::string::npos, c.where == AfterQuit);
        // The witness and QUIT go alone; pipelined, the DELEs go together.
        if (!pipelining) {
          EXPECT_TRUE(OneCommandPerSend(socket.sends));
        }
        for (const std::string& one : socket.sends) {
          if (one.find("NOOP") != std::string::npos || one.find("QUIT") != std::string::npos) {
            EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 1) << one;
          }
        }
        bool cutStored = false;
        for (const MsgRecord& r : Stored(1)) cutStored |= r.UIDL == "u2";
        // Whole, the rest that came with the dot or the witness gives it away before the commit.
        if (!byteByByte && (c.where == WithTheDot || c.where == AfterNoop)) {
          EXPECT_FALSE(cutStored);
        }

        // The honest server (the same capabilities): the cut copy keeps the server's.
        pop = FakePop3();
        pop.pipelining = pipelining;
        pop.refuseUidlListing = oneByOne;
        pop.messages = {"Subject: one\r\n\r\nhello\r\n", whole};
        pop.uidls = {"u1", "u2"};
        pop.listSizes = {30, 43};
        WriteSetting("Opt", "00000000");
        prompter.shown.clear();
        Check();
        EXPECT_EQ(view.Status(), "Task Completed");
        int wholeCopies = 0, cutCopies = 0;
        for (const MsgRecord& r : Stored(1)) {
          if (r.UIDL != "u2") continue;
          (r.Body == "first half" ? cutCopies : wholeCopies) += 1;
        }
        EXPECT_EQ(cutCopies, cutStored ? 1 : 0);
        EXPECT_EQ(wholeCopies, cutStored ? 0 : 1);
        EXPECT_EQ(pop.deletedAtQuit.contains(2), !cutStored);
        // The last message known: no DELE at all (the check deletes only after a new last one).
        EXPECT_EQ(pop.deletedAtQuit.contains(1), !cutStored);
      }
    }
  }
}

// Two pipelined RETRs answered in swapped order: the data far from LIST's size is out of
// step, nothing is stored, and that account's next checks go one command at a time until
// the server's CAPA answer changes.
TEST_F(Pop3Test, SwappedRepliesEndTheCheckAndTheServerIsNoLongerPipelined) {
  const std::string small = "Subject: one\r\n\r\n" + std::string(132, 'a') + "\r\n";   // 150 bytes
  const std::string large = "Subject: two\r\n\r\n" + std::string(3132, 'b') + "\r\n";  // 3,150 bytes
  auto retrOf = [](const std::string& text) {
    std::vector<std::string> out = {"S: +OK " + std::to_string(text.size()) + " octets"};
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t e = text.find("\r\n", pos);
      out.push_back("S: " + text.substr(pos, e - pos));
      pos = e + 2;
    }
    out.push_back("S: .");
    return out;
  };
  // The ids asked one by one (the listing refused), each RETR with the next UIDL; or
  // listed first, message 1 alone, then RETR 2 and 3 together, answered swapped.
  for (bool window : {false, true})
  for (bool byteByByte : {false, true}) {
    SCOPED_TRACE(std::string(window ? "window, " : "ids one by one, ") + (byteByByte ? "byte by byte" : "whole"));
    DataFolder = MakeTempDir("swap") + "/";
    prompter.shown.clear();
    NewRun();
    Dialogue d(window ? Script({LoginOf(true),
                                {"S: +OK 3 999", "C: LIST", "S: +OK", "S: 1 150", "S: 2 150", "S: 3 3150", "S: .",
                                 "C: UIDL", "S: +OK", "S: 1 u1", "S: 2 u2", "S: 3 u3", "S: .", "C: RETR 1"},
                                retrOf(small), {"C: RETR 2", "C: RETR 3"}, retrOf(large), retrOf(small)})
                      : Script({LoginOf(true),
                                {"S: +OK 2 999", "C: LIST", "S: +OK", "S: 1 150", "S: 2 3150", "S: .", "C: UIDL",
                                 "S: -ERR no", "C: UIDL 1", "S: +OK 1 u1", "C: RETR 1"},
                                retrOf(large), {"C: UIDL 2", "S: +OK 2 u2", "C: RETR 2"}, retrOf(small)}));
    Play(d, byteByByte);
    EXPECT_EQ(Joined(prompter.Texts()), "Error: Server said +OK 3150 octets\r\n|");
    EXPECT_EQ(GetTocLength(1), 0);
    EXPECT_EQ(socket.sent.find("DELE"), std::string::npos);
    EXPECT_EQ(socket.sent.find("QUIT"), std::string::npos);

    // Nothing proven of message 1 either (the reply after it is out of step).
    // The same server again: one command at a time, and both are stored and deleted.
    pop = FakePop3();
    pop.pipelining = true;
    pop.refuseUidlListing = !window;
    pop.messages = {small, large};
    Check();
    EXPECT_TRUE(OneCommandPerSend(socket.sends));
    EXPECT_EQ(Subjects(Stored(1)), "one/uid1 two/uid2 ");
    EXPECT_EQ(pop.deletedAtQuit, (std::set<size_t>{1, 2}));
    // Still the same answer: still one at a time. Another answer: pipelined again.
    pop.messages = {small, large, small};
    pop.deletedAtQuit.clear();
    DataFolder = MakeTempDir("swap-again") + "/";
    Check();
    EXPECT_TRUE(OneCommandPerSend(socket.sends));
    pop.capaExtra = "SASL PLAIN\r\n";
    DataFolder = MakeTempDir("swap-capa") + "/";
    Check();
    EXPECT_FALSE(OneCommandPerSend(socket.sends));
    EXPECT_EQ(Subjects(Stored(1)), "one/uid1 two/uid2 one/uid3 ");
  }
}

// A message whose LIST size is a little more than twice its data: one command at a time it
// follows its own command, so it is stored, told once and kept on the server, and the
// messages after it are fetched; while pipelining the check ends out of step, and the next
// one goes one command at a time. Later checks fetch it no more and never delete it.
TEST_F(Pop3Test, AMessageFarUnderItsListedSizeBlocksNothing) {
  const std::string short1 = "Subject: one\r\n\r\n" + std::string(3040, 'a') + "\r\n";
  // With the ids listed first, the first RETR goes alone: it follows its own command.
  for (const char* mode : {"one at a time", "PIPELINING", "PIPELINING, ids one by one"}) {
    SCOPED_TRACE(mode);
    const bool pipelining = mode[0] == 'P', oneByOne = std::string(mode).find("one by one") != std::string::npos;
    DataFolder = MakeTempDir("under") + "/";
    prompter.shown.clear();
    NewRun();
    pop = FakePop3();
    pop.pipelining = pipelining;
    pop.refuseUidlListing = oneByOne;
    pop.messages = {short1, kPlain};
    pop.listSizes = {6136, static_cast<int64_t>(kPlain.size())};
    Check();
    const std::string told = "1" + std::string(txt::kShortKeptSuffix) + "|";
    if (oneByOne) {
      EXPECT_EQ(Joined(prompter.Texts()).rfind("Error: Server said ", 0), 0u);
      EXPECT_EQ(GetTocLength(1), 0);
      EXPECT_TRUE(pop.deletedAtQuit.empty());
      prompter.shown.clear();
      Check();
    }
    EXPECT_EQ(Joined(prompter.Texts()), told);
    EXPECT_EQ(Subjects(Stored(1)), "one/uid1 one/uid2 ");
    EXPECT_EQ(pop.deletedAtQuit, (std::set<size_t>{2}));
    // The next checks: nothing fetched, nothing told, message 1 stays.
    pop.messages = {short1};
    pop.listSizes = {6136};
    pop.commands.clear();
    pop.deleted.clear();
    pop.deletedAtQuit.clear();
    prompter.shown.clear();
    Check();
    Check();
    EXPECT_EQ(Joined(prompter.Texts()), "");
    EXPECT_EQ(Joined(pop.commands).find("RETR"), std::string::npos);
    EXPECT_TRUE(pop.deletedAtQuit.empty());
    EXPECT_EQ(GetTocLength(1), 2);
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(KeptUidlFilePath(1), kept));
    EXPECT_EQ(kept, "6136 uid1\r\n");
  }
}

// With the ids listed first, the replies in the window prove the message before them only
// by a status line that announces their own LIST size: a message cut short (its rest
// standing where the next reply should) or a reply to another command in the middle of the
// window ends the check there; nothing from that reply on is proof of
// anything, nothing unproven is stored, and no DELE or QUIT goes out. A rest that forms a
// whole reply of the right size is seen only at the end: then nothing committed in the
// window is proof for a DELE. The honest server's next check loses nothing and stores
// nothing twice.
TEST_F(Pop3Test, AFaultInsideTheWindowProvesNothingAfterIt) {
  const std::vector<std::string> head = {"S: +OK 4 999", "C: LIST", "S: +OK", "S: 1 30", "S: 2 30", "S: 3 30",
                                         "S: 4 30", "S: .", "C: UIDL", "S: +OK", "S: 1 id1", "S: 2 id2",
                                         "S: 3 id3", "S: 4 id4", "S: .", "C: RETR 1"};
  const std::vector<std::string> window = {"C: RETR 2", "C: RETR 3", "C: RETR 4"};
  const std::vector<std::string> cutTwo = {"S: +OK 30 octets", "S: Subject: two", "S: ", "S: first half", "S: ."};
  struct Case {
    const char* name;
    std::vector<std::string> replies;  // to RETR 2, 3 and 4
    std::string told;                  // the start of the box
  };
  const Case cases[] = {
      {"a cut message, then the replies behind it",
       Script({cutTwo, {"S: second half", "S: ."}, RetrOf("three"), RetrOf("four")}),
       "Error: Server said second half\r\n"},
      {"a cut message whose rest begins with +OK",
       Script({cutTwo, {"S: +OK second half", "S: last", "S: ."}, RetrOf("three"), RetrOf("four")}),
       "Error: Server said +OK second half\r\n"},
      {"a cut message whose rest is a whole reply",
       Script({cutTwo, {"S: +OK 30 octets", "S: Subject: rest", "S: ", "S: x", "S: ."}, RetrOf("three"),
               RetrOf("four")}),
       "Error: Server said "},
      {"a reply to another command in the middle",
       Script({RetrOf("two"), {"S: +OK 3 id3"}, RetrOf("three"), RetrOf("four")}), "Error: Server said +OK 3 id3\r\n"},
  };
  for (const Case& c : cases) {
    const bool wholeReply = std::string(c.name).find("whole reply") != std::string::npos;
    for (bool byteByByte : {false, true}) {
      // Byte by byte the witness of a whole forged reply goes out before the last reply
      // came, which a transcript cannot follow.
      if (wholeReply && byteByByte) continue;
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ""));
      DataFolder = MakeTempDir("window") + "/";
      prompter.shown.clear();
      NewRun();
      Dialogue d(Script({LoginOf(true), head, RetrOf("one"), window, c.replies}));
      Play(d, byteByByte);
      const std::string texts = Joined(prompter.Texts());
      EXPECT_EQ(texts.rfind(c.told, 0), 0u) << texts;
      EXPECT_EQ(socket.sent.find("DELE"), std::string::npos);
      EXPECT_EQ(socket.sent.find("QUIT"), std::string::npos);
      EXPECT_EQ(view.caption, "&Check Mail");
      // Message 1 was proven by RETR 2's status line; the message before the fault never is.
      if (!wholeReply) {
        EXPECT_EQ(Subjects(Stored(1)), "one/id1 ");
      }

      NewRun();
      pop = FakePop3();
      pop.pipelining = true;
      pop.messages = {"Subject: one\r\n\r\nhello\r\n", "Subject: two\r\n\r\nhello\r\n",
                      "Subject: three\r\n\r\nhello\r\n", "Subject: four\r\n\r\nhello\r\n"};
      pop.uidls = {"id1", "id2", "id3", "id4"};
      pop.listSizes = {30, 30, 30, 30};
      prompter.shown.clear();
      Check();
      EXPECT_EQ(view.Status(), "Task Completed");
      // Each message stored whole or still on the server, none twice.
      const std::vector<MsgRecord> stored = Stored(1);
      for (size_t i = 0; i < pop.messages.size(); ++i) {
        int whole = 0;
        for (const MsgRecord& r : stored) whole += Record(r) == AsStored(pop.messages[i]);
        EXPECT_LE(whole, 1) << i;
        EXPECT_TRUE(whole == 1 || !pop.deletedAtQuit.contains(i + 1)) << i;
      }
      if (!wholeReply) {
        EXPECT_EQ(Subjects(stored), "one/id1 two/id2 three/id3 four/id4 ");
        // Committed in a window that ended out of step: kept on the server, never fetched
        // again.
        EXPECT_EQ(pop.deletedAtQuit, (std::set<size_t>{2, 3, 4}));
        EXPECT_EQ(Joined(pop.commands).find("RETR 1"), std::string::npos);
      }
    }
  }
}

// The listing of ids is held to the rules of one "UIDL n" reply: a line that is not
// "n id", a number out of range, given twice or not listed by LIST is out of step before
// anything is fetched. A refused listing asks the ids one by one; a message the listing
// leaves out is fetched without an id.
TEST_F(Pop3Test, TheListingOfIdsIsHeldToTheRulesOfOneReply) {
  const std::vector<std::string> list = {"S: +OK 3 999", "C: LIST", "S: +OK", "S: 1 30", "S: 2 30", "S: 3 30", "S: .",
                                         "C: UIDL", "S: +OK"};
  const std::vector<std::string> listWithoutTwo = {"S: +OK 3 999", "C: LIST", "S: +OK", "S: 1 30", "S: 3 30", "S: .",
                                                   "C: UIDL", "S: +OK"};
  struct Case {
    const char* name;
    std::vector<std::string> dialogue;
    const char* told;
  };
  const Case cases[] = {
      {"no id", Script({list, {"S: 1 id1", "S: 2 ", "S: ."}}), "2 \r\n"},
      {"no blank", Script({list, {"S: 1 id1", "S: 2", "S: ."}}), "2\r\n"},
      {"no number", Script({list, {"S: id1 1", "S: ."}}), "id1 1\r\n"},
      {"a number out of range", Script({list, {"S: 1 id1", "S: 4 id4", "S: ."}}), "4 id4\r\n"},
      {"number 0", Script({list, {"S: 0 id0", "S: ."}}), "0 id0\r\n"},
      {"a number given twice", Script({list, {"S: 1 id1", "S: 1 id9", "S: ."}}), "1 id9\r\n"},
      {"a number LIST did not give", Script({listWithoutTwo, {"S: 1 id1", "S: 2 id2", "S: ."}}), "2 id2\r\n"},
      {"a bare status line", Script({list, {"S: ", "S: ."}}), "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder = MakeTempDir("idlist") + "/";
    prompter.shown.clear();
    NewRun();
    Dialogue d(Script({LoginOf(true), c.dialogue}));
    Check(d);
    EXPECT_EQ(Joined(prompter.Texts()), std::string("Error: Server said ") + c.told + "|");
    EXPECT_EQ(socket.sent.find("RETR"), std::string::npos);
    EXPECT_EQ(socket.sent.find("QUIT"), std::string::npos);
    EXPECT_EQ(GetTocLength(1), 0);
  }

  DataFolder = MakeTempDir("idlist-refused") + "/";
  NewRun();
  pop = FakePop3();
  pop.pipelining = true;
  pop.refuseUidlListing = true;
  pop.messages = {kPlain, kTricky};
  Check();
  EXPECT_EQ(Commands(), "USER ann|PASS secret|CAPA|STAT|LIST|UIDL|UIDL 1|RETR 1|UIDL 2|RETR 2|NOOP|DELE 1|DELE 2|QUIT|");
  EXPECT_EQ(Subjects(Stored(1)), "one/uid1 two/uid2 ");

  DataFolder = MakeTempDir("idlist-gap") + "/";
  NewRun();
  Dialogue gap(Script({LoginOf(true),
                       {"S: +OK 2 999", "C: LIST", "S: +OK", "S: 1 30", "S: 2 30", "S: .", "C: UIDL", "S: +OK",
                        "S: 1 id1", "S: .", "C: RETR 1"},
                       RetrOf("one"), {"C: RETR 2"}, RetrOf("two"),
                       {"C: NOOP", "S: +OK", "C: DELE 1", "S: +OK", "C: DELE 2", "S: +OK", "C: QUIT", "S: +OK bye"}}));
  Check(gap);
  EXPECT_EQ(Subjects(Stored(1)), "one/id1 two/ ");

  // A count far above what the listing holds costs nothing of its own: the ids are held as
  // the listing gives them.
  DataFolder = MakeTempDir("idlist-count") + "/";
  NewRun();
  prompter.shown.clear();
  Dialogue claimed(Script({LoginOf(true),
                           {"S: +OK 5555555555555 999", "C: LIST", "S: +OK", "S: 1 999", "S: .", "C: UIDL", "S: +OK",
                            "S: 1 id1", "S: .", "C: RETR 1"},
                           RetrOf("one"), {"C: UIDL 2", "S: <close>"}}));
  Check(claimed);
  EXPECT_EQ(Joined(prompter.Texts()).find("memory"), std::string::npos) << Joined(prompter.Texts());
}

// With the ids listed first the RETRs ahead are bounded by LIST's sizes too: a large
// message is not asked for behind another one, so several of them never wait together.
TEST_F(Pop3Test, TheWindowIsBoundedByListedSizes) {
  const std::string big = "Subject: big\r\n\r\n" + std::string(3 * 1024 * 1024, 'b') + "\r\n";
  WriteSetting("MaxSize", "100000000");
  pop = FakePop3();
  pop.pipelining = true;
  pop.messages = {kPlain, big, big, kPlain, kPlain};
  Check();
  EXPECT_EQ(GetTocLength(1), 5);
  std::vector<std::string> retrSends;
  for (const std::string& one : socket.sends)
    if (one.rfind("RETR", 0) == 0) retrSends.push_back(one);
  EXPECT_EQ(retrSends, (std::vector<std::string>{"RETR 1\r\n", "RETR 2\r\n", "RETR 3\r\nRETR 4\r\nRETR 5\r\n"}));
  EXPECT_EQ(pop.deletedAtQuit.size(), 5u);
}

}  // namespace
}  // namespace kesrow::test
