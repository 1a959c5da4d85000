// The end of a POP3 check as dialogues: DELEs in a window and refused ones, a message the
// server will not give, and the one-at-a-time mark of a server that answered out of step,
// kept over a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "store/account_settings.h"
#include "store/server_ids.h"
#include "tests/support/transfer_fixture.h"

namespace kesrow::test {
namespace {

// How the check asks: one command at a time with the ids listed, one at a time with each id
// asked alone (the listing refused), pipelined with RETRs in a window, or as a marked
// server: each id alone without asking for the listing.
enum class Mode { Listed, OneByOne, Window, Marked };

const char* Name(Mode m) { return m == Mode::Listed ? "listed" : m == Mode::OneByOne ? "ids one by one" : "window"; }

// A message of 30 octets as the server sends it, its status line given.
std::vector<std::string> Reply(const std::string& subject, const std::string& status = "+OK 30 octets") {
  return {"S: " + status, "S: Subject: " + subject, "S: ", "S: hello", "S: ."};
}
std::string Text(const std::string& subject) { return "Subject: " + subject + "\r\n\r\nhello\r\n"; }

// A check of account "ann" up to its witness: messages 1 .. n of 30 octets with the ids
// given, each answered by its reply (none: stored already, never asked for). The CAPA answer
// names USER, UIDL, PIPELINING in the window, and `pipelining` asks for it in any mode.
std::vector<std::string> Transcript(Mode mode, const std::vector<std::string>& ids,
                                    const std::vector<std::vector<std::string>>& replies, bool pipelining = false) {
  std::vector<std::string> out = {"S: +OK ready", "C: USER ann", "S: +OK", "C: PASS secret", "S: +OK logged in",
                                  "C: CAPA", "S: +OK", "S: USER", "S: UIDL"};
  if (mode == Mode::Window || pipelining) out.push_back("S: PIPELINING");
  out.insert(out.end(), {"S: .", "C: STAT", "S: +OK " + std::to_string(ids.size()) + " 999", "C: LIST", "S: +OK"});
  for (size_t k = 1; k <= ids.size(); ++k) out.push_back("S: " + std::to_string(k) + " 30");
  out.push_back("S: .");
  const bool alone = mode == Mode::OneByOne || mode == Mode::Marked;
  if (mode == Mode::OneByOne) {
    out.insert(out.end(), {"C: UIDL", "S: -ERR no"});
  } else if (mode != Mode::Marked) {
    out.insert(out.end(), {"C: UIDL", "S: +OK"});
    for (size_t k = 1; k <= ids.size(); ++k) out.push_back("S: " + std::to_string(k) + " " + ids[k - 1]);
    out.push_back("S: .");
  }
  for (size_t k = 1; k <= ids.size(); ++k) {
    const std::string n = std::to_string(k);
    if (alone) out.insert(out.end(), {"C: UIDL " + n, "S: +OK " + n + " " + ids[k - 1]});
    if (replies[k - 1].empty()) continue;
    out.push_back("C: RETR " + n);
    out.insert(out.end(), replies[k - 1].begin(), replies[k - 1].end());
  }
  return out;
}

std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Subjects(const std::vector<MsgRecord>& stored) {
  std::string s;
  for (const MsgRecord& r : stored) s += r.Subject + "/" + r.UIDL + " ";
  return s;
}

class Pop3DeleTest : public TransferTest {
 protected:
  // The program started anew; what it keeps is on disk and in the settings.
  void Restart() {
    transfer.reset();
    transfer = std::make_unique<MailTransfer>(view, socket);
    InstallTransfer(transfer.get());
  }
  // The most commands one send of the last check held, of those that start with `what`.
  size_t MostInOneSend(const std::string& what) {
    size_t most = 0;
    for (const std::string& one : socket.sends)
      if (one.rfind(what, 0) == 0) most = std::max<size_t>(most, std::count(one.begin(), one.end(), '\n'));
    return most;
  }
  std::vector<std::string> GoneIds() {
    std::vector<std::string> ids;
    ReadIdLines(GoneUidlFilePath(1), ids);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

// Pipelined, the DELEs of what is stored go out together once the witness is in; one at a
// time, alone. A refused DELE leaves only its message on the server, unconfirmed, and is told
// once; the others are deleted, and a later check with new mail deletes it.
TEST_F(Pop3DeleTest, ARefusedDeleKeepsOnlyItsMessage) {
  WriteSetting("Opt", "00000000");
  for (Mode mode : {Mode::Listed, Mode::Window})
  for (bool byteByByte : {false, true}) {
    SCOPED_TRACE(std::string(Name(mode)) + (byteByByte ? ", byte by byte" : ""));
    DataFolder = MakeTempDir("dele") + "/";
    prompter.shown.clear();
    socket.byteByByte = byteByByte;
    // In the window the replies come together.
    const std::vector<std::string> deles =
        mode == Mode::Window
            ? std::vector<std::string>{"C: DELE 1", "C: DELE 2", "C: DELE 3", "S: +OK", "S: -ERR message is locked",
                                       "S: +OK"}
            : std::vector<std::string>{"C: DELE 1", "S: +OK", "C: DELE 2", "S: -ERR message is locked", "C: DELE 3",
                                       "S: +OK"};
    Dialogue d(Then(Transcript(mode, {"id1", "id2", "id3"}, {Reply("one"), Reply("two"), Reply("three")}),
                    Then(Then({"C: NOOP", "S: +OK"}, deles), {"C: QUIT", "S: +OK bye"})));
    Check(d);
    EXPECT_EQ(Subjects(Stored(1)), "one/id1 two/id2 three/id3 ");
    EXPECT_EQ(MostInOneSend("DELE"), mode == Mode::Window ? 3u : 1u);
    EXPECT_EQ(Joined(prompter.Texts()),
              "The server would not delete message 2. It stays on the server; a later check that fetches new "
              "mail deletes it.|");
    EXPECT_EQ(view.Status(), "Task Completed");
    // Only the deletions the server confirmed count as gone.
    EXPECT_EQ(GoneIds(), (std::vector<std::string>{"id1", "id3"}));

    // Message 2 is still there, and new mail comes: it is passed over and deleted.
    prompter.shown.clear();
    Dialogue next(Then(Transcript(mode, {"id2", "id4"}, {{}, Reply("four")}),
                       {"C: NOOP", "S: +OK", "C: DELE 1", "S: +OK", "C: DELE 2", "S: +OK", "C: QUIT", "S: +OK bye"}));
    Check(next);
    EXPECT_EQ(Subjects(Stored(1)), "one/id1 two/id2 three/id3 four/id4 ");
    EXPECT_TRUE(prompter.shown.empty()) << Joined(prompter.Texts());
  }
  socket.byteByByte = false;

  // Many messages: the window is bounded, and every DELE is answered in order.
  DataFolder = MakeTempDir("many") + "/";
  pop.pipelining = true;
  for (int i = 0; i < 600; ++i) pop.messages.push_back(Text("m" + std::to_string(i)));
  Check();
  EXPECT_EQ(pop.deletedAtQuit.size(), 600u);
  EXPECT_GT(MostInOneSend("DELE"), 1u);
  EXPECT_LE(MostInOneSend("DELE"), 256u);
  EXPECT_EQ(GoneIds().size(), 600u);
  EXPECT_EQ(view.Status(), "Task Completed");
}

// A DELE reply that is no status line, or one reply too many: the replies are out of step,
// the check ends with the server's text and QUIT never goes, so the server deletes nothing
// and no deletion counts as confirmed.
TEST_F(Pop3DeleTest, DeleRepliesOutOfStepSendNoQuit) {
  WriteSetting("Opt", "00000000");
  struct Case {
    const char* name;
    Mode mode;
    std::vector<std::string> deles;  // after the witness
    const char* told;
  };
  const Case cases[] = {
      {"no status line", Mode::Window,
       {"C: DELE 1", "C: DELE 2", "C: DELE 3", "S: +OK", "S: 2 id2", "S: +OK"}, "2 id2\r\n"},
      {"a reply too many", Mode::Window, {"C: DELE 1", "C: DELE 2", "C: DELE 3", "S: +OK", "S: +OK", "S: +OK", "S: +OK"},
       "+OK\r\n"},
      {"a reply too many, one at a time", Mode::Listed, {"C: DELE 1", "S: +OK", "S: +OK"}, "+OK\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder = MakeTempDir("dele-step") + "/";
    prompter.shown.clear();
    ClearOneStepMark(1);
    Dialogue d(Then(Transcript(c.mode, {"id1", "id2", "id3"}, {Reply("one"), Reply("two"), Reply("three")}),
                    Then({"C: NOOP", "S: +OK"}, c.deles)));
    Play(d, false);
    EXPECT_EQ(Joined(prompter.Texts()), std::string("Error: Server said ") + c.told + "|");
    EXPECT_EQ(socket.sent.find("QUIT"), std::string::npos);
    EXPECT_EQ(view.caption, "&Check Mail");
    EXPECT_TRUE(GoneIds().empty());
    EXPECT_TRUE(ReadOneStepMark(1).has_value());
  }
}

// A RETR answered "-ERR" (a message the server cannot read) is passed over: not stored, not
// deleted, named once at the end, and the messages after it are fetched, one at a time and
// in the window. The next check asks for it again.
TEST_F(Pop3DeleTest, ARefusedMessageBlocksNothingBehindIt) {
  WriteSetting("Opt", "00000000");
  const std::vector<std::string> refused = {"S: -ERR cannot read this message"};
  const std::string told =
      "The server would not give message 2 (-ERR cannot read this message). It stays on the server; the next check "
      "asks for it again.|";
  for (Mode mode : {Mode::Listed, Mode::OneByOne, Mode::Window})
  for (bool byteByByte : {false, true}) {
    SCOPED_TRACE(std::string(Name(mode)) + (byteByByte ? ", byte by byte" : ""));
    DataFolder = MakeTempDir("refused") + "/";
    prompter.shown.clear();
    socket.byteByByte = byteByByte;
    Dialogue d(Then(Transcript(mode, {"id1", "id2", "id3", "id4"}, {Reply("one"), refused, Reply("three"), Reply("four")}),
                    {"C: NOOP", "S: +OK", "C: DELE 1", "S: +OK", "C: DELE 3", "S: +OK", "C: DELE 4", "S: +OK",
                     "C: QUIT", "S: +OK bye"}));
    Check(d);
    EXPECT_EQ(Subjects(Stored(1)), "one/id1 three/id3 four/id4 ");
    EXPECT_EQ(Joined(prompter.Texts()), told);
    EXPECT_EQ(view.Status(), "Task Completed");

    // Refused again: told again, nothing deleted. Then given: stored and deleted.
    prompter.shown.clear();
    Dialogue again(Then(Transcript(mode, {"id2"}, {refused}), {"C: QUIT", "S: +OK bye"}));
    Check(again);
    EXPECT_EQ(Joined(prompter.Texts()),
              "The server would not give message 1 (-ERR cannot read this message). It stays on the server; the next "
              "check asks for it again.|");
    Dialogue given(Then(Transcript(mode, {"id2"}, {Reply("two")}),
                        {"C: NOOP", "S: +OK", "C: DELE 1", "S: +OK", "C: QUIT", "S: +OK bye"}));
    Check(given);
    EXPECT_EQ(Subjects(Stored(1)), "one/id1 three/id3 four/id4 two/id2 ");
  }
}

// A refusal proves nothing of the message held back before it: a message cut at a "." line
// the server did not double, whose rest opens with a "-ERR" line, is not stored; the check
// ends at the rest's next line, and the honest check stores every message once.
TEST_F(Pop3DeleTest, ARefusalProvesNothingOfTheMessageBeforeIt) {
  WriteSetting("Opt", "00000000");
  const std::vector<std::string> cut = {"S: +OK 30 octets", "S: Subject: one", "S: ", "S: first half", "S: .",
                                        "S: -ERR not a reply", "S: second half", "S: ."};
  for (Mode mode : {Mode::Listed, Mode::OneByOne, Mode::Window})
  for (bool byteByByte : {false, true}) {
    SCOPED_TRACE(std::string(Name(mode)) + (byteByByte ? ", byte by byte" : ""));
    DataFolder = MakeTempDir("no-proof") + "/";
    prompter.shown.clear();
    ClearOneStepMark(1);
    Dialogue d(Transcript(mode, {"id1", "id2", "id3"}, {cut, Reply("two"), Reply("three")}));
    Play(d, byteByByte);
    EXPECT_EQ(Joined(prompter.Texts()).rfind("Error: Server said ", 0), 0u) << Joined(prompter.Texts());
    EXPECT_EQ(GetTocLength(1), 0);
    EXPECT_EQ(socket.sent.find("DELE"), std::string::npos);
    EXPECT_EQ(socket.sent.find("QUIT"), std::string::npos);

    pop = FakePop3();
    pop.pipelining = mode == Mode::Window;
    pop.refuseUidlListing = mode == Mode::OneByOne;
    pop.messages = {Text("one"), Text("two"), Text("three")};
    pop.uidls = {"id1", "id2", "id3"};
    prompter.shown.clear();
    Check();
    EXPECT_EQ(Subjects(Stored(1)), "one/id1 two/id2 three/id3 ");
    EXPECT_EQ(pop.deletedAtQuit, (std::set<size_t>{1, 2, 3}));
  }
}

// A status line without its size, or with another, while the status lines are the proof (in
// the window, or one command at a time with the ids listed): the check ends out of step, and
// the account's server is marked. The mark outlives a restart: each check then goes one
// command at a time with each id asked alone, so the message costs one check, once. It holds
// for that server only, and goes when the server's capability names change.
TEST_F(Pop3DeleTest, TheMarkOfAServerOutOfStepOutlivesARestart) {
  WriteSetting("Opt", "00000000");
  struct Case {
    const char* name;
    Mode mode;
    const char* status;  // of message 3
  };
  const Case cases[] = {
      {"bare +OK in the window", Mode::Window, "+OK"},
      {"another size in the window", Mode::Window, "+OK 4901 octets"},
      {"bare +OK one at a time", Mode::Listed, "+OK"},
  };
  const std::vector<std::string> ids = {"id1", "id2", "id3", "id4"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder = MakeTempDir("mark") + "/";
    prompter.shown.clear();
    ClearOneStepMark(1);
    Dialogue first(Transcript(c.mode, ids, {Reply("one"), Reply("two"), Reply("three", c.status), Reply("four")}));
    Play(first, false);
    EXPECT_EQ(Joined(prompter.Texts()), "Error: Server said " + std::string(c.status) + "\r\n|");
    EXPECT_EQ(socket.sent.find("DELE"), std::string::npos);

    // Started anew, the same server: one command at a time, each id alone; the same message
    // is taken, and everything new is stored once.
    Restart();
    prompter.shown.clear();
    const std::vector<std::string> second = Transcript(
        Mode::Marked, ids, {{}, Reply("two"), Reply("three", c.status), Reply("four")}, c.mode == Mode::Window);
    // Message 1 was committed on a status line in a check that ended out of step: it stays
    // on the server.
    Dialogue d2(Then(second, {"C: NOOP", "S: +OK", "C: DELE 2", "S: +OK", "C: DELE 3", "S: +OK", "C: DELE 4", "S: +OK",
                              "C: QUIT", "S: +OK bye"}));
    Check(d2);
    EXPECT_EQ(Subjects(Stored(1)), "one/id1 two/id2 three/id3 four/id4 ");
    EXPECT_TRUE(prompter.shown.empty()) << Joined(prompter.Texts());
    for (const std::string& one : socket.sends) EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 1) << one;

    // Another server of the account is not marked; the mark stays for this one.
    pop = FakePop3();
    pop.pipelining = c.mode == Mode::Window;
    pop.messages = {Text("five")};
    pop.uidls = {"id5"};
    view.serverText = "pop.test:1110";
    Check();
    EXPECT_NE(Joined(pop.commands).find("|LIST|UIDL|RETR 1|"), std::string::npos) << Joined(pop.commands);
    ASSERT_TRUE(ReadOneStepMark(1).has_value());
    EXPECT_EQ(ReadOneStepMark(1)->server, "pop.test:110");

    // Other capabilities: the ids are listed again, and the mark is gone.
    view.serverText = "pop.test";
    pop.messages = {Text("six")};
    pop.uidls = {"id6"};
    pop.capaExtra = "SASL PLAIN\r\n";
    pop.commands.clear();
    Restart();
    Check();
    EXPECT_NE(Joined(pop.commands).find("|LIST|UIDL|RETR 1|"), std::string::npos) << Joined(pop.commands);
    EXPECT_FALSE(ReadOneStepMark(1).has_value());
  }
}

}  // namespace
}  // namespace kesrow::test
