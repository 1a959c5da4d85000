// The filter engine: every message a check downloads passes the user's filters of the
// filter file krfilt.ini (sections filt0, filt1, ... numbered without gaps) before it is
// stored. All values are read from the file when they are needed, so a filter saved in the
// editor applies from the next message on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mail/message_reader.h"
#include "store/filter_keys.h"  // FilterFile and the names in it

namespace kesrow {

struct MsgRecord;

enum MatchResult : uint8_t {
  MatchEnd = 0,    // there is no filter N: the walk ends here
  MatchHit = 1,    // filter N matches the message
  MatchMiss = 99,  // filter N does not match (a filter without keywords never does)
};

// What the keywords are looked for in, as the user reads the message: the Subject, From
// and To fields and the whole header decoded (RFC 2047), the body as the text of all its
// text parts (decoded, HTML as text); the header also as it came, so a keyword written for
// a header's raw form goes on matching. All in lower case (A-Z). Each is made when a
// keyword first asks for it and kept for every filter of the message's walk.
class FilterFields {
 public:
  explicit FilterFields(const MsgRecord& msg) : msg_(msg) {}  // msg outlives it
  // True when the keyword occurs in the list's field (for the header list: in its decoded
  // or its raw form).
  bool Holds(FilterList list, const std::string& keyword);
  const MsgRecord& Message() const { return msg_; }
  // The message's content as mail/message_reader.h reads it, read once.
  const ReadMessage& Read();

 private:
  const std::string& Field(size_t which);
  const MsgRecord& msg_;
  std::optional<ReadMessage> read_;
  std::string fields_[kFilterLists + 1];  // the lists' fields, then the raw header
  bool made_[kFilterLists + 1] = {};
};

// Tests filter N against the message. AND ("boolean" empty or "True"): every keyword of
// every list occurs; OR ("False"): any keyword of any list occurs. Keywords are looked for
// in the lower-cased fields, case-sensitively.
MatchResult MatchFilter(FilterFields& fields, int64_t n);
MatchResult MatchFilter(const MsgRecord& msg, int64_t n);

// The account a copy target ("copyto", "moveto") names among accounts 0 .. accountCount - 1;
// -1 when it names none (empty, not a number, no such account).
int64_t CopyTargetAccount(const std::string& targetText, int64_t accountCount);

// A reply draft for a composer window.
struct ReplyDraft {
  std::string to, subject, body;
  int64_t caret = 0;     // 0-based position in the body; past the end means the end
  std::string account;   // the window's Tag
};
// The draft the viewer's Reply would make of the message (mail/reply_text.h): its text
// as the viewer shows it quoted, for the composer of `account`.
ReplyDraft BuildReplyDraft(FilterFields& message, int64_t account);
ReplyDraft BuildReplyDraft(const MsgRecord& msg, int64_t account);

// What a matching filter does outside the engine.
class FilterActions {
 public:
  virtual ~FilterActions() = default;
  virtual void PlayFilterSound(const std::string& path) = 0;
  virtual void ShowFilterAlert(const std::string& text) = 0;  // modal
  virtual void ShowReplyDraft(const ReplyDraft& draft) = 0;
  virtual int64_t SelectedAccount() = 0;
  virtual int64_t AccountCount() = 0;  // accounts 0 .. count - 1 exist
  // The mailbox of the account whose server gave the message: a copy into any other one
  // keeps neither the server's id nor its size, so that it is never taken for a copy of a
  // message of that mailbox's own server (-1: every copy is such a one).
  virtual int64_t SourceMailbox() { return -1; }
  // A copy was written (waiting for the commit) as the record msgId.
  virtual void CopyWritten(const std::string& /*msgId*/) {}
};

// Walks the filters in number order and carries out the actions of each one that matches:
// sound, alert, copy, second copy, reply draft (one per message), drop. True when one of
// them drops the message; a filter one of whose copies was not made (its target is no
// account, or the record could not be written) does not drop it. copyTickets, when given,
// receives the deferred-save ticket of each copy written (0 for one that could not be
// written): a dropped message lives on in those alone.
bool RunFilters(const MsgRecord& msg, FilterActions& actions,
                std::vector<int64_t>* copyTickets = nullptr);

// The accounts' names of the settings (E0, E1, ... up to the first missing or empty one),
// item k being account k, and their number.
std::vector<std::string> AccountNames();
int64_t AccountCount();

}  // namespace kesrow
