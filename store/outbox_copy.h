// The composer's copy of a message it sent or queued, kept in the Outbox (mailbox 0), as
// every reader recognises it: the Reply-To marker, the account at the end of its From line
// and the index keys stored beside it for Send Queued Messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesrow {

// The copy's Reply-To begins with this, followed by "1" for a rich-text message, else "0".
// Every Outbox copy stored so far carries it: it cannot change.
inline constexpr std::string_view kOutboxMarker = "OUTBOX199";

// The composer's own copy: Reply-To begins with kOutboxMarker, letter case as it stands.
inline bool IsOutboxCopy(std::string_view replyTo) { return replyTo.starts_with(kOutboxMarker); }
// The copy of a rich-text message: "1" right after the marker.
bool OutboxCopyIsRich(std::string_view replyTo);

// The account that sent the copy: its From ends "<address> " and the AccountIndex. The
// digits after the first "> ", blanks around them allowed; nullopt when there are none or
// anything else stands there.
std::optional<int64_t> OutboxCopyAccount(std::string_view from);

// The index key that holds the copy's recipients as the composer expanded them (the copy's
// To keeps what was typed). Send Queued Messages sends to these.
inline constexpr const char* kOutboxRecipientsKey = "Rcpt";
// The index key that holds the Message-Id ("<...>") the copy first went out with, so that a
// second delivery of it carries the same one. Copies stored before it have none.
inline constexpr const char* kOutboxMessageIdKey = "MessageId";

struct MsgRecord;
// What a copy is made of, as the composer sends it.
struct OutboxCopyParts {
  std::string_view contentLines;  // the sent entity's header lines, no line break at the end
  std::string_view to, subject, date;
  std::string_view senderName, senderAddress;
  int64_t account = 0;
  bool rich = false;
};
// The copy's record without its body: Reply-To (marker and rich flag), To, Subject and Date,
// and a header of the content lines followed by those fields and "From: name <address> N".
// The name loses every ">" and control byte, the address its controls, so that the account
// stays the number after the first "> ".
MsgRecord MakeOutboxCopy(const OutboxCopyParts& parts);

}  // namespace kesrow
