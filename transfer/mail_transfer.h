// The mail transfer of the main window's socket: the socket and its events, starting and
// cancelling a check or a send, the timeouts, the busy caption, the send queue and Send
// Queued Messages, the end of a transfer and the automatic check timer. The protocols are
// sessions (transfer_session.h): a POP3 check is Pop3Session's (pop3_session.h), SMTP
// sending SmtpSession's (smtp_session.h) and a web-mail check WebMailCheck's (webmail.h).
// The transfer hands the running one each socket event and each whole reply, and lends
// them its services.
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

namespace kesrow {

// The transfer's one global variable. The composer's and the viewer's windows reach the
// transfer only through QueueSendJob and StartSendSession (at the end of this file), over
// the installed transfer. SendQueue is process-wide: the main window's menus read it, and a
// job queued while no transfer is installed waits in it. The state of the running transfer
// is its session's, read through MailTransfer::State().
extern std::deque<QueuedSendJob> SendQueue;  // oldest first; never stored

class MailTransfer final : public SocketEvents, private TransferServices {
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
  // Ends a transfer whose server does not connect or stopped answering. Run by the tick.
  void CheckTimeouts();

  // Queues a job; outboxMsgId names its Outbox copy (the MsgID of its index section),
  // whose Flag becomes "Q" now and flagWhenSent once the server accepted the message.
  // Taken by value: a caller done with its job moves it in rather than copying the body.
  void QueueSendJob(SendJob job, const std::string& outboxMsgId = {},
                    const std::string& flagWhenSent = "R");

  // The web-mail check's steps (a WebMailCheck made over Services()); without them a
  // web-mail check ends as soon as it connects.
  void SetWebMailCheck(TransferSession* check) { webMail_ = check; }
  // What a session may use of this transfer.
  TransferServices& Services() { return *this; }
  // Changes whenever a transfer starts or ends: a step that opened a box checks it after.
  uint64_t Session() const override { return session_; }
  // The state number of the running transfer (its session's); 0 when none runs.
  uint8_t State() const { return active_ ? StateNow() : static_cast<uint8_t>(Idle); }
  // How the last send ended (SendResultValue).
  uint8_t SendResult() const { return smtpSession_.SendResult(); }
  // The socket carries a web-mail check (HTTP).
  bool InWebMailSession() const { return WebMailSession; }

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

  // TransferServices (the rest are public above).
  int64_t SelectedAccount() override;
  void ConnectTo(const std::string& host, int32_t port) override;
  void Reconnect() override;
  std::deque<QueuedSendJob>& Queue() override { return SendQueue; }
  void SetWebMailSession(bool on) override { WebMailSession = on; }
  void SetCheckDoneNotice() override { CheckDoneNotice = true; }

  // The state of the running (or last) transfer, whether it runs or not.
  uint8_t StateNow() const {
    if (smtp_) return smtpSession_.State();
    return webMailCheck_ ? static_cast<uint8_t>(WebMail) : pop3_.State();
  }

  void BeginConnection(bool pop);
  void ProcessReplies(uint64_t session);
  ReplyKind KindForState() const;
  void Gate(std::string& reply);
  // The session the socket's events go to: null for a web-mail check without its steps.
  TransferSession* Running();
  void EndWithBox(const std::string& text) override;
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

  uint64_t session_ = 1;  // changes whenever a transfer starts or ends
  bool busy_ = false;
  bool active_ = false;
  bool smtp_ = false;  // the running (or last) transfer is a send
  bool webMailCheck_ = false;  // the running (or last) check is a web-mail check
  // The socket carries a web-mail check: the close ends no transfer, and the connect sends
  // the check's request.
  bool WebMailSession = false;
  // The web-mail check ended without new mail: EndMailSession says "Done checking mail".
  bool CheckDoneNotice = false;
  bool connecting_ = false;
  bool cancelling_ = false;
  int handlerDepth_ = 0;
  int64_t connectStartMs_ = 0;
  int64_t lastActivityMs_ = 0;

  // The mailbox a check (POP3 or web mail) fetches for.
  int64_t checkAccount_ = 0;

  Pop3Session pop3_{*this, view_, assembler_};
  SmtpSession smtpSession_{*this};
  int64_t waitingSendAccount_ = -1;  // a send asked for while a transfer ran

  int64_t pageRequestMs_ = -1;  // when the web-mail page in work was asked for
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
