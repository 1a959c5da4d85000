// SMTP sending, the send queue and Send Queued Messages against a scripted server.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "composer/send_command.h"
#include "store/ini_access.h"
#include "store/outbox_copy.h"
#include "tests/support/transfer_fixture.h"
#include "transfer/transfer_texts.h"

namespace kesrow::test {
namespace {

class SmtpTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    WriteSetting("A1", "pop.test, mail.test:587");
    WriteSetting("R1", "Ann <r@x.test>");
    WriteSetting("N1", "Ann Sender");
    WriteSetting("smtp", "smtp.test:2525");
    socket.server = &smtp;
  }
  SendJob Job(std::string to = "b@y.test", std::string body = "\r\nhello there") {
    return {to, 1, "greetings", body};
  }
  void Send(int64_t account = 1) {
    transfer->StartSendSession(account);
    socket.Pump();
  }
  void Send(Dialogue& dialogue) {
    socket.server = &dialogue;
    Send();
    ExpectPlayed(dialogue);
  }
  std::string Commands() { return Joined(smtp.commands); }
  // An Outbox copy as the composer stores it.
  std::string StoreCopy(const std::string& flag, const std::string& account = "1",
                        const std::string& replyTo = "OUTBOX1990") {
    MsgRecord r = ParseHeaders("Reply-To: " + replyTo + "\r\nFrom: Ann <r@x.test> " + account +
                               "\r\nTo: b@y.test\r\nSubject: queued " +
                               std::to_string(GetTocLength(0)) +
                               "\r\nContent-Type: text/plain; charset=us-ascii");
    r.Body = "queued text";
    int64_t m = GetTocLength(0);
    SaveMsg(0, m, r);
    WriteToc("Msg" + std::to_string(m), "Flag", flag, 0);
    return ReadToc("Msg" + std::to_string(m), "MsgID", 0);
  }
  std::string Flag(int64_t m) { return ReadToc("Msg" + std::to_string(m), "Flag", 0); }
};

// What is said of a server whose mail stays queued: "mail.test:587", or several.
std::string Held(const std::string& servers) { return txt::kHeldHead + servers + txt::kHeldTail; }

// Jobs as one text, field by field, to compare what the queue holds.
std::string Described(const std::vector<SendJob>& jobs) {
  std::string s;
  for (const SendJob& j : jobs) s += "[" + j.recipients + "|" + std::to_string(j.account) + "|" + j.subject + "|" + j.body + "]";
  return s;
}
std::string Queued() {
  std::vector<SendJob> jobs;
  for (const QueuedSendJob& q : SendQueue) jobs.push_back(q.job);
  return Described(jobs);
}

// The header block of a message from account 1 to `to`, the `count`th of this run.
std::vector<std::string> HeaderBlock(const std::string& to, const std::string& count = "1") {
  return {"C: Message-Id: <0.8.0.32.03052024140309." + count + ".*@smtp.test>",
          "C: X-Mailer: Kesrow Mail v0.80b23 [en]",
          "C: Date: 05 Mar 2024 14:03:09 +0000",
          "C: Reply-to: r@x.test",
          "C: Mime-Version: 1.0",
          "C: To:\t" + to,
          "C: From:\tAnn Sender <r@x.test>",
          "C: Subject: greetings"};
}

TEST_F(SmtpTest, OneMessageGoesOutWithItsHeaderBlock) {
  Dialogue d(Script({{
      "S: 220 fake ready",
      "C: HELO client.test",   "S: 250 fake",
      "C: RSET",               "S: 250 OK",
      "C: MAIL FROM:<r@x.test>", "S: 250 OK",
      "C: RCPT TO:<b@y.test>", "S: 250 OK",
      "C: DATA",               "S: 354 go ahead"},
      HeaderBlock("Bob <b@y.test>"),
      {"C: ", "C: " + std::string(100, 'x'), "C: .", "S: 250 OK queued",
       "C: QUIT", "S: 221 bye"}}));
  QueueSendJob(Job("Bob <b@y.test>", "\r\n" + std::string(100, 'x')));
  Send(d);
  EXPECT_EQ(socket.RemoteHost(), "mail.test");
  EXPECT_EQ(socket.RemotePort(), 587);
  EXPECT_EQ(transfer->SendResult(), SendOk);
  EXPECT_TRUE(SendQueue.empty());
  EXPECT_EQ(view.progress, (std::vector<int>{10, 17, 34, 51, 68, 78, 85, 100, 0}));
  EXPECT_EQ(view.statuses.front(), "Connecting to mail server...");
  EXPECT_NE(Joined(view.statuses).find("Messages Transferred|221 bye\r\n|Task Completed|"),
            std::string::npos);
  EXPECT_EQ(view.caption, "&Check Mail");
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(SmtpTest, RecipientsJobsAndSenders) {
  WriteSetting("E2", "Other");
  WriteSetting("A2", "pop2.test, mail.test:587");  // one server: both jobs in one session
  WriteSetting("R2", "o@z.test");
  QueueSendJob(Job("Ann <a@x.test>, b@y.test ,c@z.test"));
  SendJob second = Job("d@w.test");
  second.account = 2;
  QueueSendJob(second);
  Send();
  EXPECT_EQ(Commands(),
            "HELO client.test|RSET|MAIL FROM:<r@x.test>|RCPT TO:<a@x.test>|RCPT TO:<b@y.test>|"
            "RCPT TO:<c@z.test>|DATA|<end of data>|RSET|MAIL FROM:<o@z.test>|RCPT TO:<d@w.test>|"
            "DATA|<end of data>|QUIT|");
  ASSERT_EQ(smtp.received.size(), 2u);
  EXPECT_NE(smtp.received[0].data.find("To:\tAnn <a@x.test>, b@y.test ,c@z.test\r\n"), std::string::npos);
  // Without a name, no "False" stands in its place.
  EXPECT_NE(smtp.received[1].data.find("From:\t<o@z.test>\r\n"), std::string::npos);
  EXPECT_EQ(smtp.received[1].data.find("False"), std::string::npos);
  EXPECT_NE(smtp.received[0].data.substr(0, 60), smtp.received[1].data.substr(0, 60));
  EXPECT_EQ(transfer->SendResult(), SendOk);
}

TEST_F(SmtpTest, TheDataIsTheComposedMessageStuffedWhole) {
  WriteSetting("N1", "Ren\xC3\xA9");
  SendJob job = Job("Jos\xC3\xA9 <b@y.test>", "\r\nbody\n.line");
  job.subject = "Caf\xC3\xA9";
  QueueSendJob(job);
  Send();
  ASSERT_EQ(smtp.received.size(), 1u);
  const std::string& d = smtp.received[0].data;
  EXPECT_NE(d.find("To:\t=?utf-8?B?Sm9zw6k=?= <b@y.test>\r\nFrom:\t=?utf-8?B?UmVuw6k=?= <r@x.test>\r\n"
                   "Subject: =?utf-8?B?Q2Fmw6k=?=\r\n\r\nbody\r\n.line\r\n"),
            std::string::npos)
      << d;
  // A line beginning with a dot right after the header block cannot end the data early.
  smtp = FakeSmtp();
  job.body = ".\r\n\r\nbody";
  QueueSendJob(job);
  Send();
  ASSERT_EQ(smtp.received.size(), 1u);
  EXPECT_NE(smtp.received[0].data.find("?=\r\n.\r\n\r\nbody"), std::string::npos);
  EXPECT_EQ(Commands(), "HELO client.test|RSET|MAIL FROM:<r@x.test>|RCPT TO:<b@y.test>|DATA|<end of data>|QUIT|");
}

TEST_F(SmtpTest, BodiesGoOutInSlicesOf500) {
  struct Case { size_t size; std::vector<size_t> pieces; };
  const Case cases[] = {{499, {499 + 5}}, {500, {500, 5}}, {1200, {500, 500, 205}}};
  for (const Case& c : cases) {
    smtp = FakeSmtp();
    QueueSendJob(Job("b@y.test", std::string(c.size, 'y')));
    Send();
    // After DATA: the send of the header block, then the body.
    auto& s = socket.sends;
    size_t data = std::find(s.begin(), s.end(), "DATA\r\n") - s.begin();
    std::vector<size_t> pieces;
    for (size_t i = data + 2; i + 1 < s.size(); ++i) pieces.push_back(s[i].size());
    EXPECT_EQ(pieces, c.pieces) << c.size;
    ASSERT_EQ(smtp.received.size(), 1u);
    EXPECT_EQ(smtp.received[0].data.substr(smtp.received[0].data.size() - c.size - 2), std::string(c.size, 'y') + "\r\n");
  }
  // A long body with a second job behind it: the acceptance of the first starts the second.
  smtp = FakeSmtp();
  QueueSendJob(Job("a@x.test", std::string(1300, 'z')));
  QueueSendJob(Job("b@y.test", "\r\nshort"));
  Send();
  EXPECT_EQ(smtp.received.size(), 2u);
  EXPECT_EQ(Joined(smtp.commands).find("QUIT"), Joined(smtp.commands).size() - 5);
}

TEST_F(SmtpTest, DotsAndBareLineBreaksCannotEndTheData) {
  QueueSendJob(Job("b@y.test", "\r\n.\r\nline\n.\nend\r."));
  Send();
  ASSERT_EQ(smtp.received.size(), 1u);
  const std::string& d = smtp.received[0].data;
  EXPECT_EQ(d.substr(d.find("\r\n\r\n") + 4), ".\r\nline\r\n.\r\nend\r\n.\r\n");
}

TEST_F(SmtpTest, MultiLineRepliesAndRepliesCutAnywhere) {
  Dialogue d(Script({{
      "S: 220-fake.test ready", "S: 220-more text", "S: 220 done",
      "C: HELO client.test",    "S: 250-fake.test", "S: 250-SIZE 1000", "S: 250 HELP",
      "C: RSET",                "S: 250 OK",
      "C: MAIL FROM:<r@x.test>", "S: 250 OK",
      "C: RCPT TO:<b@y.test>",  "S: 250 OK",
      "C: DATA",                "S: 354 go ahead"},
      HeaderBlock("b@y.test", "*"),  // one message more at every cut
      {"C: ", "C: hello there", "C: .", "S: 250 OK queued", "C: QUIT", "S: 221-bye", "S: 221 now"}}));
  QueueSendJob(Job());
  Send(d);
  const size_t total = socket.serverOffset;
  EXPECT_EQ(transfer->SendResult(), SendOk);
  for (size_t cut = 1; cut < total && !HasFailure(); ++cut) {
    socket.cuts = {cut, cut + 3};
    QueueSendJob(Job());
    d.Rewind();
    Send(d);
    ASSERT_EQ(transfer->SendResult(), SendOk) << cut;
    ASSERT_TRUE(SendQueue.empty()) << cut;
  }
}

struct Refusal {
  const char* command;
  const char* reply;
  std::string box;
  bool jobStays;
};

TEST_F(SmtpTest, RefusalsShowTheStateAndTheReply) {
  // A refusal of the message itself is told at the end in the box of refused messages.
  const std::string refused = std::string(txt::kRefusedHead) + "\r\ngreetings: ";
  const std::string putOff = std::string(txt::kPutOffHead) + "\r\ngreetings: ";
  // A server that cannot be greeted, or is closing, keeps its mail and says so.
  const Refusal cases[] = {
      {"<greeting>", "554 go away\r\n", "30Error: Server said 554 go away\r\n" + Held("mail.test:587"), true},
      {"HELO", "501 bad\r\n", "31 Error: Server said 501 bad\r\n" + Held("mail.test:587"), true},
      {"RSET", "421 closing\r\n", "32Error: Server said 421 closing\r\n" + Held("mail.test:587"), true},
      {"MAIL", "553 no\r\n", refused + "553 no", false},
      {"RCPT", "450 busy\r\n", putOff + "450 busy", true},
      {"DATA", "554 no data\r\n", refused + "554 no data", false},
      {"<end>", "552 too big\r\n", refused + "552 too big", false},
      {"<end>", "451 try later\r\n", putOff + "451 try later", true},
      {"<end>", "421 closing\r\n", "Error: Server said 421 closing\r\n" + Held("mail.test:587"), true},
  };
  for (const Refusal& c : cases) {
    smtp = FakeSmtp();
    SendQueue.clear();
    prompter.shown.clear();
    std::string cmd = c.command;
    if (cmd == "<greeting>") smtp.greeting = c.reply;
    else if (cmd == "<end>") smtp.endReply = c.reply;
    else smtp.replies[cmd] = c.reply;
    QueueSendJob(Job());
    Send();
    ASSERT_EQ(prompter.shown.size(), 1u) << cmd;
    EXPECT_EQ(prompter.shown[0].text, c.box);
    EXPECT_EQ(transfer->SendResult(), SendFailed) << cmd;
    EXPECT_EQ(view.caption, "&Check Mail") << cmd;
    // A permanent refusal of the message takes it out of the queue; anything else keeps it.
    EXPECT_EQ(!SendQueue.empty(), c.jobStays) << cmd;
  }
  // The refused end of a first message, seen in the state that starts the next one: the
  // next one goes out all the same.
  smtp = FakeSmtp();
  SendQueue.clear();
  prompter.shown.clear();
  smtp.endReplies = {"554 spam\r\n"};
  QueueSendJob(Job("a@x.test"));
  QueueSendJob(Job("b@y.test"));
  Send();
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, refused + "554 spam");
  EXPECT_EQ(smtp.received.size(), 2u);
  EXPECT_TRUE(SendQueue.empty());
  EXPECT_EQ(transfer->SendResult(), SendFailed);
}

// A server that answers while the data goes out: what it answers cannot be told, and a
// command sent now would be read as text of the message. The connection is left as it is,
// and the message stays queued.
TEST_F(SmtpTest, AReplyInTheMiddleOfTheDataLeavesTheServer) {
  struct AnswersInTheData : FakeSocket::Server {
    FakeSmtp smtp;
    std::string reply;
    void Connected(FakeSocket& s) override { smtp.Connected(s); }
    void Received(FakeSocket& s, const std::string& bytes) override {
      smtp.Received(s, bytes);
      if (bytes.find("Subject: ") != std::string::npos) s.ServerSends(reply);
    }
  };
  for (const char* reply : {"451 4.3.0 out of step\r\n", "354 go ahead\r\n"}) {
    SCOPED_TRACE(reply);
    SendQueue.clear();
    prompter.shown.clear();
    AnswersInTheData server;
    server.reply = reply;
    socket.server = &server;
    QueueSendJob(Job("b@y.test", "\r\n" + std::string(1200, 'y')));
    Send();
    const std::string data = socket.sent.substr(socket.sent.find("DATA\r\n") + 6);
    EXPECT_EQ(data.find("RSET"), std::string::npos);
    EXPECT_EQ(data.find("\r\n.\r\n"), std::string::npos);  // never ended, so never taken
    EXPECT_EQ(data.find("Message-Id: ", 1), std::string::npos);  // one header block
    EXPECT_EQ(prompter.MsgBoxTexts(),
              std::vector<std::string>{"35Error: Server said " + std::string(reply) + Held("mail.test:587")});
    EXPECT_EQ(Queued(), Described({Job("b@y.test", "\r\n" + std::string(1200, 'y'))}));
    EXPECT_EQ(transfer->SendResult(), SendFailed);
    EXPECT_EQ(view.caption, "&Check Mail");
  }
}

TEST_F(SmtpTest, Accepts251ForRecipients) {
  Dialogue d(Script({{
      "S: 220 fake ready",
      "C: HELO client.test",     "S: 250 fake",
      "C: RSET",                 "S: 250 OK",
      "C: MAIL FROM:<r@x.test>", "S: 250 OK",
      "C: RCPT TO:<a@x.test>",   "S: 251 forwarded",
      "C: RCPT TO:<b@y.test>",   "S: 251 forwarded",
      "C: DATA",                 "S: 354 go ahead"},
      HeaderBlock("a@x.test, b@y.test"),
      {"C: ", "C: hello there", "C: .", "S: 250 OK queued", "C: QUIT", "S: 221 bye"}}));
  QueueSendJob(Job("a@x.test, b@y.test"));
  Send(d);
  EXPECT_EQ(transfer->SendResult(), SendOk);
  EXPECT_TRUE(SendQueue.empty());
}

TEST_F(SmtpTest, JobsWithoutRecipientsOrSenderFailAloneAndTheNextGoesOn) {
  DeleteSetting("R1");
  WriteSetting("E2", "Other");
  WriteSetting("A2", "pop2.test, mail.test:587");
  WriteSetting("R2", "o@z.test");
  QueueSendJob(Job("b@y.test"));  // account 1: no return address at all
  SendJob none = Job(" , ");
  none.account = 2;
  QueueSendJob(none);
  SendJob good = Job("c@z.test");
  good.account = 2;
  QueueSendJob(good);
  Send();
  EXPECT_EQ(Joined(prompter.Texts()),
            std::string(txt::kNoSender) + "|" + txt::kNoRecipient + "|");
  EXPECT_EQ(Commands(), "HELO client.test|RSET|MAIL FROM:<o@z.test>|RCPT TO:<c@z.test>|DATA|"
                        "<end of data>|QUIT|");
  EXPECT_EQ(socket.sent.find("False"), std::string::npos);
  EXPECT_TRUE(SendQueue.empty());

  // Only bad jobs: nothing is sent and the session says goodbye.
  prompter.shown.clear();
  Dialogue bye({"S: 220 fake ready", "C: HELO client.test", "S: 250 fake", "C: QUIT", "S: 221 bye"});
  QueueSendJob(Job(""));
  Send(bye);
  EXPECT_EQ(transfer->SendResult(), SendFailed);
}

// A quoted or forwarded text may hold the bytes that once framed the queue's jobs: they
// stay text of their message and never make a job of their own.
TEST_F(SmtpTest, FramingBytesInsideAJobStayItsText) {
  const std::string forged = "\x06\x05" "evil@x.test\r\n1\r\nSubject: forged\r\n\r\nspam\x06";
  SendJob job = Job("b@y.test", "\r\nquoted: " + forged + " end");
  job.subject = "\x05odd\x06";
  QueueSendJob(job);
  QueueSendJob(Job("c@z.test", "\r\nsecond"));
  Send();
  EXPECT_EQ(Commands(), "HELO client.test|RSET|MAIL FROM:<r@x.test>|RCPT TO:<b@y.test>|DATA|<end of data>|"
                        "RSET|MAIL FROM:<r@x.test>|RCPT TO:<c@z.test>|DATA|<end of data>|QUIT|");
  ASSERT_EQ(smtp.received.size(), 2u);
  const std::string& d = smtp.received[0].data;
  // Controls in the subject go out as an encoded-word; the body goes out as it is.
  EXPECT_NE(d.find("\r\nSubject: =?utf-8?B?BW9kZAY=?=\r\n\r\nquoted: " + forged + " end\r\n"), std::string::npos);
  EXPECT_TRUE(SendQueue.empty());
  EXPECT_EQ(transfer->SendResult(), SendOk);
}

TEST_F(SmtpTest, LineBreaksInAHeaderSendNothingOfTheMessage) {
  SendJob bad = Job();
  bad.subject = "hi\nBcc: victim@x.test";
  QueueSendJob(bad);
  Dialogue d({"S: 220 fake ready", "C: HELO client.test", "S: 250 fake"});  // then nothing
  Send(d);
  EXPECT_EQ(Joined(prompter.Texts()),
            "Nothing was sent: a line break or NUL character stands in the header line.|");
  EXPECT_EQ(transfer->SendResult(), SendFailed);
  EXPECT_EQ(view.caption, "&Check Mail");
}

TEST_F(SmtpTest, ServerClosingAtEachStepKeepsTheMessageQueued) {
  for (const char* at : {"greeting", "HELO", "RSET", "MAIL", "RCPT", "DATA", "<end of data>"}) {
    smtp = FakeSmtp();
    smtp.closeAt = at;
    SendQueue.clear();
    view.statuses.clear();
    QueueSendJob(Job());
    Send();
    EXPECT_EQ(view.Status(), txt::kServerClosed) << at;
    EXPECT_EQ(prompter.MsgBoxTexts().back(), txt::kServerClosed + std::string("\r\n") + Held("mail.test:587")) << at;
    EXPECT_EQ(transfer->SendResult(), SendFailed) << at;
    EXPECT_EQ(Queued(), Described({Job()})) << at;
    EXPECT_EQ(view.caption, "&Check Mail") << at;
    // The next send takes it along, once. (A server that closes after the data without
    // accepting it has not confirmed it: it goes out again.)
    smtp.closeAt.clear();
    smtp.received.clear();
    Send();
    EXPECT_EQ(smtp.received.size(), 1u) << at;
    EXPECT_TRUE(SendQueue.empty()) << at;
  }
}

TEST_F(SmtpTest, SilentServerTimesOut) {
  smtp.silentAt = "<end of data>";
  QueueSendJob(Job());
  Send();
  clock_->AdvanceMs(120'000);
  transfer->CheckTimeouts();
  EXPECT_EQ(view.Status(), "Error #10060 - The server stopped answering");
  EXPECT_FALSE(SendQueue.empty());
}

TEST_F(SmtpTest, CancelKeepsTheJob) {
  Dialogue d({"S: 220 fake ready", "C: HELO client.test", "S: 250 fake", "C: RSET", "S: 250 OK",
              "C: MAIL FROM:<r@x.test>", "S: 250 OK", "C: RCPT TO:<b@y.test>", "S: 250 OK",
              "C: DATA"});  // no answer
  QueueSendJob(Job());
  Send(d);
  transfer->cmdCheckMail_Click();
  EXPECT_EQ(view.Status(), "Cancelled");
  EXPECT_EQ(transfer->SendResult(), SendFailed);
  EXPECT_FALSE(SendQueue.empty());
}

// The POP3 and the SMTP server behind one socket, told apart by the port connected to.
struct TwoServers : FakeSocket::Server {
  FakeSocket::Server* pop;
  FakeSocket::Server* smtp;
  FakeSocket::Server* current = nullptr;
  TwoServers(FakeSocket::Server* p, FakeSocket::Server* s) : pop(p), smtp(s) {}
  void Connected(FakeSocket& s) override {
    current = s.RemotePort() == 110 ? pop : smtp;
    current->Connected(s);
  }
  void Received(FakeSocket& s, const std::string& bytes) override { current->Received(s, bytes); }
};

// Pumps one event at a time until `reached` holds, then presses Send for one more job.
template <typename Reached>
void SendWhen(FakeSocket& socket, Reached reached, const SendJob& job) {
  while (!reached() && !socket.Idle()) socket.Pump(1);
  ASSERT_TRUE(reached());
  QueueSendJob(job);
  StartSendSession(job.account);
}

TEST_F(SmtpTest, SendNeverCutsARunningTransfer) {
  // During a check: the check ends first, then a session sends the job.
  TwoServers both(&pop, &smtp);
  socket.server = &both;
  pop.messages = {"Subject: one\r\n\r\nbody\r\n"};
  transfer->cmdCheckMail_Click();
  SendWhen(socket, [&] { return !pop.commands.empty() && pop.commands.back() == "STAT"; }, Job());
  EXPECT_EQ(view.Status(), txt::kSendWaits);
  EXPECT_EQ(socket.connects, 1);
  socket.Pump();
  EXPECT_EQ(Stored(1).size(), 1u);
  EXPECT_EQ(Joined(pop.commands).find("QUIT"), Joined(pop.commands).size() - 5);
  EXPECT_EQ(socket.connects, 2);
  EXPECT_EQ(socket.RemotePort(), 587);
  ASSERT_EQ(smtp.received.size(), 1u);
  EXPECT_EQ(transfer->SendResult(), SendOk);
  EXPECT_TRUE(SendQueue.empty());
  EXPECT_EQ(view.caption, "&Check Mail");

  // During a send: a job queued before the answer to the last end of data goes out in the
  // same session; one queued after its QUIT in a session of its own.
  const struct {
    const char* moment;
    int connects;
  } moments[] = {{"DATA", 1}, {"<end of data>", 1}, {"QUIT", 2}};
  for (const auto& m : moments) {
    smtp = FakeSmtp();
    socket.server = &smtp;
    QueueSendJob(Job("a@x.test"));
    int before = socket.connects;
    transfer->StartSendSession(1);
    std::string moment = m.moment;
    SendWhen(socket, [&] { return !smtp.commands.empty() && smtp.commands.back() == moment; },
             Job("b@y.test"));
    socket.Pump();
    EXPECT_EQ(socket.connects - before, m.connects) << moment;
    ASSERT_EQ(smtp.received.size(), 2u) << moment;
    EXPECT_EQ(smtp.received[1].to, std::vector<std::string>{"<b@y.test>"}) << moment;
    EXPECT_TRUE(SendQueue.empty()) << moment;
    EXPECT_EQ(transfer->SendResult(), SendOk) << moment;
    EXPECT_EQ(view.caption, "&Check Mail") << moment;
  }
}

TEST_F(SmtpTest, AJobWaitingBehindAFailedOrCancelledSendWaitsForSendQueued) {
  for (bool cancel : {false, true}) {
    smtp = FakeSmtp();
    SendQueue.clear();
    prompter.shown.clear();
    if (cancel) smtp.silentAt = "DATA";
    else smtp.replies["DATA"] = "451 try later\r\n";
    QueueSendJob(Job("a@x.test"));
    transfer->StartSendSession(1);
    SendWhen(socket, [&] { return !smtp.commands.empty() && smtp.commands.back() == "DATA"; },
             Job("b@y.test"));
    int connects = socket.connects;
    if (cancel) transfer->cmdCheckMail_Click();
    socket.Pump();
    EXPECT_EQ(socket.connects, connects) << cancel;
    EXPECT_EQ(transfer->SendResult(), SendFailed) << cancel;
    EXPECT_EQ(Queued(), Described({Job("a@x.test"), Job("b@y.test")})) << cancel;

    // Send Queued Messages sends the waiting jobs, though no Outbox copy is new.
    smtp = FakeSmtp();
    view.selected = 0;
    view.selectedText = " Outbox";
    transfer->mnuQueue_Click();
    socket.Pump();
    EXPECT_EQ(smtp.received.size(), 2u) << cancel;
    EXPECT_TRUE(SendQueue.empty()) << cancel;
    EXPECT_EQ(transfer->SendResult(), SendOk) << cancel;
    view.selected = 1;
    view.selectedText = " Mine";
  }
  // After a refusal that ended the session, Send starts one at once.
  smtp = FakeSmtp();
  smtp.replies["MAIL"] = "553 no\r\n";
  QueueSendJob(Job("a@x.test"));
  Send();
  EXPECT_EQ(transfer->SendResult(), SendFailed);
  smtp = FakeSmtp();
  QueueSendJob(Job("b@y.test"));
  Send();
  ASSERT_EQ(smtp.received.size(), 1u);
  EXPECT_EQ(transfer->SendResult(), SendOk);
}

TEST_F(SmtpTest, OutboxCopyIsQueuedUntilTheServerHasIt) {
  std::string id = StoreCopy("U");
  QueueSendJob(Job(), id, "R");
  EXPECT_EQ(Flag(0), "Q");  // a restart now finds it queued
  smtp.closeAt = "DATA";
  Send();
  EXPECT_EQ(Flag(0), "Q");
  smtp.closeAt.clear();
  Send();
  EXPECT_EQ(Flag(0), "R");
  EXPECT_EQ(smtp.received.size(), 1u);
}

// The server took the message but its acceptance was never recorded (the connection
// dropped, the program ended): the copy stays queued, and the second delivery carries the
// Message-Id of the first, so the receiver can tell it is the same message.
TEST_F(SmtpTest, ASecondDeliveryKeepsTheMessageIdOfTheFirst) {
  auto firstLine = [](const std::string& data) { return data.substr(0, data.find("\r\n")); };
  view.selected = 0;
  view.selectedText = " Outbox";
  for (bool programEnded : {true, false}) {
    SCOPED_TRACE(programEnded ? "by Send Queued" : "from the queue");
    DataFolder = MakeTempDir("data") + "/";
    SendQueue.clear();
    QueueSendJob(Job(), StoreCopy("U"), "R");
    smtp.closeAt = "<end of data>";
    Send();
    ASSERT_EQ(smtp.received.size(), 1u);
    const std::string first = firstLine(smtp.received[0].data);
    EXPECT_EQ(Flag(0), "Q");
    EXPECT_EQ("Message-Id: " + ReadToc("Msg0", kOutboxMessageIdKey, 0), first);
    smtp = FakeSmtp();
    if (programEnded) {
      SendQueue.clear();
      view.rows = 1;
      transfer->mnuQueue_Click();
      socket.Pump();
    } else {
      Send();
    }
    ASSERT_EQ(smtp.received.size(), 1u);
    EXPECT_EQ(firstLine(smtp.received[0].data), first);
    EXPECT_EQ(Flag(0), "R");
    smtp = FakeSmtp();
  }
  // A copy stored without one (by an older build), or with a text that is no Message-Id,
  // goes out with a new one, which it keeps from then on.
  const std::string hundredKb = "<" + std::string(100'000, 'a') + "@x.test>";
  for (const std::string& stored : {std::string(), std::string("<two words@x.test>"), std::string("no-angles"),
                                    hundredKb, std::string("<caf\xC3\xA9@x.test>")}) {
    SCOPED_TRACE(stored.substr(0, 40));
    DataFolder = MakeTempDir("data") + "/";
    SendQueue.clear();
    StoreCopy("Q");
    if (!stored.empty()) WriteToc("Msg0", kOutboxMessageIdKey, stored, 0);
    view.rows = 1;
    smtp = FakeSmtp();
    transfer->mnuQueue_Click();
    socket.Pump();
    ASSERT_EQ(smtp.received.size(), 1u);
    const std::string sent = firstLine(smtp.received[0].data);
    EXPECT_TRUE(sent.starts_with("Message-Id: <0.8.0.32.03052024140309.")) << sent;
    EXPECT_EQ("Message-Id: " + ReadToc("Msg0", kOutboxMessageIdKey, 0), sent);
  }
}

// What a second delivery may keep: the form the session makes, short enough for its line.
TEST(KeptMessageId, OnlyTheSessionsOwnFormIsKept) {
  const std::string at = "@x.test>";
  const struct {
    std::string id;
    bool kept;
  } cases[] = {
      {"<0.8.0.32.03052024140309.1.0000002a@smtp.test>", true},
      {"<" + std::string(kMaxKeptMessageId - 1 - at.size(), 'a') + at, true},
      {"<" + std::string(kMaxKeptMessageId - at.size(), 'a') + at, false},  // one byte too long
      {"<" + std::string(100'000, 'a') + at, false},
      {"<caf\xC3\xA9" + at, false},
      {"<a\x80" + at, false},
      {"<a\x7F" + at, false},
      {"<a\tb" + at, false},
      {"<a b" + at, false},
      {"<>", false},
      {"", false},
      {"a@x.test", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsKeptMessageId(c.id), c.kept) << c.id.substr(0, 40);
}

TEST_F(SmtpTest, SendQueuedSendsTheQueuedCopiesOnce) {
  view.selected = 0;
  view.selectedText = " Outbox";
  StoreCopy("Q");
  StoreCopy("R");
  StoreCopy("Q");
  StoreCopy("U");
  StoreCopy("Q", "1", "someone@else.test");  // not the composer's copy
  StoreCopy("Q", "7");                       // no such account
  view.rows = GetTocLength(0);
  smtp.silentAt = "<end of data>";
  transfer->mnuQueue_Click();
  EXPECT_EQ(view.caption, "&Cancel");
  EXPECT_TRUE(view.checkMailEnabled);  // the send can be cancelled with the Outbox shown
  EXPECT_TRUE(view.statuses.empty());
  transfer->mnuQueue_Click();  // pressed again while the copies wait: not queued twice
  socket.Pump();
  EXPECT_EQ(Flag(0), "Q");
  EXPECT_EQ(Flag(2), "Q");
  transfer->cmdCheckMail_Click();  // cancel: the copies stay queued
  EXPECT_EQ(Flag(0), "Q");

  smtp = FakeSmtp();
  Send();
  ASSERT_EQ(smtp.received.size(), 2u);
  EXPECT_EQ(Flag(0), "R");
  EXPECT_EQ(Flag(1), "R");
  EXPECT_EQ(Flag(2), "R");
  EXPECT_EQ(Flag(3), "U");
  EXPECT_EQ(Flag(4), "Q");
  EXPECT_EQ(Flag(5), "Q");
  // The stored content lines go out in front of the text.
  EXPECT_NE(smtp.received[0].data.find("Subject: queued 0\r\nContent-Type: text/plain; charset=us-ascii\r\n"
                                       "\r\nqueued text\r\n"),
            std::string::npos)
      << smtp.received[0].data;
  EXPECT_NE(smtp.received[1].data.find("Subject: queued 2\r\n"), std::string::npos);
  EXPECT_TRUE(view.checkMailEnabled == false);  // the Outbox row keeps Check Mail disabled

  // Nothing queued: nothing happens.
  smtp = FakeSmtp();
  int connects = socket.connects;
  transfer->mnuQueue_Click();
  EXPECT_EQ(socket.connects, connects);
}

// The composer's copy keeps the To as typed; Send Queued sends to what Send expanded, also
// for a copy whose first send failed and whose job was lost with the program.
TEST_F(SmtpTest, SendQueuedSendsAComposedCopyToItsExpandedRecipients) {
  const std::string book = DataFolder + "kradd.ini";
  WriteIni("Index", "Nick0", "Bob", book);
  WriteIni("Nick0", "Email", "bob@b.test", book);
  const std::string longAddress = "a-rather-long-recipient-name@example.test";
  std::vector<std::string> fifty(50, "<" + longAddress + ">");
  struct Case {
    std::string to, cc;
    bool queueMode;
    std::vector<std::string> recipients;
  } cases[] = {
      {"Bob, carl@y.test", "dee@y.test", true, {"<bob@b.test>", "<carl@y.test>", "<dee@y.test>"}},
      {"", "Bob", true, {"<bob@b.test>"}},
      // Longer than an index value reads back otherwise.
      {longAddress + "x50x", "", false, fifty},
  };
  view.selected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to + " | " + c.cc);
    SendQueue.clear();
    Draft d;
    d.to = c.to;
    d.cc = c.cc;
    d.subject = "queued";
    d.plainText = "text";
    d.tag = "1";
    d.queueMode = c.queueMode;
    SendPlan plan = BuildSend(d, clock_->Now());
    ASSERT_FALSE(plan.Stopped()) << plan.box->text;
    StoredCopy copy = StoreOutboxCopy(plan, 0);
    ASSERT_TRUE(copy.stored);
    // Sent at once, its session failed, the program ended: the copy waits with "Q".
    if (!c.queueMode) QueueSendJob(plan.job, copy.msgId, "U");
    SendQueue.clear();
    const int64_t m = GetTocLength(0) - 1;
    ASSERT_EQ(Flag(m), "Q");
    view.rows = GetTocLength(0);
    smtp = FakeSmtp();
    transfer->mnuQueue_Click();
    socket.Pump();
    ASSERT_EQ(smtp.received.size(), 1u);
    EXPECT_EQ(smtp.received[0].to, c.recipients);
    EXPECT_EQ(Flag(m), "R");
  }
  // A copy stored without them (before them, or not by the composer) goes to its To.
  StoreCopy("Q");
  view.rows = GetTocLength(0);
  smtp = FakeSmtp();
  transfer->mnuQueue_Click();
  socket.Pump();
  ASSERT_EQ(smtp.received.size(), 1u);
  EXPECT_EQ(smtp.received[0].to, std::vector<std::string>{"<b@y.test>"});
}

// One queued message the server refuses, for good or for now, fails alone: RSET, the next
// one goes out, and one box at the end names the refused ones and those put off, which stay
// "Q". A 421 or a lost connection ends the server's part of the run, and the messages not
// sent stay "Q" as well.
TEST_F(SmtpTest, ARefusalOfOneQueuedMessageHoldsUpNoneBehindIt) {
  struct Refusal {
    int message;       // 0 .. 2
    std::string step;  // "MAIL", "RCPT", "DATA", "<end>"
    std::string reply;  // "<close>": the server leaves instead; a 421 leaves it
  };
  struct Case {
    std::vector<Refusal> refusals;
    std::string flags;                // of the three copies afterwards
    std::vector<std::string> boxes;
  };
  const std::string head = std::string(txt::kRefusedHead) + "\r\n";
  const std::string tail = std::string("\r\n") + txt::kRefusedTail;
  const std::string putOff = std::string(txt::kPutOffHead) + "\r\n";
  const Case cases[] = {
      {{{1, "RCPT", "553 5.1.1 <b@y.test>: no such user"}}, "RQR",
       {head + "queued 1: 553 5.1.1 <b@y.test>: no such user" + tail}},
      {{{0, "MAIL", "550 sender refused"}}, "QRR", {head + "queued 0: 550 sender refused" + tail}},
      {{{1, "<end>", "554 looks like spam"}}, "RQR", {head + "queued 1: 554 looks like spam" + tail}},
      {{{2, "<end>", "554 looks like spam"}}, "RRQ", {head + "queued 2: 554 looks like spam" + tail}},
      {{{0, "DATA", "554 no data for you"}, {2, "RCPT", "550 no"}}, "QRQ",
       {head + "queued 0: 554 no data for you\r\nqueued 2: 550 no" + tail}},
      // Put off for now: the job stays queued, and the next goes out.
      {{{1, "RCPT", "450 mailbox busy"}}, "RQR", {putOff + "queued 1: 450 mailbox busy"}},
      {{{0, "MAIL", "550 sender refused"}, {1, "<end>", "451 try later"}}, "QQR",
       {head + "queued 0: 550 sender refused" + tail + "\r\n" + putOff + "queued 1: 451 try later"}},
      // The server leaves: nothing more goes out to it, not even QUIT.
      {{{1, "DATA", "421 closing"}}, "RQQ", {"35Error: Server said 421 closing\r\n" + Held("mail.test:587")}},
      {{{1, "RCPT", "<close>"}}, "RQQ", {txt::kServerClosed + std::string("\r\n") + Held("mail.test:587")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags + " " + c.refusals[0].step + " " + c.refusals[0].reply);
    DataFolder = MakeTempDir("data") + "/";
    SendQueue.clear();
    prompter.shown.clear();
    view.selected = 0;
    for (int i = 0; i < 3; ++i) StoreCopy("Q");
    view.rows = 3;

    std::vector<std::string> lines = {"S: 220 fake ready", "C: HELO client.test", "S: 250 fake"};
    bool ended = false;
    for (int i = 0; i < 3 && !ended; ++i) {
      // The reply the server gives to `step` of message i: "" when it is not refused there.
      auto refusal = [&](const std::string& step) -> std::string {
        for (const Refusal& r : c.refusals)
          if (r.message == i && r.step == step) return r.reply;
        return "";
      };
      // True when message i ends at this step; ended when the run ends with it.
      auto answer = [&](const std::string& step, const std::string& usual) {
        std::string r = refusal(step);
        lines.push_back("S: " + (r.empty() ? usual : r));
        if (r.empty()) return false;
        ended = r == "<close>" || r.starts_with("421");
        return true;
      };
      lines.insert(lines.end(), {"C: RSET", "S: 250 OK", "C: MAIL FROM:<r@x.test>"});
      if (answer("MAIL", "250 OK")) continue;
      lines.push_back("C: RCPT TO:<b@y.test>");
      if (answer("RCPT", "250 OK")) continue;
      lines.push_back("C: DATA");
      if (answer("DATA", "354 go ahead")) continue;
      std::vector<std::string> block = HeaderBlock("b@y.test", "*");
      block.back() = "C: Subject: queued " + std::to_string(i);
      lines.insert(lines.end(), block.begin(), block.end());
      lines.insert(lines.end(), {"C: Content-Type: text/plain; charset=us-ascii", "C: ",
                                 "C: queued text", "C: ."});
      answer("<end>", "250 OK queued");
    }
    if (!ended) lines.insert(lines.end(), {"C: QUIT", "S: 221 bye"});
    Dialogue d(lines);
    socket.server = &d;
    transfer->mnuQueue_Click();
    socket.Pump();
    ExpectPlayed(d);
    EXPECT_EQ(Flag(0) + Flag(1) + Flag(2), c.flags);
    EXPECT_EQ(prompter.MsgBoxTexts(), c.boxes);
    EXPECT_EQ(transfer->SendResult(), SendFailed);
    EXPECT_EQ(view.caption, "&Check Mail");
  }
}

TEST_F(SmtpTest, SendQueuedWhileACheckRunsLeavesTheJobsWaiting) {
  view.selected = 0;
  StoreCopy("Q");
  view.rows = 1;
  socket.server = &pop;
  pop.silentAt = "STAT";
  view.selected = 1;
  transfer->cmdCheckMail_Click();
  socket.Pump();
  view.selected = 0;
  transfer->mnuQueue_Click();
  EXPECT_EQ(transfer->State(), Pop3Session::Number(Pop3Session::PopState::Stat));
  EXPECT_FALSE(SendQueue.empty());
  EXPECT_EQ(Flag(0), "Q");
}

// The outgoing servers behind the fake socket, told apart by the host and port connected to.
struct ServersByAddress : FakeSocket::Server {
  std::map<std::string, FakeSocket::Server*> servers;  // "host:port" -> its server
  std::vector<std::string> visits;                     // "host:port" of each connection
  FakeSocket::Server* current = nullptr;
  void Connected(FakeSocket& s) override {
    visits.push_back(s.RemoteHost() + ":" + std::to_string(s.RemotePort()));
    auto found = servers.find(visits.back());
    current = found == servers.end() ? nullptr : found->second;
    if (!current) return ADD_FAILURE() << "a connection to " << visits.back();
    current->Connected(s);
  }
  void Received(FakeSocket& s, const std::string& bytes) override {
    if (current) current->Received(s, bytes);
  }
};

// Account 1 sends through mail.test:587, account 2 through its own out2.test (port 25).
class TwoServerTest : public SmtpTest {
 protected:
  void SetUp() override {
    SmtpTest::SetUp();
    WriteSetting("E2", "Other");
    WriteSetting("A2", "pop2.test, out2.test");
    WriteSetting("R2", "o@z.test");
    WriteSetting("N2", "Otto");
    byAddress.servers = {{"mail.test:587", &smtp}, {"out2.test:25", &smtp2}};
    socket.server = &byAddress;
  }
  SendJob JobFrom(int64_t account, const std::string& to) {
    SendJob j = Job(to);
    j.account = account;
    return j;
  }
  std::vector<std::string> Subjects(const FakeSmtp& server) {
    std::vector<std::string> out;
    for (const FakeSmtp::Mail& m : server.received) {
      size_t at = m.data.find("Subject: ");
      out.push_back(m.data.substr(at + 9, m.data.find("\r\n", at) - at - 9));
    }
    return out;
  }
  FakeSmtp smtp2;
  ServersByAddress byAddress;
};

// One job's lines from RSET to its end marker: its sender, one recipient, the count-th
// message of the run.
std::vector<std::string> JobLines(const std::string& from, const std::string& fromLine, const std::string& to,
                                  const std::string& count) {
  std::vector<std::string> lines = {"C: RSET", "S: 250 OK", "C: MAIL FROM:<" + from + ">", "S: 250 OK",
                                    "C: RCPT TO:<" + to + ">", "S: 250 OK", "C: DATA", "S: 354 go ahead"};
  std::vector<std::string> block = HeaderBlock(to, count);
  block[3] = "C: Reply-to: " + from;
  block[6] = "C: From:\t" + fromLine;
  lines.insert(lines.end(), block.begin(), block.end());
  lines.insert(lines.end(), {"C: ", "C: hello there", "C: .", "S: 250 OK queued"});
  return lines;
}

TEST_F(TwoServerTest, EachJobLeavesThroughItsOwnAccountsServer) {
  const std::vector<std::string> greeting = {"S: 220 fake ready", "C: HELO client.test", "S: 250 fake"};
  const std::vector<std::string> bye = {"C: QUIT", "S: 221 bye"};
  // Account 1's two jobs in queue order on its server, then account 2's on its own.
  Dialogue first(Script({greeting, JobLines("r@x.test", "Ann Sender <r@x.test>", "a@x.test", "1"),
                         JobLines("r@x.test", "Ann Sender <r@x.test>", "c@z.test", "2"), bye}));
  Dialogue second(Script({greeting, JobLines("o@z.test", "Otto <o@z.test>", "b@y.test", "3"), bye}));
  byAddress.servers = {{"mail.test:587", &first}, {"out2.test:25", &second}};
  QueueSendJob(JobFrom(1, "a@x.test"));
  QueueSendJob(JobFrom(2, "b@y.test"));
  QueueSendJob(JobFrom(1, "c@z.test"));
  Send();
  ExpectPlayed(first);
  ExpectPlayed(second);
  EXPECT_EQ(byAddress.visits, (std::vector<std::string>{"mail.test:587", "out2.test:25"}));
  EXPECT_EQ(transfer->SendResult(), SendOk);
  EXPECT_TRUE(SendQueue.empty());
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(view.caption, "&Check Mail");
  EXPECT_EQ(view.Status(), "Task Completed");

  // A run started for account 2 begins with the oldest job's server all the same, and
  // a host written in other case is the same server.
  WriteSetting("A2", "pop2.test, MAIL.test:587");
  smtp = FakeSmtp();
  byAddress.visits.clear();
  byAddress.servers = {{"mail.test:587", &smtp}, {"MAIL.test:587", &smtp2}};
  QueueSendJob(JobFrom(1, "a@x.test"));
  QueueSendJob(JobFrom(2, "b@y.test"));
  Send(2);
  EXPECT_EQ(byAddress.visits, std::vector<std::string>{"mail.test:587"});
  EXPECT_EQ(smtp.received.size(), 2u);
  EXPECT_EQ(transfer->SendResult(), SendOk);
}

// Queued Outbox copies of accounts 1, 2 and 1: the rules of one server hold across two. A
// message refused, for good or for now, fails alone, and nothing not taken by its server is
// flagged sent.
TEST_F(TwoServerTest, RefusalsAndFlagsAcrossTwoServers) {
  struct Case {
    const char* what;
    std::function<void(FakeSmtp& first, FakeSmtp& second)> arrange;
    std::string flags;
    std::vector<std::string> visits;
    std::vector<std::string> subjects1, subjects2;
    size_t boxes;
    uint8_t result;
  };
  const std::vector<std::string> both = {"mail.test:587", "out2.test:25"};
  const Case cases[] = {
      {"all taken", [](FakeSmtp&, FakeSmtp&) {}, "RRR", both, {"queued 0", "queued 2"}, {"queued 1"}, 0, SendOk},
      {"first refuses its recipients for good", [](FakeSmtp& a, FakeSmtp&) { a.replies["RCPT"] = "550 no\r\n"; },
       "QRQ", both, {}, {"queued 1"}, 1, SendFailed},
      {"second refuses its message for good", [](FakeSmtp&, FakeSmtp& b) { b.endReply = "554 spam\r\n"; },
       "RQR", both, {"queued 0", "queued 2"}, {"queued 1"}, 1, SendFailed},
      {"first says try later", [](FakeSmtp& a, FakeSmtp&) { a.endReplies = {"250 OK\r\n", "451 later\r\n"}; },
       "RRQ", both, {"queued 0", "queued 2"}, {"queued 1"}, 1, SendFailed},
      {"second leaves at DATA", [](FakeSmtp&, FakeSmtp& b) { b.closeAt = "DATA"; }, "RQR", both,
       {"queued 0", "queued 2"}, {}, 1, SendFailed},
      {"first leaves at QUIT without a word", [](FakeSmtp& a, FakeSmtp&) { a.closeAt = "QUIT"; }, "RRR", both,
       {"queued 0", "queued 2"}, {"queued 1"}, 0, SendOk},
      {"first falls silent at QUIT", [](FakeSmtp& a, FakeSmtp&) { a.silentAt = "QUIT"; }, "RRR", both,
       {"queued 0", "queued 2"}, {"queued 1"}, 0, SendOk},
      {"second falls silent at QUIT", [](FakeSmtp&, FakeSmtp& b) { b.silentAt = "QUIT"; }, "RRR", both,
       {"queued 0", "queued 2"}, {"queued 1"}, 1, SendOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFolder = MakeTempDir("data") + "/";
    SendQueue.clear();
    prompter.shown.clear();
    smtp = FakeSmtp();
    smtp2 = FakeSmtp();
    byAddress.visits.clear();
    c.arrange(smtp, smtp2);
    view.selected = 0;
    StoreCopy("Q", "1");
    StoreCopy("Q", "2");
    StoreCopy("Q", "1");
    view.rows = 3;
    transfer->mnuQueue_Click();
    socket.Pump();
    if (transfer->Busy()) {  // a server fell silent: it is waited out
      clock_->AdvanceMs(120'000);
      transfer->CheckTimeouts();
      socket.Pump();
    }
    EXPECT_FALSE(transfer->Busy());
    EXPECT_EQ(Flag(0) + Flag(1) + Flag(2), c.flags);
    EXPECT_EQ(byAddress.visits, c.visits);
    EXPECT_EQ(Subjects(smtp), c.subjects1);
    EXPECT_EQ(Subjects(smtp2), c.subjects2);
    EXPECT_EQ(prompter.shown.size(), c.boxes);
    EXPECT_EQ(transfer->SendResult(), c.result);
    EXPECT_EQ(view.caption, "&Check Mail");
    for (const FakeSmtp::Mail& m : smtp2.received) EXPECT_EQ(m.from, "<o@z.test>");
  }
  // The second server cannot be reached: the first's messages are sent, the second's stays
  // queued, and the send has failed.
  DataFolder = MakeTempDir("data") + "/";
  SendQueue.clear();
  prompter.shown.clear();
  smtp = FakeSmtp();
  smtp2 = FakeSmtp();
  StoreCopy("Q", "1");
  StoreCopy("Q", "2");
  view.rows = 2;
  transfer->mnuQueue_Click();
  while (!socket.Idle() && (smtp.commands.empty() || smtp.commands.back() != "QUIT")) socket.Pump(1);
  socket.refuseConnect = true;
  socket.Pump();
  EXPECT_EQ(Flag(0) + Flag(1), "RQ");
  EXPECT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(transfer->SendResult(), SendFailed);
  EXPECT_EQ(SendQueue.size(), 1u);
  EXPECT_FALSE(transfer->Busy());
}

// Queued Outbox copies of accounts 1, 2 and 1, and one server or both dead: a server that
// cannot be reached or greeted, or that leaves or falls silent before a message's 250,
// keeps its own messages queued (in their order), its box says so, and the run goes on with
// the other server's. The next send, with both servers back, sends exactly what was kept.
TEST_F(TwoServerTest, ADeadServerHoldsBackOnlyItsOwnMail) {
  struct Death {
    const char* what;
    int32_t connectError;  // the connection fails with it; 0: it never opens; -1: it opens
    std::function<void(FakeSmtp&)> arrange;
    std::string box;     // the error's own box text, then what stays queued
    std::string status;  // the error's own status text
    bool hasData;        // the server read the first message's data, but never said 250
  };
  const std::string winsock = "Error #0  frmMain Winsock1_Error #";
  const std::string closed = txt::kServerClosed;
  const Death deaths[] = {
      {"refused", sck::kConnectionRefused, nullptr, winsock + "10061 Connection refused by the server\r\n",
       "Error #10061 - Connection refused by the server", false},
      {"unreachable", sck::kNetworkUnreachable, nullptr, winsock + "10051 Network unreachable\r\n",
       "Error #10051 - Network unreachable", false},
      {"no answer to the connection", 0, nullptr, winsock + "10060 Connection timed out\r\n",
       "Error #10060 - Connection timed out", false},
      {"no greeting", -1, [](FakeSmtp& s) { s.silentAt = "greeting"; },
       winsock + "10060 The server stopped answering\r\n", "Error #10060 - The server stopped answering", false},
      {"421 greeting", -1, [](FakeSmtp& s) { s.greeting = "421 too busy\r\n"; },
       "30Error: Server said 421 too busy\r\n", "421 too busy\r\n", false},
      {"550 to HELO", -1, [](FakeSmtp& s) { s.heloReply = "550 not you\r\n"; },
       "31 Error: Server said 550 not you\r\n", "550 not you\r\n", false},
      {"closes at the greeting", -1, [](FakeSmtp& s) { s.closeAt = "greeting"; }, closed + "\r\n", closed, false},
      {"closes at DATA", -1, [](FakeSmtp& s) { s.closeAt = "DATA"; }, closed + "\r\n", closed, false},
      {"closes after the data", -1, [](FakeSmtp& s) { s.closeAt = "<end of data>"; }, closed + "\r\n", closed,
       true},
      {"silent after the data", -1, [](FakeSmtp& s) { s.silentAt = "<end of data>"; },
       winsock + "10060 The server stopped answering\r\n", "Error #10060 - The server stopped answering", true},
  };
  const std::string first = "mail.test:587", second = "out2.test:25";
  struct Placement {
    bool firstDead, secondDead;
    std::string flags;  // of the three copies afterwards
    std::vector<std::string> kept;  // the subjects left queued, in order
  };
  const Placement placements[] = {
      {true, false, "QRQ", {"queued 0", "queued 2"}},
      {false, true, "RQR", {"queued 1"}},
      {true, true, "QQQ", {"queued 0", "queued 1", "queued 2"}},
  };
  auto subjects = [] {
    std::vector<std::string> out;
    for (const QueuedSendJob& q : SendQueue) out.push_back(q.job.subject);
    return out;
  };
  // Runs the send to its end, waiting out a server that does not answer.
  auto run = [&] {
    transfer->mnuQueue_Click();
    socket.Pump();
    for (int i = 0; i < 4 && transfer->Busy(); ++i) {
      clock_->AdvanceMs(120'000);
      transfer->CheckTimeouts();
      socket.Pump();
    }
    EXPECT_FALSE(transfer->Busy());
  };
  for (const Death& death : deaths) {
    for (const Placement& p : placements) {
      SCOPED_TRACE(std::string(death.what) + (p.firstDead ? " first" : "") + (p.secondDead ? " second" : ""));
      DataFolder = MakeTempDir("data") + "/";
      SendQueue.clear();
      prompter.shown.clear();
      view.statuses.clear();
      smtp = FakeSmtp();
      smtp2 = FakeSmtp();
      socket.failConnect.clear();
      for (auto [dead, server, address] : {std::tuple(p.firstDead, &smtp, first), std::tuple(p.secondDead, &smtp2, second)}) {
        if (!dead) continue;
        if (death.arrange) death.arrange(*server);
        if (death.connectError >= 0) socket.failConnect[address] = death.connectError;
      }
      view.selected = 0;
      StoreCopy("Q", "1");
      StoreCopy("Q", "2");
      StoreCopy("Q", "1");
      view.rows = 3;
      run();

      EXPECT_EQ(Flag(0) + Flag(1) + Flag(2), p.flags);
      EXPECT_EQ(subjects(), p.kept);
      // A live server took its own; a dead one that read a message's data read the first.
      const std::vector<std::string> none, read0 = {"queued 0"}, read1 = {"queued 1"}, both = {"queued 0", "queued 2"};
      EXPECT_EQ(Subjects(smtp), p.firstDead ? (death.hasData ? read0 : none) : both);
      EXPECT_EQ(Subjects(smtp2), p.secondDead && !death.hasData ? none : read1);
      std::vector<std::string> boxes;
      if (p.firstDead) boxes.push_back(death.box + Held(first));
      if (p.secondDead) boxes.push_back(death.box + Held(second));
      EXPECT_EQ(prompter.MsgBoxTexts(), boxes);
      EXPECT_EQ(view.Status(), p.secondDead ? death.status : "Task Completed");
      EXPECT_EQ(transfer->SendResult(), SendFailed);
      EXPECT_EQ(view.caption, "&Check Mail");

      // Both servers back: the next Send Queued Messages sends exactly what was kept, each
      // message to its own account's server.
      smtp = FakeSmtp();
      smtp2 = FakeSmtp();
      socket.failConnect.clear();
      prompter.shown.clear();
      run();
      std::vector<std::string> kept1, kept2;
      for (const std::string& k : p.kept) (k == "queued 1" ? kept2 : kept1).push_back(k);
      EXPECT_EQ(Subjects(smtp), kept1);
      EXPECT_EQ(Subjects(smtp2), kept2);
      EXPECT_EQ(Flag(0) + Flag(1) + Flag(2), "RRR");
      EXPECT_TRUE(SendQueue.empty());
      EXPECT_EQ(transfer->SendResult(), SendOk);
      EXPECT_TRUE(prompter.shown.empty());
    }
  }
}

// Jobs of accounts 1, 2 and 1 (to a@, b@ and c@), each with its Outbox copy; account 1's
// server answers one step of one of its messages with a 421, another 4xx or a 5xx. A 421 is
// that server closing: nothing more goes to it, not even QUIT, and its messages stay queued.
// A 4xx puts that message off: it alone stays queued, and RSET starts the next. A 5xx
// refuses it for good: its job leaves the queue, its copy stays "Q". Whatever account 1's
// server says, account 2's gets its mail in the same run, and the next send, with the server
// answering, sends exactly what was kept.
TEST_F(TwoServerTest, AServerRefusingForAWhileHoldsBackOnlyItsOwnMail) {
  const std::vector<std::string> greeting = {"S: 220 fake ready", "C: HELO client.test", "S: 250 fake"};
  const std::vector<std::string> bye = {"C: QUIT", "S: 221 bye"};
  auto job = [](const std::string& to) { return JobLines("r@x.test", "Ann Sender <r@x.test>", to, "*"); };
  // A job's lines up to `step`, whose answer is `reply`.
  auto refusedJob = [&](const std::string& to, const std::string& step, const std::string& reply) {
    std::vector<std::string> lines = job(to);
    const std::map<std::string, size_t> answer = {{"MAIL", 3}, {"RCPT", 5}, {"DATA", 7}, {"<end>", lines.size() - 1}};
    lines.resize(answer.at(step) + 1);
    lines.back() = "S: " + reply;
    return lines;
  };
  struct Case {
    const char* step;
    int message;        // 0 (a@, the first of account 1's) or 2 (c@, its last)
    const char* state;  // the state number the box of a 421 shows
  };
  const Case cases[] = {{"MAIL", 0, "33"}, {"RCPT", 0, "34"}, {"DATA", 0, "35"}, {"<end>", 0, "31 "}, {"<end>", 2, "31 "}};
  const std::string said = txt::S(kStrServerSaid);
  for (const Case& c : cases) {
    for (const std::string reply : {"421 4.3.2 service not available, closing", "451 4.7.1 greylisted, try later",
                                    "550 5.7.1 not from you"}) {
      SCOPED_TRACE(std::string(c.step) + " of message " + std::to_string(c.message) + ": " + reply);
      const bool closing = reply.starts_with("421"), putOff = reply[0] == '4' && !closing;
      DataFolder = MakeTempDir("data") + "/";
      SendQueue.clear();
      prompter.shown.clear();
      byAddress.visits.clear();
      std::vector<std::string> lines = greeting;
      for (int m : {0, 2}) {
        const std::string to = m == 0 ? "a@x.test" : "c@z.test";
        const std::vector<std::string> part = m == c.message ? refusedJob(to, c.step, reply) : job(to);
        lines.insert(lines.end(), part.begin(), part.end());
        if (m == c.message && closing) break;
      }
      if (!closing) lines.insert(lines.end(), bye.begin(), bye.end());
      Dialogue first(lines);
      Dialogue second(Script({greeting, JobLines("o@z.test", "Otto <o@z.test>", "b@y.test", "*"), bye}));
      byAddress.servers = {{"mail.test:587", &first}, {"out2.test:25", &second}};
      view.selected = 0;
      QueueSendJob(JobFrom(1, "a@x.test"), StoreCopy("U", "1"), "R");
      QueueSendJob(JobFrom(2, "b@y.test"), StoreCopy("U", "2"), "R");
      QueueSendJob(JobFrom(1, "c@z.test"), StoreCopy("U", "1"), "R");
      Send();
      ExpectPlayed(first);
      ExpectPlayed(second);
      EXPECT_EQ(byAddress.visits, (std::vector<std::string>{"mail.test:587", "out2.test:25"}));

      // What stays queued: a closing server's messages from the refused one on; the one put
      // off; none refused for good.
      std::vector<std::string> kept;
      if (closing && c.message == 0) kept = {"a@x.test", "c@z.test"};
      else if (closing || putOff) kept = {c.message == 0 ? "a@x.test" : "c@z.test"};
      std::vector<std::string> queued;
      for (const QueuedSendJob& q : SendQueue) queued.push_back(q.job.recipients);
      EXPECT_EQ(queued, kept);
      std::string flags = "RRR";
      flags[c.message] = 'Q';
      if (closing && c.message == 0) flags[2] = 'Q';
      EXPECT_EQ(Flag(0) + Flag(1) + Flag(2), flags);
      const std::string box = closing ? c.state + said + reply + "\r\n" + Held("mail.test:587")
                              : putOff ? txt::kPutOffHead + std::string("\r\ngreetings: ") + reply
                                       : txt::kRefusedHead + std::string("\r\ngreetings: ") + reply + "\r\n" +
                                             txt::kRefusedTail;
      EXPECT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{box});
      EXPECT_EQ(view.Status(), "Task Completed");
      EXPECT_EQ(transfer->SendResult(), SendFailed);
      EXPECT_EQ(view.caption, "&Check Mail");
      if (kept.empty()) continue;

      // The server answers again: the next send takes what was kept, there only.
      smtp = FakeSmtp();
      smtp2 = FakeSmtp();
      byAddress.servers = {{"mail.test:587", &smtp}, {"out2.test:25", &smtp2}};
      prompter.shown.clear();
      Send();
      std::vector<std::string> sent;
      for (const FakeSmtp::Mail& mail : smtp.received) sent.push_back(mail.to.at(0).substr(1, mail.to[0].size() - 2));
      EXPECT_EQ(sent, kept);
      EXPECT_TRUE(smtp2.received.empty());
      EXPECT_EQ(Flag(0) + Flag(1) + Flag(2), "RRR");
      EXPECT_TRUE(SendQueue.empty());
      EXPECT_EQ(transfer->SendResult(), SendOk);
      EXPECT_TRUE(prompter.shown.empty());
    }
  }
}

// A second composer sends from account 2 while account 1's send runs: before the last
// answer its job joins the run and goes to its own server; after the QUIT a run of its own.
TEST_F(TwoServerTest, AJobFromAnotherAccountDuringASendGoesToItsOwnServer) {
  for (const char* moment : {"DATA", "<end of data>", "QUIT"}) {
    SCOPED_TRACE(moment);
    smtp = FakeSmtp();
    smtp2 = FakeSmtp();
    byAddress.visits.clear();
    QueueSendJob(JobFrom(1, "a@x.test"));
    transfer->StartSendSession(1);
    SendWhen(socket, [&] { return !smtp.commands.empty() && smtp.commands.back() == moment; },
             JobFrom(2, "b@y.test"));
    socket.Pump();
    EXPECT_EQ(byAddress.visits, (std::vector<std::string>{"mail.test:587", "out2.test:25"}));
    ASSERT_EQ(smtp.received.size(), 1u);
    ASSERT_EQ(smtp2.received.size(), 1u);
    EXPECT_EQ(smtp.received[0].to, std::vector<std::string>{"<a@x.test>"});
    EXPECT_EQ(smtp2.received[0].to, std::vector<std::string>{"<b@y.test>"});
    EXPECT_EQ(smtp2.received[0].from, "<o@z.test>");
    EXPECT_EQ(Joined(smtp.commands).find("QUIT"), Joined(smtp.commands).size() - 5);
    EXPECT_TRUE(SendQueue.empty());
    EXPECT_EQ(transfer->SendResult(), SendOk);
    EXPECT_EQ(view.caption, "&Check Mail");
  }
}

// What a send may use of the transfer, recorded: it needs nothing else of it.
class RecordingServices final : public SendServices {
 public:
  explicit RecordingServices(Socket& socket) : socket_(socket) {}
  void Send(const std::string& text) override { sent.push_back(text); }
  MsgResult Box(const std::string& text, MsgButtons, MsgIcon) override {
    boxes.push_back(text);
    return MsgResult::Ok;
  }
  uint64_t Session() const override { return session; }
  void EndMailSession() override {
    ++ends;
    ++session;
  }
  void ConnectTo(const std::string& host, int32_t port) override {
    connects.push_back(host + ":" + std::to_string(port));
  }
  Socket& Winsock1() override { return socket_; }
  std::deque<QueuedSendJob>& Queue() override { return queue; }
  int64_t SelectedAccount() override { return -1; }

  std::vector<std::string> sent, boxes, connects;
  std::deque<QueuedSendJob> queue;
  uint64_t session = 1;
  int ends = 0;

 private:
  Socket& socket_;
};

// The session behind the services alone: each reply moves it to the state whose number the
// boxes show, and a refusal there ends the run with that number in front of the reply.
TEST_F(SmtpTest, TheSessionStepsThroughItsNumberedStatesBehindTheServices) {
  struct Step {
    const char* reply;
    uint8_t state;     // after the reply
    const char* sent;  // the line it sent, up to its line end ("" for none)
  };
  const Step steps[] = {
      {"220 ready", SmtpHelo, "HELO client.test"},  {"250 hi", SmtpRset, "RSET"},
      {"250 ok", SmtpRcpt, "MAIL FROM:<r@x.test>"}, {"250 ok", SmtpLastRcpt, "RCPT TO:<b@y.test>"},
      {"250 ok", SmtpData, "DATA"},                 {"354 go", SmtpDataEnd, "."},
      {"250 queued", Idle, "QUIT"},
  };
  RecordingServices services(socket);
  services.queue.push_back({Job(), {}, 0});
  SmtpSession session(services);
  session.Start(1, false);
  EXPECT_EQ(services.connects, std::vector<std::string>{"mail.test:587"});
  EXPECT_EQ(session.State(), SmtpGreeting);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.reply);
    services.sent.clear();
    std::string reply = std::string(step.reply) + "\r\n";
    session.OnReply(reply);
    EXPECT_EQ(session.State(), step.state);
    ASSERT_FALSE(services.sent.empty());
    const std::string& last = services.sent.back();
    const size_t end = last.rfind("\r\n", last.size() - 3);
    EXPECT_EQ(last.substr(end == std::string::npos ? 0 : end + 2), std::string(step.sent) + "\r\n");
  }
  EXPECT_TRUE(services.queue.empty());
  EXPECT_EQ(session.SendResult(), SendOk);
  EXPECT_EQ(services.ends, 0);  // the QUIT's answer ends it
  std::string bye = "221 bye\r\n";
  session.OnReply(bye);
  EXPECT_EQ(services.ends, 1);
  EXPECT_TRUE(services.boxes.empty());

  // A server closing after a message's end leaves the run with the state in the box.
  services.queue.push_back({Job(), {}, 0});
  services.queue.push_back({Job("c@z.test"), {}, 0});
  session.Start(1, true);
  for (const char* reply : {"220 ready", "250 hi", "250 ok", "250 ok", "250 ok", "354 go"}) {
    std::string r = std::string(reply) + "\r\n";
    session.OnReply(r);
  }
  ASSERT_EQ(session.State(), SmtpHelo);  // the first end's answer stands for HELO's
  std::string refused = "421 closing\r\n";
  session.OnReply(refused);
  EXPECT_EQ(services.boxes, std::vector<std::string>{"31 " + std::string(txt::S(kStrServerSaid)) + refused +
                                                     Held("mail.test:587")});
  EXPECT_EQ(session.SendResult(), SendFailed);
  EXPECT_EQ(services.ends, 2);
}

}  // namespace
}  // namespace kesrow::test
