/*
 * Tests the viewer's toolbar: Reply (the "Redo" key), Forward, resending Outbox copies, and the
 * web buttons that do nothing. The fixture opens viewers for account 3 while the main window shows
 * account 1, so a wrong account is visible in tags, servers and return addresses. Composer
 * requests are recorded instead of opening windows, and feedback goes to fake views. The transfer
 * runs over a scripted socket, and the send queue is cleared at both ends. On an ordinary message
 * Forward prompts, queues a job and starts SMTP at once. On an Outbox copy Forward fills a
 * composer instead.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include "composer/send_command.h"
#include "mainwin/window_openers.h"
#include "tests/support/fake_mail_servers.h"
#include "tests/support/fake_socket.h"
#include "tests/support/fake_transfer_view.h"
#include "tests/viewer/ui/viewer_fixture.h"
#include "transfer/feedback.h"
#include "transfer/mail_transfer.h"
#include "transfer/send_queue.h"
#include "platform/forms/rich_text_box.h"
#include "viewer/frmDisp.h"

namespace kesrow {
namespace {

// Viewers of account 3's mailbox while the main window shows account 1; composers are
// recorded, and the transfer runs on a scripted socket.
class ReplyForwardUiTest : public test::ViewerTest {
 protected:
  void SetUp() override {
    test::ViewerTest::SetUp();
    // The main window's account, kept different from the viewer's 3.
    account = 1;
    SetComposerOpener([this](const ComposeRequest& r) { composers.push_back(r); });
    SetFeedbackTargets(&view, &progress);
    InstallTransfer(&transfer);
    SendQueue.clear();
    // The viewer's account 3 and the main window's account 1 send differently.
    WriteSetting("A3", std::string("pop.x.test, smtp.x.test:2525"));
    WriteSetting("R3", std::string("me@x.test"));
    WriteSetting("A1", std::string("pop.one.test, smtp.one.test:2626"));
    WriteSetting("R1", std::string("one@one.test"));
  }
  // The hooks point at members of this fixture, which die with it, so they are cleared before the
  // next test.
  void TearDown() override {
    test::ViewerTest::TearDown();
    InstallTransfer(nullptr);
    SetFeedbackTargets(nullptr, nullptr);
    SetComposerOpener(nullptr);
    SendQueue.clear();
  }
  // The third argument is the viewer's account, 3 here; the new viewer is the last in Viewers().
  static frmDisp& Open(const MsgRecord& m) {
    View(m, 4, 3);
    return *Viewers().back();
  }
  static MsgRecord Message(std::string from, std::string body) {
    MsgRecord m;
    m.From = std::move(from);
    m.To = "me@x.test";
    m.Subject = "Lunch";
    m.Header = "Content-Type: text/plain";
    m.Body = std::move(body);
    return m;
  }
  static void Press(frmDisp& v, const char* key) { v.Toolbar1.PerformClick(v.Toolbar1.Button(key)); }

  test::FakeView view;
  test::FakeProgressWindow progress;
  test::FakeSocket socket;
  // Declared after view and socket, so both are built before the transfer that takes them.
  MailTransfer transfer{view, socket};
  std::vector<ComposeRequest> composers;
};

TEST_F(ReplyForwardUiTest, ReplyOpensAQuotingComposerForTheViewersAccountAndCloses) {
  frmDisp& v = Open(Message("Ann <ann@x.test>", "a\r\n\r\nb"));
  // The fields come from the message, whatever its labels show of them.
  v.lblFrom.SetCaption("From: Ann");
  v.lblSubject.SetCaption("Subject: Lu...");
  Press(v, "Redo");
  ASSERT_EQ(composers.size(), 1u);
  const ComposeRequest& r = composers[0];
  EXPECT_EQ(r.to, "ann@x.test");
  EXPECT_EQ(r.subject, "Re: Lunch");
  // Each body line is quoted with "> ", an empty one as "> ", under a "writes:" line and a blank
  // line taken from the raw From field.
  EXPECT_EQ(r.body, "Ann <ann@x.test> writes:\r\n\r\n> a\r\n> \r\n> b\r\n\r\n");
  EXPECT_FALSE(r.bodyIsRtf);
  // The tag carries the viewer's account, 3, not the main window's 1; the caret sits at the end of
  // the body, and the viewer closes.
  EXPECT_EQ(r.tag, "3");
  EXPECT_EQ(r.caret, r.body.size());
  EXPECT_TRUE(Viewers().empty());
}

// A named Reply-To: the composer gets the bare address, which its Send takes as it is.
TEST_F(ReplyForwardUiTest, ReplyToANamedAddressGoesToTheAddress) {
  for (const char* replyTo :
       {"Discussion list <list@lists.example.org>", "Doe, John <list@lists.example.org>"}) {
    MsgRecord m = Message("Ann <ann@x.test>", "text");
    m.ReplyTo = replyTo;
    Press(Open(m), "Redo");
    ASSERT_FALSE(composers.empty());
    EXPECT_EQ(composers.back().to, "list@lists.example.org") << replyTo;
    // The bare address passes the composer's own recipient expansion unchanged, with no message
    // box.
    Recipients sent = ExpandRecipients(composers.back().to, "");
    EXPECT_FALSE(sent.box) << replyTo;
    EXPECT_EQ(sent.list, "list@lists.example.org");
  }
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ReplyForwardUiTest, ResendFillsAComposerFromTheCopyForTheAccountItRecords) {
  // Account names for accounts 0 to 2, so account 2 from the copy still exists.
  for (int i = 0; i < 3; ++i) WriteSetting("E" + std::to_string(i), "Account " + std::to_string(i));
  frmDisp& rich = Open(test::LoadFixture("outbox_copy.eml"));  // sent from account 2
  Press(rich, "Redo");  // disabled for a copy
  EXPECT_TRUE(composers.empty());
  // On a copy Forward resends: it fills a composer with the copy's recipient, subject and rich
  // body instead of prompting.
  Press(rich, "Forward");
  ASSERT_EQ(composers.size(), 1u);
  EXPECT_EQ(composers[0].to, "bob@example.net");
  EXPECT_EQ(composers[0].subject, "Sent with rich text");
  EXPECT_TRUE(composers[0].bodyIsRtf);
  EXPECT_EQ(composers[0].body.rfind("{\\rtf", 0), 0u);
  EXPECT_NE(composers[0].body.find("\\b rich"), std::string::npos);
  EXPECT_EQ(composers[0].tag, "2");
  // Unlike Reply, no caret position is set.
  EXPECT_FALSE(composers[0].caret);
  EXPECT_TRUE(Viewers().empty());

  // With a file the RTF part stands at the mixed level: Resend still takes the rich text.
  Open(test::LoadFixture("outbox_rich_mixed.eml"));
  Press(*Viewers().back(), "Forward");
  ASSERT_EQ(composers.size(), 2u);
  EXPECT_TRUE(composers[1].bodyIsRtf);
  EXPECT_NE(composers[1].body.find("\\b bold"), std::string::npos);
  EXPECT_NE(composers[1].body.find("\\red255\\green0\\blue0"), std::string::npos);
  composers.erase(composers.begin() + 1);

  // Its account was removed since: the Outbox's own sender.
  MsgRecord plain = Message("me@x.test> 7", "Plain words");
  plain.ReplyTo = "OUTBOX1990";
  View(plain, 0, 0);
  frmDisp& v = *Viewers().back();
  v.txtRecv.SetText("Plain words, edited");  // a copy's body can be changed before it goes
  Press(v, "Forward");
  ASSERT_EQ(composers.size(), 2u);
  EXPECT_FALSE(composers[1].bodyIsRtf);
  EXPECT_EQ(composers[1].body, "Plain words, edited");
  EXPECT_EQ(composers[1].to, "me@x.test");
  // With its account gone the tag falls back to "0", and the edited box text, not the stored body,
  // is resent.
  EXPECT_EQ(composers[1].tag, "0");
  EXPECT_TRUE(prompter.shown.empty());
  // Resend only fills a composer; nothing is sent.
  EXPECT_EQ(socket.connects, 0);
}

// A view shortened beyond the limit: Reply, Forward and Resend take the whole text from the
// message, and an Outbox copy's shortened box stays read-only.
TEST_F(ReplyForwardUiTest, ReplyForwardAndResendOfAShortenedViewTakeTheWholeText) {
  std::string body;
  for (int i = 0; i < 12; ++i) body += "Line " + std::to_string(i) + " of the report\r\n";
  // Only 64 bytes are shown, and the box notes "more bytes" for the rest.
  SetShownTextLimit(64);
  frmDisp& r = Open(Message("Ann <ann@x.test>", body));
  ASSERT_NE(r.txtRecv.Text().find("more bytes"), std::string::npos);
  Press(r, "Redo");
  ASSERT_EQ(composers.size(), 1u);
  EXPECT_NE(composers[0].body.find("> Line 11 of the report"), std::string::npos);
  EXPECT_EQ(composers[0].body.find("more bytes"), std::string::npos);

  frmDisp& f = Open(Message("Ann <ann@x.test>", body));
  prompter.inputAnswers.push_back("bob@y.test");
  Press(f, "Forward");
  ASSERT_EQ(SendQueue.size(), 1u);
  // The queued body, from its first line on, is the whole message body, not the shortened view.
  EXPECT_EQ(SendQueue.front().job.body.substr(SendQueue.front().job.body.find("Line 0")), body);

  MsgRecord copy = Message("me@x.test> 1", body);
  copy.ReplyTo = "OUTBOX1990";
  View(copy, 0, 0);
  frmDisp& c = *Viewers().back();
  // Resetting the limit does not unlock a view already shortened.
  SetShownTextLimit(0);
  EXPECT_TRUE(c.txtRecv.Locked());
  Press(c, "Forward");
  ASSERT_EQ(composers.size(), 2u);
  EXPECT_EQ(composers[1].body, body);
  EXPECT_FALSE(composers[1].bodyIsRtf);

  // Within the limit a copy's box can be changed as ever.
  View(copy, 0, 0);
  EXPECT_FALSE(Viewers().back()->txtRecv.Locked());
}

// A big Outbox copy goes into its box from the event loop, read-only meanwhile: Resend waits
// for it, and then takes the text as changed, whole.
TEST_F(ReplyForwardUiTest, ABigOutboxCopyResendsOnceItIsAllInAndAsChanged) {
  // Fills the box in steps so the 20000-byte copy below is still going in while the test acts;
  // reset to 0, 0 at the end.
  forms::SetFillInSteps(4000, 1000);
  std::string body;
  for (int i = 0; body.size() < 20000; ++i)
    body += "Line " + std::to_string(i) + " of the report\r\n";
  MsgRecord copy = Message("me@x.test> 0", body);
  copy.ReplyTo = "OUTBOX1990";
  View(copy, 0, 0);
  frmDisp& v = *Viewers().back();
  ASSERT_TRUE(v.BodyFilling());
  v.txtRecv.Native()->setFocus();
  // The typed "x" must not land: the final body is exactly "Edited: " plus the original, so the
  // box is read-only while filling.
  for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(t, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(v.txtRecv.Native(), &key);
  }
  // Forward during the fill does nothing rather than send a part of the text.
  Press(v, "Forward");
  EXPECT_TRUE(composers.empty());
  // At most 500 turns, so a fill that never ends fails the assertion below instead of hanging.
  for (int turns = 0; v.BodyFilling() && turns < 500; ++turns) Pump();
  ASSERT_FALSE(v.BodyFilling());
  EXPECT_FALSE(v.txtRecv.Locked());
  v.txtRecv.SetSelStart(0);
  v.txtRecv.SetSelText("Edited: ");
  Press(v, "Forward");
  ASSERT_EQ(composers.size(), 1u);
  EXPECT_TRUE(composers[0].body == "Edited: " + body);
  forms::SetFillInSteps(0, 0);
}

TEST_F(ReplyForwardUiTest, ForwardAsksThenQueuesTheTextAndSendsItThroughTheViewersAccount) {
  frmDisp& v = Open(Message("Ann <ann@x.test>", "Shown text\r\nline two"));
  prompter.inputAnswers.push_back("bob@y.test, cy@z.test");
  Press(v, "Forward");
  ASSERT_EQ(prompter.Texts(), std::vector<std::string>{"Email Address to forward to?"});
  EXPECT_TRUE(composers.empty());
  EXPECT_TRUE(Viewers().empty());
  ASSERT_EQ(SendQueue.size(), 1u);
  const QueuedSendJob& queued = SendQueue.front();
  EXPECT_EQ(queued.job.recipients, "bob@y.test, cy@z.test");
  EXPECT_EQ(queued.job.account, 3);
  EXPECT_EQ(queued.job.subject, "(Fwd) Lunch");
  // One connection, to account 3's outgoing server and port, not account 1's; the transfer then
  // waits for the greeting.
  EXPECT_EQ(socket.connects, 1);
  EXPECT_EQ(socket.RemoteHost(), "smtp.x.test");
  EXPECT_EQ(socket.RemotePort(), 2525);
  EXPECT_EQ(transfer.State(), SmtpGreeting);

  test::FakeSmtp smtp;
  socket.server = &smtp;
  // The fake server answers and the whole exchange runs. MAIL FROM is R3's address, and each
  // recipient is bracketed separately.
  socket.Pump();
  ASSERT_EQ(smtp.received.size(), 1u);
  EXPECT_EQ(smtp.received[0].from, "<me@x.test>");
  EXPECT_EQ(smtp.received[0].to, (std::vector<std::string>{"<bob@y.test>", "<cy@z.test>"}));
  const std::string& data = smtp.received[0].data;
  EXPECT_NE(data.find("\r\nSubject: (Fwd) Lunch\r\n"
                      "Content-Type: text/plain;charset=us-ascii\r\n\r\nShown text\r\nline two"),
            std::string::npos);
  // The job leaves the queue once it is sent.
  EXPECT_TRUE(SendQueue.empty());
}

TEST_F(ReplyForwardUiTest, AForwardThatStopsChangesNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    const char* smtpSetting;  // A3 without an outgoing server, and this as smtp
    std::vector<std::string> boxes;
  } cases[] = {
      {"cancel", std::nullopt, nullptr, {}},
      {"empty answer", "", nullptr, {}},
      {"unsafe address", "a@x.test, b@x.test\rDATA", nullptr,
       {"Invalid address: b@x.test DATA"}},
      {"no server", "a@x.test", "False",
       {"You have not specified an outgoing mail server. Under the File menu choose Options"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the last case sets this; A3 then has no outgoing server and smtp is "False".
    if (c.smtpSetting) {
      WriteSetting("A3", std::string("pop.x.test"));
      WriteSetting("smtp", std::string(c.smtpSetting));
    }
    prompter.shown.clear();
    prompter.inputAnswers = {c.answer};
    frmDisp& v = Open(Message("Ann <ann@x.test>", "text"));
    Press(v, "Forward");
    // The prompt may show, but message boxes are only the expected ones; in every case the viewer
    // stays open and nothing is queued, connected or waiting.
    EXPECT_EQ(prompter.MsgBoxTexts(), c.boxes);
    EXPECT_EQ(Viewers().size(), 1u);
    EXPECT_TRUE(SendQueue.empty());
    EXPECT_EQ(socket.connects, 0);
    EXPECT_EQ(transfer.State(), Idle);
    EXPECT_FALSE(view.wait);
    // Each case closes its viewer so the next opens a fresh one.
    v.Unload();
  }
}

TEST_F(ReplyForwardUiTest, TheWebButtonsDoNothing) {
  frmDisp& v = Open(Message("Ann <ann@x.test>", "text"));
  // Each web button is pressed once and must open, show or close nothing.
  for (const char* key : {"GoBack", "GoForward", "Stop", "Go Home"}) Press(v, key);
  EXPECT_EQ(Viewers().size(), 1u);
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_TRUE(composers.empty());
}

}  // namespace
}  // namespace kesrow
