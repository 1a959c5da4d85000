// The send queue: its job records, the Outbox copies tied to its jobs and Send Queued
// Messages.
#include "transfer/send_queue.h"

#include <algorithm>
#include <functional>

#include "store/app_error.h"
#include "store/error_log.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/msg_record.h"
#include "store/text_helpers.h"
#include "transfer/mail_transfer.h"
#include "transfer/transfer_internal.h"

namespace kesrow {

using namespace transfer_detail;

namespace {

// The content lines of a stored header ("Content-Type: ...", "Content-Transfer-Encoding:
// ..."), each with its line end.
std::string ContentLines(const std::string& header) {
  std::string out;
  size_t pos = 0;
  while (pos < header.size()) {
    size_t e = header.find("\r\n", pos);
    std::string_view line = std::string_view(header).substr(pos, e == std::string::npos ? std::string::npos
                                                                                        : e - pos);
    if (LowerCase(line.substr(0, 8)) == "content-" && line.find(':') != std::string_view::npos)
      out.append(line).append(kEol);
    if (e == std::string::npos) break;
    pos = e + 2;
  }
  return out;
}

}  // namespace

std::string FormatSendJob(const SendJob& job) {
  return "\x05" + job.recipients + kEol + job.account + kEol + job.headerLine + kEol + job.body +
         "\x06";
}

QueuedJob ReadSendJob(std::string_view queue) {
  constexpr std::string_view eol = "\r\n";
  constexpr size_t npos = std::string_view::npos;
  size_t c1 = queue.find(eol);
  size_t c2 = c1 == npos ? c1 : queue.find(eol, c1 + 2);
  size_t c3 = c2 == npos ? c2 : queue.find(eol, c2 + 2);
  size_t end = c3 == npos ? c3 : queue.find('\x06', c3 + 2);
  QueuedJob out;
  if (end == npos) {
    size_t cut = queue.find('\x06');
    out.length = cut == npos ? queue.size() : cut + 1;
    return out;
  }
  out.whole = true;
  out.length = end + 1;
  out.job.recipients = queue.substr(1, c1 - 1);
  out.job.account = queue.substr(c1 + 2, c2 - c1 - 2);
  out.job.headerLine = queue.substr(c2 + 2, c3 - c2 - 2);
  out.job.body = queue.substr(c3 + 2, end - c3 - 2);
  return out;
}

// ---------------------------------------------------------------------------------------
// The queue and the Outbox copies of its jobs

bool MailTransfer::JobsRemain() const {
  return job_.present ? SendQueue.size() > job_.length : !SendQueue.empty();
}

void MailTransfer::QueueTagged(const SendJob& job, const std::string& outboxMsgId,
                               const std::string& flagWhenSent, int64_t hint, int64_t mailbox) {
  std::string text = FormatSendJob(job);
  SendQueue += text;
  if (!outboxMsgId.empty())
    tags_.push_back({std::hash<std::string>{}(text), outboxMsgId, flagWhenSent, hint, mailbox});
}

void MailTransfer::QueueSendJob(const SendJob& job, const std::string& outboxMsgId,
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
  QueueTagged(job, outboxMsgId, flagWhenSent, hint, 0);
}

void MailTransfer::SetOutboxFlag(const JobTag& tag, const std::string& flag) {
  int64_t m = -1;
  if (tag.hint >= 0 && ReadToc(SectionName(tag.hint), "MsgID", tag.mailbox) == tag.outboxMsgId) {
    m = tag.hint;
  } else {
    // Messages may have been removed from the mailbox meanwhile: the copy moved down.
    int64_t last = GetTocLength(tag.mailbox) - 1;
    for (int64_t i = tag.hint >= 0 ? std::min(tag.hint, last) : last; i >= 0; --i)
      if (ReadToc(SectionName(i), "MsgID", tag.mailbox) == tag.outboxMsgId) {
        m = i;
        break;
      }
  }
  if (m < 0) return;
  WriteToc(SectionName(m), "Flag", flag, tag.mailbox);
  if (view_.SelectedAccount() == tag.mailbox) RaiseMailboxChanged();
}

// Takes the current job off the front of the queue and forgets its Outbox tag, which it
// returns (none when the job has no Outbox copy or there is no current job).
std::optional<MailTransfer::JobTag> MailTransfer::RemoveCurrentJob() {
  awaitingEnd_ = false;
  if (!job_.present) return std::nullopt;
  if (SendQueue.compare(0, job_.length, job_.text) == 0) SendQueue.erase(0, job_.length);
  size_t h = std::hash<std::string>{}(job_.text);
  job_ = {};
  auto it = std::find_if(tags_.begin(), tags_.end(), [h](const JobTag& t) { return t.hash == h; });
  if (it == tags_.end()) return std::nullopt;
  JobTag tag = *it;
  tags_.erase(it);
  return tag;
}

// The current job leaves the queue: the server has it.
void MailTransfer::CompleteCurrentJob() {
  if (std::optional<JobTag> tag = RemoveCurrentJob()) SetOutboxFlag(*tag, tag->flagWhenSent);
}

// The current job can never go out as it stands: it leaves the queue, and its Outbox copy
// stays queued for the user to send again.
void MailTransfer::DropCurrentJob() { RemoveCurrentJob(); }

// ---------------------------------------------------------------------------------------
// Send Queued Messages

void MailTransfer::mnuQueue_Click() {
  HandlerScope scope(*this);
  try {
    sendAccount_ = -1;
    int64_t n = view_.SelectedAccount();
    int64_t rows = view_.MessageRowCount();
    int64_t accounts = ::kesrow::AccountCount();
    for (int64_t i = 0; i < rows; ++i) {
      std::string section = SectionName(i);
      if (ReadToc(section, "Flag", n) != "Q") continue;
      std::string id = ReadToc(section, "MsgID", n);
      bool waiting = std::any_of(tags_.begin(), tags_.end(),
                                 [&](const JobTag& t) { return t.outboxMsgId == id; });
      if (id.empty() || waiting) continue;  // already in the queue: never twice
      MsgRecord msg;
      if (ReadMsg(n, i, msg, /*markRead=*/false, /*decipher=*/false) != ReadOutcome::Read) continue;
      // Only the composer's copies, sent from an account that exists.
      if (!StartsWith(msg.ReplyTo, "OUTBOX199")) continue;
      size_t p = msg.From.find("> ");
      if (p == std::string::npos) continue;
      std::string a = TrimBlanks(msg.From.substr(p + 2));
      if (!AllDigits(a) || std::stoll(a) >= accounts) continue;
      // The copy goes out with its content lines in front of its text, as it was composed.
      std::string body = ContentLines(msg.Header) + kEol + msg.Body;
      if (body.find('\x06') != std::string::npos) continue;
      if (sendAccount_ == -1) sendAccount_ = std::stoll(a);
      QueueTagged({msg.To, a, "Subject: " + msg.Subject, body}, id, "R", i, n);
    }
    if (socket_.State() != Socket::kClosed || sendAccount_ == -1) return;
    StartSmtp(sendAccount_, true);
  } catch (const AppError& e) {
    LogError("frmMain", "mnuQueue", e);
  }
}

void QueueSendJob(const SendJob& job, const std::string& outboxMsgId,
                  const std::string& flagWhenSent) {
  if (MailTransfer* t = CurrentTransfer())
    t->QueueSendJob(job, outboxMsgId, flagWhenSent);
  else
    SendQueue += FormatSendJob(job);
}

}  // namespace kesrow
