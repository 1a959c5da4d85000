// The mail transfer of the main window's socket: the socket and its events, starting and
// cancelling a check or a send, the timeouts, the busy caption, the send queue and Send
// Queued Messages, the end of a transfer and the automatic check timer. The protocols are
// sessions (transfer_session.h): a POP3 check is Pop3Session's (pop3_session.h), SMTP
// sending SmtpSession's (smtp_session.h) and a web-mail check WebMailCheck's (webmail.h).
// The transfer holds the running one, hands it every socket event and each whole reply,
// and lends each session only the services it uses.
// mail_transfer.cpp holds the events; mail_transfer_send.cpp queueing and the start of a send.
//
// One transfer runs at a time; each socket event runs one step and returns. While one runs
// the transfer is busy and the Check Mail button offers to cancel it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/prompter.h"
#include "platform/core/socket.h"
#include "transfer/feedback.h"
#include "transfer/reply_assembler.h"
#include "transfer/pop3_session.h"
#include "transfer/send_queue.h"
#include "transfer/smtp_session.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_view.h"
#include "transfer/webmail.h"

namespace kesrow {

// The transfer's one global variable. The composer's and the viewer's windows reach the
// transfer only through QueueSendJob and StartSendSession (at the end of this file), over
// the installed transfer. SendQueue is process-wide: the main window's menus read it, and a
// job queued while no transfer is installed waits in it. The state of the running transfer
// is its session's, read through MailTransfer::State().
extern std::deque<QueuedSendJob> SendQueue;  // oldest first; never stored

class MailTransfer final : public SocketEvents, private WebMailServices, private SendServices {
 public:
  MailTransfer(TransferView& view, Socket& socket);
  ~MailTransfer() override;
  MailTransfer(const MailTransfer&) = delete;
  MailTransfer& operator=(const MailTransfer&) = delete;

  // Check Mail (button, menu, toolbar, double click, timer): starts a check of the
  // selected account, or cancels the running transfer.
  void cmdCheckMail_Click();
  // Send Queued Messages: every queued Outbox copy goes into the send queue.
  void mnuQueue_Click();
  // Starts a send of the queued jobs (the caller has queued its own), each through its own
  // account's outgoing server: the oldest job's server first, then server by server.
  // While a transfer runs nothing is cut: a running send takes the jobs along, and after a
  // check or a send that ended with QUIT a session starts for them; after a failure or
  // Cancel they wait for Send Queued Messages.
  void StartSendSession(int64_t account);
  // Ends the running transfer and resets the feedback.
  void EndMailSession() override;
  // The one-second tick: clock, minute count, automatic check, timeouts.
  void Timer1_Timer();
  // Ends a transfer whose server does not connect or stopped answering, or whose reply
  // missed the session's deadline for it. Run by the tick.
  void CheckTimeouts();

  // Queues a job; outboxMsgId names its Outbox copy (the MsgID of its index section),
  // whose Flag becomes "Q" now and flagWhenSent once the server accepted the message.
  // Taken by value: a caller done with its job moves it in rather than copying the body.
  void QueueSendJob(SendJob job, const std::string& outboxMsgId = {},
                    const std::string& flagWhenSent = "R");

  // The web-mail check's steps (a WebMailCheck made over Services()); without them a
  // web-mail check ends as soon as it connects.
  void SetWebMailCheck(TransferSession* check) { webMail_ = check; }
  // What the web-mail check may use of this transfer.
  WebMailServices& Services() { return *this; }
  // Changes whenever a transfer starts or ends: a step that opened a box checks it after.
  uint64_t Session() const override { return session_; }
  // The state number of the running transfer (its session's); 0 when none runs.
  uint8_t State() const { return running_ ? running_->State() : static_cast<uint8_t>(Idle); }
  // How the last send ended (SendResultValue).
  uint8_t SendResult() const { return smtpSession_.SendResult(); }
  // The running transfer is a web-mail check.
  bool InWebMailSession() const { return State() == WebMail; }

  // SocketEvents.
  void Winsock1_Connect() override;
  void Winsock1_DataArrival(int64_t bytesTotal) override;
  void Winsock1_SendComplete() override;
  void Winsock1_Close() override;
  void Winsock1_Error(int32_t number, const std::string& description) override;

  // A check or send is under way (from its start to EndMailSession).
  bool Busy() const { return busy_; }

  // The main window's transfer variables (read by tests and the sessions).
  int64_t CheckAccount() const override { return checkAccount_; }
  // The POP3 check's, for tests and the benchmarks.
  int64_t ServerCount() const { return pop3_.ServerCount(); }
  int64_t MessageIndex() const { return pop3_.MessageIndex(); }
  // How much of a check may wait for the disk together (Pop3Session::SetBatchLimits).
  void SetBatchLimits(size_t messages, int64_t ms) { pop3_.SetBatchLimits(messages, ms); }
  Socket& Winsock1() override { return socket_; }
  // Sends one protocol line (the sessions use it too).
  void Send(const std::string& text) override;
  // A modal box of the transfer; the inactivity timeout does not count while it is open.
  MsgResult Box(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                MsgIcon icon = MsgIcon::None) override;

 private:
  // Marks the time inside a handler or a box of the transfer: the timeouts do not run then,
  // and the server's time to answer starts again when it ends.
  class HandlerScope {
   public:
    explicit HandlerScope(MailTransfer& t) : t_(t) { ++t_.handlerDepth_; }
    ~HandlerScope() {
      --t_.handlerDepth_;
      t_.Touch();
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

   private:
    MailTransfer& t_;
  };

  // A web-mail check while no steps are plugged in: it says so as soon as it connects,
  // and ends.
  class NoWebMailSteps final : public TransferSession {
   public:
    explicit NoWebMailSteps(MailTransfer& t) : t_(t) {}
    void OnConnect() override;
    ReplyKind NextReplyKind() const override { return ReplyKind::Http; }
    void OnReply(std::string&) override {}
    bool OnClose() override { return true; }
    bool OnError(const std::string&, const std::string&) override { return false; }
    uint8_t State() const override { return WebMail; }

   private:
    MailTransfer& t_;
  };

  // The sessions' services (the rest are public above).
  int64_t SelectedAccount() override;
  void ConnectTo(const std::string& host, int32_t port) override;
  void Reconnect() override;
  std::deque<QueuedSendJob>& Queue() override { return SendQueue; }
  void SetCheckDoneNotice() override { CheckDoneNotice = true; }
  void SetReplyDeadline(int64_t ms, const std::string& what) override;
  void EndWithBox(const std::string& text) override;

  // A new connection, whose events go to `session` until the transfer ends.
  void BeginConnection(TransferSession& session);
  void ProcessReplies(uint64_t session);
  void EndOverrun();  // a reply ran past its bound

  // Sending.
  void QueueTagged(SendJob job, const std::string& outboxMsgId,
                   const std::string& flagWhenSent, int64_t hint, int64_t mailbox);
  void StartSmtp(int64_t account, bool quiet);
  // A send asked for while a transfer ran starts now, when that transfer completed.
  void StartWaitingSend(bool completed);

  void Touch();
  // The busy flag with the Check Mail caption that shows it: "&Cancel" while busy.
  void SetBusy(bool busy);

  TransferView& view_;
  Socket& socket_;
  TransferSession* webMail_ = nullptr;
  ReplyAssembler assembler_;

  // The session of the running transfer, which every socket event goes to; null while
  // none runs.
  TransferSession* running_ = nullptr;
  uint64_t session_ = 1;  // changes whenever a transfer starts or ends
  bool busy_ = false;
  // The web-mail check ended without new mail: EndMailSession says "Done checking mail".
  bool CheckDoneNotice = false;
  bool connecting_ = false;
  bool cancelling_ = false;
  int handlerDepth_ = 0;
  int64_t connectStartMs_ = 0;
  int64_t lastActivityMs_ = 0;

  // The mailbox a check (POP3 or web mail) fetches for.
  int64_t checkAccount_ = 0;

  // The running session's deadline for the reply in work (-1: none), and what it names.
  int64_t replyDeadlineMs_ = -1;
  std::string replyDeadlineWhat_;

  Pop3Session pop3_{*this, view_, assembler_};
  SmtpSession smtpSession_{*this};
  NoWebMailSteps noWebMail_{*this};
  int64_t waitingSendAccount_ = -1;  // a send asked for while a transfer ran
};

// The transfer of the running program (set by the main window), for the free procedures
// below; null when none is installed.
MailTransfer* CurrentTransfer();
void InstallTransfer(MailTransfer* transfer);

// Procedures for other windows (the composer's Send and the viewer's Forward queue a job and
// start a send); each does nothing when no transfer is installed.
void StartSendSession(int64_t account);
void EndMailSession();
void QueueSendJob(SendJob job, const std::string& outboxMsgId = {},
                  const std::string& flagWhenSent = "R");

}  // namespace kesrow
