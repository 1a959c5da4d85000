// The composer's copy of a message it sent or queued, kept in the Outbox (mailbox 0), as
// every reader recognises it: the Reply-To marker, the account at the end of its From line
// and the index keys stored beside it for Send Queued Messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kesrow {

// The copy's Reply-To begins with this, followed by "1" for a rich-text message, else "0".
// Every Outbox copy stored so far carries it: it cannot change.
inline constexpr std::string_view kOutboxMarker = "OUTBOX199";

// The composer's own copy: Reply-To begins with kOutboxMarker, letter case as it stands.
inline bool IsOutboxCopy(std::string_view replyTo) { return replyTo.starts_with(kOutboxMarker); }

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

}  // namespace kesrow
