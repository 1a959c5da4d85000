// SMTP sending: connecting to each job's own account's server in turn, taking the jobs off
// the send queue server by server, the replies' gate, the header block, the body in
// slices and the refusals.
#include <algorithm>

#include "platform/core/ascii.h"
#include "platform/core/random.h"
#include "store/account_settings.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/globals.h"
#include "platform/core/value_text.h"
#include "transfer/mail_transfer.h"
#include "transfer/protocol_text.h"
#include "transfer/smtp_message.h"
#include "transfer/transfer_internal.h"
#include "transfer/transfer_texts.h"

namespace kesrow {

using namespace transfer_detail;

namespace {

constexpr size_t kSliceSize = 500;

// A 5xx reply: the server will not take this message however often it is sent.
bool IsPermanentRefusal(const std::string& reply) { return !reply.empty() && reply[0] == '5'; }

// "The mail to send through host:port stays queued ...".
std::string HeldText(const std::string& address) { return txt::kHeldHead + address + txt::kHeldTail; }

}  // namespace

void MailTransfer::StartSendSession(int64_t account) {
  HandlerScope scope(*this);
  if (busy_) {
    // Nothing running is cut: the jobs wait for it (a running send takes them along).
    if (send_.waitingSendAccount == -1) send_.waitingSendAccount = account;
    SetStatus(txt::kSendWaits);
    return;
  }
  StartSmtp(account, false);
}

void MailTransfer::StartWaitingSend(bool completed) {
  int64_t account = send_.waitingSendAccount;
  send_.waitingSendAccount = -1;
  // A run in which a server failed is no complete run: its jobs wait for the next send
  // the user asks for, instead of trying that server again at once.
  const bool held = !send_.held.empty();
  send_.held.clear();
  if (!completed || held || account == -1 || SendQueue.empty()) return;
  StartSmtp(account, false);
}

bool MailTransfer::SmtpServer::operator==(const SmtpServer& other) const {
  return port == other.port && EqualNoCase(host, other.host);
}

MailTransfer::SmtpServer MailTransfer::ServerOf(int64_t account) {
  auto known = send_.accountServers.find(account);
  if (known != send_.accountServers.end()) return known->second;
  HostPort address = SplitHostPort(OutgoingServer(account));
  SmtpServer server;
  server.host = TrimBlanks(address.host);
  if (address.port) server.port = static_cast<int32_t>(std::min<int64_t>(LeadingNumber(*address.port), 65535));
  send_.accountServers.emplace(account, server);
  return server;
}

void MailTransfer::StartSmtp(int64_t account, bool fromQueueCommand) {
  WebMailSession = false;
  SendResult = SendNone;  // this run's own, whatever the last one's was
  send_.accountServers.clear();  // each run reads the accounts' servers afresh
  send_.held.clear();
  send_.sendAccount = account;
  // The oldest job's server first; each job goes out through its own account's server.
  ConnectSmtp(ServerOf(SendQueue.empty() ? account : SendQueue.front().job.account), fromQueueCommand);
  SetBusy(true);
  // Whoever started the send can cancel it, also while the Outbox is shown.
  view_.SetCheckMailEnabled(true);
}

void MailTransfer::ConnectSmtp(SmtpServer server, bool quiet) {
  view_.SetWaitCursor(true);
  BeginConnection(true);
  socket_.SetRemoteHost(server.host);
  socket_.SetRemotePort(server.port);
  socket_.SetLocalPort(0);
  TransferState = SmtpGreeting;
  send_.server = std::move(server);
  socket_.Connect();
  if (!quiet) SetStatus(txt::S(kStrConnecting));
}

bool MailTransfer::FailedInThisRun(const SmtpServer& server) const {
  return std::find(send_.held.begin(), send_.held.end(), server) != send_.held.end();
}

std::optional<MailTransfer::SmtpServer> MailTransfer::NextServer() {
  for (const QueuedSendJob& q : SendQueue) {
    SmtpServer server = ServerOf(q.job.account);
    if (!FailedInThisRun(server)) return server;
  }
  return std::nullopt;
}

void MailTransfer::ConnectNextServer() {
  std::optional<SmtpServer> next = NextServer();
  if (!next) {  // nothing is left after all: the run is complete
    TransferState = Idle;
    SetStatus(txt::S(kStrTaskCompleted));
    return EndMailSession();
  }
  ConnectSmtp(*next, false);
}

void MailTransfer::LeaveFailedServer(const std::string& boxText, const std::string& statusText) {
  SendResult = SendFailed;
  IdleMinutes = 0;
  send_.held.push_back(send_.server);
  PutBackCurrentJob();
  // The box, not the status line, says it: the next server's replies soon take that line.
  uint64_t s = session_;
  Box(boxText + (boxText.ends_with('\n') ? "" : kEol) + HeldText(send_.server.Address()));
  if (s != session_) return;
  if (!statusText.empty()) SetStatus(statusText);
  if (std::optional<SmtpServer> next = NextServer()) return ConnectSmtp(*next, false);
  EndMailSession();
}

bool MailTransfer::TakeNextJob() {
  for (;;) {
    send_.job = {};
    // The oldest job for the server connected to; when none is left, QUIT and on to the
    // server of the oldest job of a server that has not failed, if there is one.
    auto here = std::find_if(SendQueue.begin(), SendQueue.end(),
                             [&](const QueuedSendJob& q) { return ServerOf(q.job.account) == send_.server; });
    if (here == SendQueue.end()) {
      Send(std::string("QUIT") + kEol);
      SetProgress(100);
      TransferState = NextServer() ? SmtpQuitToNext : Idle;
      return false;
    }
    send_.job.takenFrom = static_cast<size_t>(here - SendQueue.begin());
    std::rotate(SendQueue.begin(), here, here + 1);  // the job in work stands at the head
    QueuedSendJob& head = SendQueue.front();
    head.serial = ++send_.jobSerial;
    send_.job.present = true;
    send_.job.serial = head.serial;
    send_.jobRecipients = head.job.recipients;
    send_.sendAccount = head.job.account;
    send_.jobSubject = head.job.subject;
    const std::string& body = head.job.body;  // read before the job can leave the queue

    std::string sender = ReturnAddress(send_.sendAccount);
    std::string name = SenderName(send_.sendAccount);

    const std::pair<const std::string*, const char*> fields[] = {
        {&send_.jobRecipients, "the recipients"}, {&send_.jobSubject, "the header line"},
        {&sender, "the return address"},     {&name, "the sender name"}};
    for (auto& [value, what] : fields) {
      if (HasLineBreakOrNul(*value)) {
        DropCurrentJob();
        RefuseUnsafe(what);
        return false;
      }
    }
    send_.job.recipients = SplitRecipients(send_.jobRecipients);
    send_.job.sender = BareAddress(sender);
    send_.job.senderName = TrimBlanks(name);
    const char* refusal = send_.job.recipients.empty() ? txt::kNoRecipient
                          : send_.job.sender.empty()   ? txt::kNoSender
                                                  : nullptr;
    if (refusal) {
      SendResult = SendFailed;
      DropCurrentJob();
      uint64_t s = session_;
      Box(refusal, MsgButtons::Ok, MsgIcon::Exclamation);
      if (s != session_) return false;
      continue;
    }
    send_.bodyText = DotStuff(NormaliseLineEnds(body));
    send_.bodySent = 0;
    return true;
  }
}

void MailTransfer::RefuseSmtp(const std::string& reply) {
  if (send_.MessageReply(TransferState) && IsPermanentRefusal(reply)) return RefuseCurrentMessage(reply);
  // The box names the state, a blank after HELO's; the last message's end stands alone.
  std::string text;
  if (TransferState != SmtpDataEnd) text = std::to_string(TransferState) + (TransferState == SmtpHelo ? " " : "");
  // A server that will not be greeted takes none of its jobs; the other servers' go on.
  if (TransferState == SmtpGreeting || (TransferState == SmtpHelo && !send_.awaitingEnd))
    return LeaveFailedServer(text + txt::S(kStrServerSaid) + reply, "");
  SendResult = SendFailed;
  uint64_t s = session_;
  Box(text + txt::S(kStrServerSaid) + reply);
  if (s != session_) return;
  EndMailSession();
}

// The server would refuse the message again at every send, and so hold up every message
// queued behind it: it leaves the queue (its Outbox copy stays queued), RSET clears what
// the server holds of it, and the next message goes out. The user is told at the end.
void MailTransfer::RefuseCurrentMessage(const std::string& reply) {
  SendResult = SendFailed;
  RefusedMessage r;
  r.subject = send_.jobSubject;
  if (TrimBlanks(r.subject).empty()) r.subject = txt::kRefusedNoSubject;
  for (char c : reply) r.reply += c == '\r' || c == '\n' ? ' ' : c;
  r.reply = TrimBlanks(r.reply);
  r.inOutbox = RemoveCurrentJob().has_value();
  send_.refused.push_back(std::move(r));
  StartNextJob();
}

bool MailTransfer::TellRefusedMessages() {
  if (send_.refused.empty()) return false;
  std::string text = txt::kRefusedHead;
  bool inOutbox = false;
  for (const RefusedMessage& r : send_.refused) {
    text.append(kEol).append(r.subject).append(": ").append(r.reply);
    inOutbox = inOutbox || r.inOutbox;
  }
  if (inOutbox) text.append(kEol).append(txt::kRefusedTail);
  send_.refused.clear();
  Box(text, MsgButtons::Ok, MsgIcon::Exclamation);
  return true;
}

void MailTransfer::SendHeaderBlock() {
  SmtpMessageContext c;
  c.now = clock().Now();
  c.host = HostWithoutPort(Setting("smtp"));
  if (c.host.empty() || HasLineBreakOrNul(c.host)) c.host = HostWithoutPort(socket_.RemoteHost());
  if (c.host.empty()) c.host = "localhost";
  c.counter = ++send_.messageIdCounter;
  c.randomPart = random().Next();
  c.sender = send_.job.sender;
  c.senderName = send_.job.senderName;
  // A message that went out before (its session failed after the data, or the program
  // ended before the server's acceptance was recorded) keeps the Message-Id it had, so the
  // receiver can tell a second delivery. A new one is kept with the job and its Outbox copy
  // before any of the data goes out.
  QueuedSendJob* head = send_.job.present && !SendQueue.empty() && SendQueue.front().serial == send_.job.serial
                            ? &SendQueue.front()
                            : nullptr;
  SendJob job{send_.jobRecipients, send_.sendAccount, send_.jobSubject, {}, head ? head->job.messageId : ""};
  if (!IsKeptMessageId(job.messageId)) {
    job.messageId = MessageId(c.now, c.host, c.counter, c.randomPart);
    if (head) {
      head->job.messageId = job.messageId;
      KeepOutboxMessageId(head->outbox, job.messageId);
    }
  }
  // Stuffed apart from the body: the block ends with a line end, so the two together are
  // the message's data stuffed whole.
  Send(DotStuff(SmtpHeaderBlock(job, c)));
}

void MailTransfer::SendNextSlice() {
  if (send_.bodyText.size() - send_.bodySent >= kSliceSize) {
    Send(send_.bodyText.substr(send_.bodySent, kSliceSize));
    send_.bodySent += kSliceSize;
    send_.slicePending = 1;
    return;
  }
  SendBodyEnd();
}

void MailTransfer::SendBodyEnd() {
  std::string last = send_.bodyText.substr(send_.bodySent) + kEol + "." + kEol;
  send_.bodyText.clear();
  send_.bodySent = 0;
  send_.awaitingEnd = true;
  if (JobsRemain()) {
    // The server's answer to this end is taken as the answer to HELO: the next job.
    TransferState = SmtpHelo;
    Send(last);
  } else {
    TransferState = SmtpDataEnd;
    Send(last);
    SetProgress(85);
    send_.slicePending = 0;
  }
}

void MailTransfer::StartNextJob() {
  if (!TakeNextJob()) return;
  Send(std::string("RSET") + kEol);
  TransferState = SmtpRset;
  SetProgress(34);
}

// The SMTP replies' gate: the code a reply must begin with to answer the command sent in
// `state` so that the run goes on.
bool MailTransfer::SmtpState::Accepts(uint8_t state, std::string_view reply) const {
  auto code = [&](std::string_view c) { return StartsWith(reply, c); };
  switch (state) {
    case SmtpGreeting: return code("220");
    case SmtpRcpt: return code("250") || (rcptIndex > 0 && code("251"));  // MAIL, then each RCPT but the last
    case SmtpLastRcpt: return code("250") || code("251");
    case SmtpData: return code("354");
    case SmtpQuitToNext: return true;  // whatever it answers, this server's jobs are done
    default: return code("250");       // HELO (or a message's end), RSET, the last message's end
  }
}

bool MailTransfer::SmtpState::MessageReply(uint8_t state) const {
  return (state >= SmtpRcpt && state <= SmtpDataEnd) || (state == SmtpHelo && awaitingEnd);
}

void MailTransfer::GateSmtp(const std::string& reply) {
  SetStatus(reply);
  if (TransferState == Idle) {  // the last QUIT answered: the run is complete
    SetStatus(txt::S(kStrTaskCompleted));
    return EndMailSession();
  }
  if (!send_.Accepts(TransferState, reply)) return RefuseSmtp(reply);
  StepSmtp();
}

void MailTransfer::StepSmtp() {
  switch (TransferState) {
    case SmtpGreeting: {
      std::string host = socket_.LocalHostName();
      if (host.empty()) host = "localhost";
      if (HasLineBreakOrNul(host)) return RefuseUnsafe("the local host name");
      Send("HELO " + host + kEol);
      TransferState = SmtpHelo;
      SetProgress(17);
      return;
    }
    case SmtpHelo:
      if (send_.awaitingEnd) CompleteCurrentJob();
      return StartNextJob();
    case SmtpRset:
      Send("MAIL FROM:<" + send_.job.sender + ">" + kEol);
      TransferState = SmtpRcpt;
      send_.rcptIndex = 0;
      SetProgress(51);
      return;
    case SmtpRcpt:
      Send("RCPT TO:<" + send_.job.recipients[send_.rcptIndex++] + ">" + kEol);
      if (send_.rcptIndex >= send_.job.recipients.size()) TransferState = SmtpLastRcpt;
      SetProgress(68);
      return;
    case SmtpLastRcpt:
      send_.slicePending = 0;
      Send(std::string("DATA") + kEol);
      TransferState = SmtpData;
      SetProgress(78);
      return;
    case SmtpData:
      send_.slicePending = 0;
      SendHeaderBlock();
      SendNextSlice();
      return;
    case SmtpDataEnd:
      CompleteCurrentJob();
      // Ok only when no message of the run failed, on this server or an earlier one.
      if (SendResult != SendFailed) SendResult = SendOk;
      // A job queued while this answer was awaited goes out in this session.
      if (JobsRemain()) return StartNextJob();
      SetStatus(txt::S(kStrMessagesTransferred));
      Send(std::string("QUIT") + kEol);
      SetProgress(100);
      TransferState = Idle;
      return;
    case SmtpQuitToNext:
      return ConnectNextServer();
    default:
      return;
  }
}

}  // namespace kesrow
