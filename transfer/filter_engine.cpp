#include "transfer/filter_engine.h"

#include "platform/core/file_io.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/filter_keys.h"
#include "mail/header.h"
#include "store/ini_access.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_store.h"
#include "mail/message_record.h"
#include "mail/reply_text.h"
#include "store/settings.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"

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

const std::string& FilterFields::Field(size_t which) {
  if (made_[which]) return fields_[which];
  std::string text;
  switch (which) {
    case ListBody: text = Read().AllText(); break;
    case ListSubject: text = DecodedField(msg_.Subject); break;
    case ListFrom: text = DecodedField(msg_.From); break;
    case ListHeader: text = DecodedField(msg_.Header); break;
    case ListTo: text = DecodedField(msg_.To); break;
    default: text = msg_.Header; break;
  }
  fields_[which] = LowerCase(text);
  made_[which] = true;
  return fields_[which];
}

const ReadMessage& FilterFields::Read() {
  if (!read_) read_.emplace(ReadMessageOf(msg_));  // msg_ outlives the walk
  return *read_;
}

bool FilterFields::Holds(FilterList list, const std::string& keyword) {
  if (Field(list).find(keyword) != std::string::npos) return true;
  return list == ListHeader && Field(kFilterLists).find(keyword) != std::string::npos;
}

MatchResult MatchFilter(const MsgRecord& msg, int64_t n) {
  FilterFields fields(msg);
  return MatchFilter(fields, n);
}

MatchResult MatchFilter(FilterFields& fields, int64_t n) {
  std::string mode = LowerCase(Key(n, filter_key::kAndMode));
  bool any = mode == "false";
  bool anyKeyword = false;
  for (size_t l = 0; l < kFilterLists; ++l) {
    const FilterList list = static_cast<FilterList>(l);
    const std::string prefix = KeywordPrefix(list);
    for (int64_t i = 0;; ++i) {
      std::string keyword = Key(n, prefix + std::to_string(i));
      if (keyword.empty()) break;
      anyKeyword = true;
      bool found = fields.Holds(list, keyword);
      if (found && any) return MatchHit;
      if (!found && !any) return MatchMiss;
    }
  }
  if (!anyKeyword) return FilterExists(n) ? MatchMiss : MatchEnd;
  return any ? MatchMiss : MatchHit;
}

ReplyDraft BuildReplyDraft(FilterFields& message, int64_t account) {
  // The viewer's Reply of the same message: its labels' decoded fields, its shown text.
  const MsgRecord& msg = message.Message();
  ReplyText r = BuildReply(msg.ReplyTo, DecodedField(msg.From), DecodedField(msg.Subject),
                           message.Read().ShownText());
  return {std::move(r.to), std::move(r.subject), std::move(r.body),
          static_cast<int64_t>(r.caret), std::to_string(account)};
}

ReplyDraft BuildReplyDraft(const MsgRecord& msg, int64_t account) {
  FilterFields message(msg);
  return BuildReplyDraft(message, account);
}

bool RunFilters(const MsgRecord& msg, FilterActions& actions, std::vector<int64_t>* copyTickets) {
  // Without a filter file every key reads empty: filter 0 ends the walk at once.
  if (!FileExists(FilterFile())) return false;
  bool dropIt = false;
  bool drafted = false;
  FilterFields fields(msg);  // the message read once for all its filters
  for (int64_t n = 0;; ++n) {
    MatchResult r = MatchFilter(fields, n);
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
      actions.ShowReplyDraft(BuildReplyDraft(fields, actions.SelectedAccount()));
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
