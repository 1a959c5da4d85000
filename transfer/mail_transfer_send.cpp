// The transfer's side of sending: queueing a job, starting a send and Send Queued Messages.
#include <algorithm>

#include "mail/header.h"
#include "mail/message_record.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/text_helpers.h"
#include "store/account_settings.h"
#include "store/mailbox_store.h"
#include "store/outbox_copy.h"
#include "transfer/mail_transfer.h"
#include "transfer/send_queue.h"
#include "transfer/transfer_internal.h"
#include "transfer/transfer_texts.h"

namespace kesrow {

using namespace transfer_detail;

namespace {

// The content fields of a stored header ("Content-Type: ...", "Content-Transfer-Encoding:
// ..."), each with its folded lines, every line ended CR LF: a boundary on a fold stays.
std::string ContentLines(const std::string& header) {
  std::string out;
  ForEachHeaderFieldLines(header, [&out](std::string_view name, std::string_view lines) {
    if (name.size() < 8 || LowerCase(name.substr(0, 8)) != "content-") return;
    while (!lines.empty()) {
      size_t e = lines.find('\n');
      std::string_view line = lines.substr(0, e);
      lines = e == std::string_view::npos ? std::string_view() : lines.substr(e + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      out.append(line).append(kEol);
    }
  });
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The queue and the Outbox copies of its jobs

void MailTransfer::QueueTagged(SendJob job, const std::string& outboxMsgId,
                               const std::string& flagWhenSent, int64_t hint, int64_t mailbox) {
  QueuedSendJob entry{std::move(job), {}, 0};
  if (!outboxMsgId.empty()) entry.outbox = {outboxMsgId, flagWhenSent, hint, mailbox};
  SendQueue.push_back(std::move(entry));
}

void MailTransfer::QueueSendJob(SendJob job, const std::string& outboxMsgId,
                                const std::string& flagWhenSent) {
  int64_t hint = -1;
  if (!outboxMsgId.empty()) {
    // The composer's copy is the newest: look from the end.
    for (int64_t m = GetTocLength(0) - 1; m >= 0; --m) {
      if (ReadToc(SectionName(m), "MsgID", 0) == outboxMsgId) {
        hint = m;
        break;
      }
    }
    // Until the server has it, the copy stands queued, also across a restart.
    if (hint >= 0) WriteToc(SectionName(hint), "Flag", "Q", 0);
  }
  QueueTagged(std::move(job), outboxMsgId, flagWhenSent, hint, 0);
}

// ---------------------------------------------------------------------------------------
// Starting a send

void MailTransfer::StartSendSession(int64_t account) {
  HandlerScope scope(*this);
  if (busy_) {
    // Nothing running is cut: the jobs wait for it (a running send takes them along).
    if (waitingSendAccount_ == -1) waitingSendAccount_ = account;
    SetStatus(txt::kSendWaits);
    return;
  }
  StartSmtp(account, false);
}

void MailTransfer::StartWaitingSend(bool completed) {
  int64_t account = waitingSendAccount_;
  waitingSendAccount_ = -1;
  // A run in which a server failed is no complete run: its jobs wait for the next send
  // the user asks for, instead of trying that server again at once.
  const bool held = smtpSession_.TakeHeld();
  if (!completed || held || account == -1 || SendQueue.empty()) return;
  StartSmtp(account, false);
}

void MailTransfer::StartSmtp(int64_t account, bool quiet) {
  smtpSession_.Start(account, quiet);
  SetBusy(true);
  // Whoever started the send can cancel it, also while the Outbox is shown.
  view_.SetCheckMailEnabled(true);
}

void MailTransfer::ConnectTo(const std::string& host, int32_t port) {
  view_.SetWaitCursor(true);
  BeginConnection(smtpSession_);
  socket_.SetRemoteHost(host);
  socket_.SetRemotePort(port);
  socket_.SetLocalPort(0);
  socket_.Connect();
}

// ---------------------------------------------------------------------------------------
// Send Queued Messages

void MailTransfer::mnuQueue_Click() {
  HandlerScope scope(*this);
  try {
    int64_t sendAccount = -1;
    int64_t n = view_.SelectedAccount();
    int64_t rows = view_.MessageRowCount();
    int64_t accounts = ::kesrow::AccountCount();
    for (int64_t i = 0; i < rows; ++i) {
      std::string section = SectionName(i);
      if (ReadToc(section, "Flag", n) != "Q") continue;
      std::string id = ReadToc(section, "MsgID", n);
      bool waiting = std::any_of(SendQueue.begin(), SendQueue.end(),
                                 [&](const QueuedSendJob& q) { return q.outbox.msgId == id; });
      if (id.empty() || waiting) continue;  // already in the queue: never twice
      MsgRecord msg;
      if (ReadMsg(n, i, msg, /*markRead=*/false, /*decipher=*/false) != ReadOutcome::Read) continue;
      // Only the composer's copies, sent from an account that exists.
      if (!IsOutboxCopy(msg.ReplyTo)) continue;
      std::optional<int64_t> account = OutboxCopyAccount(msg.From);
      if (!account || *account >= accounts) continue;
      // The copy goes out with its content lines in front of its text, as it was composed.
      std::string body = ContentLines(msg.Header) + kEol + msg.Body;
      if (sendAccount == -1) sendAccount = *account;
      // The recipients the composer expanded; a copy stored without them goes to its To.
      std::string recipients = ReadTocWhole(section, kOutboxRecipientsKey, n);
      if (recipients.empty()) recipients = msg.To;
      // The Message-Id of an earlier delivery; a copy that never went out has none.
      std::string messageId = ReadTocWhole(section, kOutboxMessageIdKey, n);
      QueueTagged({recipients, *account, msg.Subject, body, std::move(messageId)}, id, "R", i, n);
    }
    // Jobs left by a send that failed or was cancelled go out with these.
    if (sendAccount == -1 && !SendQueue.empty()) sendAccount = SendQueue.front().job.account;
    if (sendAccount == -1) return;
    if (busy_) {
      // They wait for the running transfer, as a Send does.
      if (waitingSendAccount_ == -1) waitingSendAccount_ = sendAccount;
      return;
    }
    StartSmtp(sendAccount, true);
  } catch (const AppError& e) {
    LogError("frmMain", "mnuQueue", e);
  }
}

void QueueSendJob(SendJob job, const std::string& outboxMsgId,
                  const std::string& flagWhenSent) {
  if (MailTransfer* t = CurrentTransfer())
    t->QueueSendJob(std::move(job), outboxMsgId, flagWhenSent);
  else
    SendQueue.push_back({std::move(job), {}, 0});
}

}  // namespace kesrow
