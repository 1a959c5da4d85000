#include "transfer/filter_engine.h"

#include "platform/core/file_io.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/filter_keys.h"
#include "store/ini_access.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_store.h"
#include "store/msg_record.h"
#include "store/settings.h"
#include "store/text_helpers.h"
#include "store/value_text.h"
#include "transfer/protocol_text.h"

namespace kesrow {
namespace {

std::string Key(int64_t n, const std::string& key) {
  return ReadIni(FilterSection(n), key, FilterFile());
}

bool On(int64_t n, const char* key) { return Key(n, key) == "1"; }

// A filter exists when any of the keys the editor writes for it is there.
bool FilterExists(int64_t n) {
  using namespace filter_key;
  for (const char* k : {kAndMode, kSoundOn, kAlertOn, kDelete, kMoveOn, kCopyOn, kReply,
                        kSoundFile, kAlertText, kMoveTarget, kCopyTarget})
    if (!Key(n, k).empty()) return true;
  return false;
}

// False when the copy was not made: the target is no account, or the record could not be
// written.
bool CopyTo(const MsgRecord& msg, int64_t filter, const std::string& targetText,
            FilterActions& actions, std::vector<int64_t>* copyTickets) {
  const int64_t target = CopyTargetAccount(targetText, actions.AccountCount());
  if (target < 0) {
    // Only the log line, no box: a filter that is set up wrongly should not stop every
    // check with a message.
    WriteErrorLine("frmMain", "RunFilters", err::kSubscriptOutOfRange,
                   "Filter " + std::to_string(filter) + ": the copy target \"" + targetText +
                       "\" is not an account; the copy was skipped");
    return false;
  }
  // Listed with the check's next commit, before the message it was copied from.
  const int64_t ticket = SaveMsgDeferred(target, msg);
  if (copyTickets) copyTickets->push_back(ticket);
  return ticket != 0;
}

}  // namespace

int64_t CopyTargetAccount(const std::string& targetText, int64_t accountCount) {
  const std::string t = TrimBlanks(targetText);
  const int64_t target = AllDigits(t, 9) ? LeadingNumber(t) : -1;
  return target >= 0 && target < accountCount ? target : -1;
}

MatchResult MatchFilter(const MsgRecord& msg, int64_t n) {
  std::string mode = LowerCase(Key(n, filter_key::kAndMode));
  bool any = mode == "false";
  struct List {
    const char* prefix;
    const std::string* field;
  };
  const List lists[] = {{KeywordPrefix(ListBody), &msg.Body},
                        {KeywordPrefix(ListSubject), &msg.Subject},
                        {KeywordPrefix(ListFrom), &msg.From},
                        {KeywordPrefix(ListHeader), &msg.Header},
                        {KeywordPrefix(ListTo), &msg.To}};
  bool anyKeyword = false;
  for (const List& l : lists) {
    std::string field;
    bool lowered = false;
    for (int64_t i = 0;; ++i) {
      std::string keyword = Key(n, l.prefix + std::to_string(i));
      if (keyword.empty()) break;
      anyKeyword = true;
      if (!lowered) {
        field = LowerCase(*l.field);
        lowered = true;
      }
      bool found = field.find(keyword) != std::string::npos;
      if (found && any) return MatchHit;
      if (!found && !any) return MatchMiss;
    }
  }
  if (!anyKeyword) return FilterExists(n) ? MatchMiss : MatchEnd;
  return any ? MatchMiss : MatchHit;
}

std::string ReplyRecipient(const MsgRecord& msg) {
  if (!msg.ReplyTo.empty()) return msg.ReplyTo;
  const std::string& from = msg.From;
  if (!from.empty() && (from.back() == '>' || from.back() == ')')) {
    char open = from.back() == '>' ? '<' : '(';
    std::string head = from.substr(0, from.size() - 1);
    size_t p = head.find(open);
    if (p == std::string::npos) return from;
    std::string inner = head.substr(p + 1);
    size_t at = inner.find('@');
    if (at != std::string::npos && at >= 1) return TrimBlanks(inner);
    return TrimBlanks(std::string_view(head).substr(0, p));
  }
  return from;
}

ReplyDraft BuildReplyDraft(const MsgRecord& msg, int64_t account) {
  ReplyDraft d;
  d.to = ReplyRecipient(msg);
  d.subject = "Re: " + msg.Subject;
  d.body = msg.From + " writes:\r\n\r\n> " + ReplaceText(msg.Body, "\r\n", "\r\n> ") + "\r\n\r\n";
  d.caret = static_cast<int64_t>(msg.Body.size()) + 127;
  d.account = std::to_string(account);
  return d;
}

bool RunFilters(const MsgRecord& msg, FilterActions& actions, std::vector<int64_t>* copyTickets) {
  // Without a filter file every key reads empty: filter 0 ends the walk at once.
  if (!FileExists(FilterFile())) return false;
  bool dropIt = false;
  bool drafted = false;
  for (int64_t n = 0;; ++n) {
    MatchResult r = MatchFilter(msg, n);
    if (r == MatchEnd) return dropIt;
    if (r != MatchHit) continue;
    using namespace filter_key;
    if (On(n, kSoundOn)) actions.PlayFilterSound(Key(n, kSoundFile));
    if (On(n, kAlertOn)) actions.ShowFilterAlert("Filter Message: " + Key(n, kAlertText));
    bool copied = true;
    if (On(n, kCopyOn)) copied = CopyTo(msg, n, Key(n, kCopyTarget), actions, copyTickets);
    if (On(n, kMoveOn)) copied = CopyTo(msg, n, Key(n, kMoveTarget), actions, copyTickets) && copied;
    // A later filter asking for a reply fills the same draft again: one draft per message.
    if (On(n, kReply) && !drafted) {
      actions.ShowReplyDraft(BuildReplyDraft(msg, actions.SelectedAccount()));
      drafted = true;
    }
    if (!On(n, kDelete)) continue;
    // A filter that moves the message (copies, then deletes) and could not make its copy
    // would lose it: it stays in the checked mailbox.
    if (copied)
      dropIt = true;
    else
      WriteErrorLine("frmMain", "RunFilters", err::kDeviceIo,
                     "Filter " + std::to_string(n) +
                         ": a copy was not made, so the message was not deleted");
  }
}

std::vector<std::string> AccountNames() {
  std::vector<std::string> names;
  for (;;) {
    std::string name = ReadSetting("E" + std::to_string(names.size()));
    if (name.empty() || name == "False") return names;
    names.push_back(std::move(name));
  }
}

int64_t AccountCount() { return static_cast<int64_t>(AccountNames().size()); }

}  // namespace kesrow
