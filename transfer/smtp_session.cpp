#include "transfer/smtp_session.h"

#include <algorithm>

#include "platform/core/ascii.h"
#include "platform/core/random.h"
#include "store/account_settings.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/globals.h"
#include "platform/core/value_text.h"
#include "store/mailbox_store.h"
#include "transfer/feedback.h"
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
// A 4xx reply: not now; the same message may be taken later.
bool IsTemporaryRefusal(const std::string& reply) { return !reply.empty() && reply[0] == '4'; }
// 421: the server is closing the channel, whatever command it answers.
bool IsClosing(const std::string& reply) { return StartsWith(reply, "421"); }

// "The mail to send through host:port stays queued ...".
std::string HeldText(const std::string& address) { return txt::kHeldHead + address + txt::kHeldTail; }

}  // namespace

bool SmtpSession::SmtpServer::operator==(const SmtpServer& other) const {
  return port == other.port && EqualNoCase(host, other.host);
}

SmtpSession::SmtpServer SmtpSession::ServerOf(int64_t account) {
  auto known = accountServers_.find(account);
  if (known != accountServers_.end()) return known->second;
  HostPort address = SplitHostPort(OutgoingServer(account));
  SmtpServer server;
  server.host = TrimBlanks(address.host);
  if (address.port) server.port = static_cast<int32_t>(std::min<int64_t>(LeadingNumber(*address.port), 65535));
  accountServers_.emplace(account, server);
  return server;
}

void SmtpSession::Start(int64_t account, bool quiet) {
  result_ = SendNone;  // this run's own, whatever the last one's was
  accountServers_.clear();  // each run reads the accounts' servers afresh
  held_.clear();
  putOff_.clear();
  sendAccount_ = account;
  // The oldest job's server first; each job goes out through its own account's server.
  ConnectSmtp(ServerOf(t_.Queue().empty() ? account : t_.Queue().front().job.account), quiet);
}

void SmtpSession::NewConnection() {
  smtp_.awaitingEnd = false;
  smtp_.inData = false;
  job_ = {};
  slicePending_ = 0;
}

void SmtpSession::OnSessionEnd() {
  smtp_.awaitingEnd = false;
  smtp_.inData = false;
  PutBackCurrentJob();
  slicePending_ = 0;
}

bool SmtpSession::TakeHeld() {
  const bool held = !held_.empty() || !putOff_.empty();
  held_.clear();
  putOff_.clear();
  return held;
}

void SmtpSession::ConnectSmtp(SmtpServer server, bool quiet) {
  smtp_.state = SmtpGreeting;
  server_ = std::move(server);
  NewConnection();
  t_.ConnectTo(server_.host, server_.port);
  if (!quiet) SetStatus(txt::S(kStrConnecting));
}

bool SmtpSession::FailedInThisRun(const SmtpServer& server) const {
  return std::find(held_.begin(), held_.end(), server) != held_.end();
}

std::optional<SmtpSession::SmtpServer> SmtpSession::NextServer() {
  for (const QueuedSendJob& q : t_.Queue())
    if (WaitsInThisRun(q)) return ServerOf(q.job.account);
  return std::nullopt;
}

void SmtpSession::ConnectNextServer() {
  std::optional<SmtpServer> next = NextServer();
  if (!next) {  // nothing is left after all: the run is complete
    smtp_.state = Idle;
    SetStatus(txt::S(kStrTaskCompleted));
    return t_.EndMailSession();
  }
  ConnectSmtp(*next, false);
}

void SmtpSession::LeaveFailedServer(const std::string& boxText, const std::string& statusText) {
  result_ = SendFailed;
  IdleMinutes = 0;
  held_.push_back(server_);
  PutBackCurrentJob();
  // The box, not the status line, says it: the next server's replies soon take that line.
  uint64_t s = t_.Session();
  t_.Box(boxText + (boxText.ends_with('\n') ? "" : kEol) + HeldText(server_.Address()));
  if (s != t_.Session()) return;
  if (!statusText.empty()) SetStatus(statusText);
  if (std::optional<SmtpServer> next = NextServer()) return ConnectSmtp(*next, false);
  t_.EndMailSession();
}

bool SmtpSession::TakeNextJob() {
  for (;;) {
    job_ = {};
    // The oldest job for the server connected to; when none is left, QUIT and on to the
    // server of the oldest job of a server that has not failed, if there is one.
    auto here = std::find_if(t_.Queue().begin(), t_.Queue().end(), [&](const QueuedSendJob& q) {
      return ServerOf(q.job.account) == server_ && WaitsInThisRun(q);
    });
    if (here == t_.Queue().end()) {
      t_.Send(std::string("QUIT") + kEol);
      SetProgress(100);
      smtp_.state = NextServer() ? uint8_t{SmtpQuitToNext} : uint8_t{Idle};
      return false;
    }
    job_.takenFrom = static_cast<size_t>(here - t_.Queue().begin());
    std::rotate(t_.Queue().begin(), here, here + 1);  // the job in work stands at the head
    QueuedSendJob& head = t_.Queue().front();
    head.serial = ++jobSerial_;
    job_.present = true;
    job_.serial = head.serial;
    jobRecipients_ = head.job.recipients;
    sendAccount_ = head.job.account;
    jobSubject_ = head.job.subject;
    const std::string& body = head.job.body;  // read before the job can leave the queue

    std::string sender = ReturnAddress(sendAccount_);
    std::string name = SenderName(sendAccount_);

    const std::pair<const std::string*, const char*> fields[] = {
        {&jobRecipients_, "the recipients"}, {&jobSubject_, "the header line"},
        {&sender, "the return address"},     {&name, "the sender name"}};
    for (auto& [value, what] : fields) {
      if (HasLineBreakOrNul(*value)) {
        DropCurrentJob();
        RefuseUnsafe(what);
        return false;
      }
    }
    job_.recipients = SplitRecipients(jobRecipients_);
    job_.sender = BareAddress(sender);
    job_.senderName = TrimBlanks(name);
    const char* refusal = job_.recipients.empty() ? txt::kNoRecipient
                          : job_.sender.empty()   ? txt::kNoSender
                                                  : nullptr;
    if (refusal) {
      result_ = SendFailed;
      DropCurrentJob();
      uint64_t s = t_.Session();
      t_.Box(refusal, MsgButtons::Ok, MsgIcon::Exclamation);
      if (s != t_.Session()) return false;
      continue;
    }
    bodyText_ = DotStuff(NormaliseLineEnds(body));
    bodySent_ = 0;
    return true;
  }
}

void SmtpSession::RefuseSmtp(const std::string& reply) {
  // The box names the state, a blank after HELO's; the last message's end stands alone.
  std::string text;
  if (smtp_.state != SmtpDataEnd) text = std::to_string(smtp_.state) + (smtp_.state == SmtpHelo ? " " : "");
  // A server that is closing, or that answers in the middle of the data (where a command
  // would be read as text of the message), is left at once, without QUIT.
  if (IsClosing(reply) || (smtp_.state == SmtpData && smtp_.inData)) {
    t_.Winsock1().Close();
    return LeaveFailedServer(text + txt::S(kStrServerSaid) + reply, "");
  }
  if (smtp_.MessageReply(smtp_.state) && IsPermanentRefusal(reply)) return RefuseCurrentMessage(reply, false);
  if (smtp_.MessageReply(smtp_.state) && IsTemporaryRefusal(reply)) return RefuseCurrentMessage(reply, true);
  // A server that will not be greeted takes none of its jobs; the other servers' go on.
  if (smtp_.state == SmtpGreeting || (smtp_.state == SmtpHelo && !smtp_.awaitingEnd))
    return LeaveFailedServer(text + txt::S(kStrServerSaid) + reply, "");
  result_ = SendFailed;
  uint64_t s = t_.Session();
  t_.Box(text + txt::S(kStrServerSaid) + reply);
  if (s != t_.Session()) return;
  t_.EndMailSession();
}

// A message refused for good would be refused again at every send, and so hold up every
// message queued behind it: it leaves the queue (its Outbox copy stays queued). One put off
// stays in the queue, where it stood, for the next send, and is not tried again in this
// run. Either way RSET clears what the server holds of it, the next message goes out, and
// the user is told at the end.
void SmtpSession::RefuseCurrentMessage(const std::string& reply, bool putOff) {
  result_ = SendFailed;
  RefusedMessage r;
  r.subject = jobSubject_;
  if (TrimBlanks(r.subject).empty()) r.subject = txt::kRefusedNoSubject;
  for (char c : reply) r.reply += c == '\r' || c == '\n' ? ' ' : c;
  r.reply = TrimBlanks(r.reply);
  r.putOff = putOff;
  if (putOff) {
    if (job_.present) putOff_.insert(job_.serial);
    smtp_.awaitingEnd = false;
    PutBackCurrentJob();
  } else {
    r.inOutbox = RemoveCurrentJob().has_value();
  }
  refused_.push_back(std::move(r));
  StartNextJob();
}

bool SmtpSession::TellRefusedMessages() {
  if (refused_.empty()) return false;
  std::string text;
  // Those refused for good first, then those put off, each kind under its own head.
  for (bool putOff : {false, true}) {
    bool any = false, inOutbox = false;
    for (const RefusedMessage& r : refused_) {
      if (r.putOff != putOff) continue;
      if (!any) text.append(text.empty() ? "" : kEol).append(putOff ? txt::kPutOffHead : txt::kRefusedHead);
      any = true;
      text.append(kEol).append(r.subject).append(": ").append(r.reply);
      inOutbox = inOutbox || r.inOutbox;
    }
    if (inOutbox) text.append(kEol).append(txt::kRefusedTail);
  }
  refused_.clear();
  t_.Box(text, MsgButtons::Ok, MsgIcon::Exclamation);
  return true;
}

void SmtpSession::SendHeaderBlock() {
  SmtpMessageContext c;
  c.now = clock().Now();
  c.host = HostWithoutPort(Setting("smtp"));
  if (c.host.empty() || HasLineBreakOrNul(c.host)) c.host = HostWithoutPort(t_.Winsock1().RemoteHost());
  if (c.host.empty()) c.host = "localhost";
  c.counter = ++messageIdCounter_;
  c.randomPart = random().Next();
  c.sender = job_.sender;
  c.senderName = job_.senderName;
  // A message that went out before (its session failed after the data, or the program
  // ended before the server's acceptance was recorded) keeps the Message-Id it had, so the
  // receiver can tell a second delivery. A new one is kept with the job and its Outbox copy
  // before any of the data goes out.
  QueuedSendJob* head = job_.present && !t_.Queue().empty() && t_.Queue().front().serial == job_.serial
                            ? &t_.Queue().front()
                            : nullptr;
  SendJob job{jobRecipients_, sendAccount_, jobSubject_, {}, head ? head->job.messageId : ""};
  if (!IsKeptMessageId(job.messageId)) {
    job.messageId = MessageId(c.now, c.host, c.counter, c.randomPart);
    if (head) {
      head->job.messageId = job.messageId;
      KeepOutboxMessageId(head->outbox, job.messageId);
    }
  }
  // Stuffed apart from the body: the block ends with a line end, so the two together are
  // the message's data stuffed whole.
  t_.Send(DotStuff(SmtpHeaderBlock(job, c)));
}

void SmtpSession::SendNextSlice() {
  if (bodyText_.size() - bodySent_ >= kSliceSize) {
    t_.Send(bodyText_.substr(bodySent_, kSliceSize));
    bodySent_ += kSliceSize;
    slicePending_ = 1;
    return;
  }
  SendBodyEnd();
}

void SmtpSession::SendBodyEnd() {
  std::string last = bodyText_.substr(bodySent_) + kEol + "." + kEol;
  bodyText_.clear();
  bodySent_ = 0;
  smtp_.awaitingEnd = true;
  smtp_.inData = false;
  if (JobsRemain()) {
    // The server's answer to this end is taken as the answer to HELO: the next job.
    smtp_.state = SmtpHelo;
    t_.Send(last);
  } else {
    smtp_.state = SmtpDataEnd;
    t_.Send(last);
    SetProgress(85);
    slicePending_ = 0;
  }
}

void SmtpSession::StartNextJob() {
  if (!TakeNextJob()) return;
  t_.Send(std::string("RSET") + kEol);
  smtp_.state = SmtpRset;
  SetProgress(34);
}

// The SMTP replies' gate: the code a reply must begin with to answer the command sent in
// `state` so that the run goes on.
bool SmtpSession::SmtpState::Accepts(uint8_t state, std::string_view reply) const {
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

bool SmtpSession::SmtpState::MessageReply(uint8_t state) const {
  return (state >= SmtpRcpt && state <= SmtpDataEnd) || (state == SmtpHelo && awaitingEnd);
}

// Every SMTP reply passes here: the status line shows it, the gate judges it, and the step
// of its state acts on it.
void SmtpSession::OnReply(std::string& reply) {
  SetStatus(reply);
  if (smtp_.state == Idle) {  // the last QUIT answered: the run is complete
    SetStatus(txt::S(kStrTaskCompleted));
    return t_.EndMailSession();
  }
  // Nothing answers the data before its end: a reply now is out of step, whatever it says.
  if ((smtp_.state == SmtpData && smtp_.inData) || !smtp_.Accepts(smtp_.state, reply)) return RefuseSmtp(reply);
  StepSmtp();
}

void SmtpSession::StepSmtp() {
  switch (smtp_.state) {
    case SmtpGreeting: {
      std::string host = t_.Winsock1().LocalHostName();
      if (host.empty()) host = "localhost";
      if (HasLineBreakOrNul(host)) return RefuseUnsafe("the local host name");
      t_.Send("HELO " + host + kEol);
      smtp_.state = SmtpHelo;
      SetProgress(17);
      return;
    }
    case SmtpHelo:
      if (smtp_.awaitingEnd) CompleteCurrentJob();
      return StartNextJob();
    case SmtpRset:
      t_.Send("MAIL FROM:<" + job_.sender + ">" + kEol);
      smtp_.state = SmtpRcpt;
      smtp_.rcptIndex = 0;
      SetProgress(51);
      return;
    case SmtpRcpt:
      t_.Send("RCPT TO:<" + job_.recipients[smtp_.rcptIndex++] + ">" + kEol);
      if (smtp_.rcptIndex >= job_.recipients.size()) smtp_.state = SmtpLastRcpt;
      SetProgress(68);
      return;
    case SmtpLastRcpt:
      slicePending_ = 0;
      t_.Send(std::string("DATA") + kEol);
      smtp_.state = SmtpData;
      SetProgress(78);
      return;
    case SmtpData:
      slicePending_ = 0;
      smtp_.inData = true;
      SendHeaderBlock();
      SendNextSlice();
      return;
    case SmtpDataEnd:
      CompleteCurrentJob();
      // Ok only when no message of the run failed, on this server or an earlier one.
      if (result_ != SendFailed) result_ = SendOk;
      // A job queued while this answer was awaited goes out in this session.
      if (JobsRemain()) return StartNextJob();
      SetStatus(txt::S(kStrMessagesTransferred));
      t_.Send(std::string("QUIT") + kEol);
      SetProgress(100);
      smtp_.state = Idle;
      return;
    case SmtpQuitToNext:
      return ConnectNextServer();
    default:
      return;
  }
}

bool SmtpSession::OnClose() {
  // One that leaves after its QUIT has taken its jobs: the next server's follow.
  if (smtp_.state == SmtpQuitToNext) {
    ConnectNextServer();
    return true;
  }
  // One that leaves before it took its jobs keeps them; the other servers' go on.
  if (smtp_.state == Idle) return false;
  LeaveFailedServer(txt::kServerClosed, txt::kServerClosed);
  return true;
}

bool SmtpSession::OnError(const std::string& boxText, const std::string& statusText) {
  if (smtp_.state == SmtpQuitToNext) {  // its jobs are taken
    ConnectNextServer();
    return true;
  }
  // A server not reached, or lost before it took its jobs, keeps them; the other servers'
  // go on. After the last QUIT every message was taken: the send does not fail for it.
  if (smtp_.state == Idle) return false;
  LeaveFailedServer(boxText, statusText);
  return true;
}

void SmtpSession::OnSendComplete() {
  if (smtp_.state != SmtpData || slicePending_ == 0) return;
  SendNextSlice();
}

void SmtpSession::RefuseUnsafe(const std::string& what) {
  result_ = SendFailed;
  uint64_t s = t_.Session();
  t_.Box(txt::kUnsafeCharacter + what + ".", MsgButtons::Ok, MsgIcon::Exclamation);
  if (s != t_.Session()) return;
  IdleMinutes = 0;
  t_.EndMailSession();
}

// ---------------------------------------------------------------------------------------
// The job in work and its Outbox copy

bool SmtpSession::JobsRemain() {
  for (const QueuedSendJob& q : t_.Queue()) {
    if (job_.present && q.serial == job_.serial) continue;
    if (WaitsInThisRun(q)) return true;
  }
  return false;
}

bool SmtpSession::WaitsInThisRun(const QueuedSendJob& q) {
  if (q.serial != 0 && putOff_.contains(q.serial)) return false;
  return !FailedInThisRun(ServerOf(q.job.account));
}

void SmtpSession::SetOutboxFlag(const OutboxTag& tag, const std::string& flag) {
  if (SetOutboxCopyFlag(tag, flag) && t_.SelectedAccount() == tag.mailbox) RaiseMailboxChanged();
}

// Takes the current job off the front of the queue and forgets its Outbox tag, which it
// returns (none when the job has no Outbox copy or there is no current job).
std::optional<OutboxTag> SmtpSession::RemoveCurrentJob() {
  smtp_.awaitingEnd = false;
  if (!job_.present) return std::nullopt;
  uint64_t serial = job_.serial;
  job_ = {};
  std::deque<QueuedSendJob>& queue = t_.Queue();
  if (queue.empty() || queue.front().serial != serial) return std::nullopt;
  OutboxTag tag = std::move(queue.front().outbox);
  queue.pop_front();
  if (tag.msgId.empty()) return std::nullopt;
  return tag;
}

// The current job leaves the queue: the server has it.
void SmtpSession::CompleteCurrentJob() {
  if (std::optional<OutboxTag> tag = RemoveCurrentJob()) SetOutboxFlag(*tag, tag->flagWhenSent);
}

// The current job can never go out as it stands: it leaves the queue, and its Outbox copy
// stays queued for the user to send again.
void SmtpSession::DropCurrentJob() { RemoveCurrentJob(); }

void SmtpSession::PutBackCurrentJob() {
  // Only jobs appended behind it came into the queue meanwhile.
  std::deque<QueuedSendJob>& queue = t_.Queue();
  const size_t from = job_.takenFrom;
  if (job_.present && !queue.empty() && queue.front().serial == job_.serial && from < queue.size())
    std::rotate(queue.begin(), queue.begin() + 1, queue.begin() + 1 + from);
  job_ = {};
}

}  // namespace kesrow
