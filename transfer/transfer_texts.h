// The fixed texts of the mail transfer; its string-table ids are in resources/string_ids.h.
#pragma once

#include <string>

#include "platform/core/string_table.h"
#include "resources/string_ids.h"

namespace kesrow::txt {

// A string-table text by its id (resources/string_ids.h).
inline std::string S(int id) { return LoadResString(id); }

// Fixed texts of the transfer.
inline constexpr const char* kCancelled = "Cancelled";
inline constexpr const char* kNotConnectedCaption = "Not connected to the Internet";
inline constexpr const char* kNotConnectedStatus = "Not Connected";
inline constexpr const char* kMessagesOnServer = " message(s) on server...";
inline constexpr const char* kFilterMessage = "Filter Message: ";

// Texts of the decided repairs.
inline constexpr const char* kServerClosed = "Error: the server closed the connection";
inline constexpr const char* kServerSilent = "The server stopped answering";
inline constexpr const char* kServerSentMore = "Error: the server sent more than it announced";
inline constexpr const char* kLineTooLong = "Error: the server sent a line that is too long";
inline constexpr const char* kTooLargeToStore = "Message ";  // + its number
inline constexpr const char* kTooLargeToStoreTail =
    " is larger than a mailbox can hold (2 GiB); it was skipped and stays on the server.";
inline constexpr const char* kSentMoreTail =
    ": the server sent more than it announced; it was skipped and stays on the server.";
inline constexpr const char* kBadPort = "The port is not a number from 0 to 65535: ";  // + the port
inline constexpr const char* kPageTooSlow = "The web-mail page did not arrive within 120 seconds";
inline constexpr const char* kNotStoredSuffix =
    " message(s) could not be stored and stay on the server.";
inline constexpr const char* kShortKeptSuffix =
    " message(s) came with less than half the size the server listed; stored, and kept on the "
    "server.";
// Said once at the end of a check: the head, " " or "s ", the numbers, then (for RETR) the
// server's first refusal in brackets, then the tail for one or for several.
inline constexpr const char* kRetrRefusedHead = "The server would not give message";
inline constexpr const char* kRetrRefusedOne = ". It stays on the server; the next check asks for it again.";
inline constexpr const char* kRetrRefusedMany =
    ". They stay on the server; the next check asks for them again.";
inline constexpr const char* kDeleRefusedHead = "The server would not delete message";
inline constexpr const char* kDeleRefusedOne =
    ". It stays on the server; a later check that fetches new mail deletes it.";
inline constexpr const char* kDeleRefusedMany =
    ". They stay on the server; a later check that fetches new mail deletes them.";
inline constexpr const char* kNoRecipient = "A message without a recipient address was not sent.";
inline constexpr const char* kNoSender =
    "A message was not sent: its account has no return address.";
inline constexpr const char* kUnsafeCharacter =
    "Nothing was sent: a line break or NUL character stands in ";  // + what, "."
inline constexpr const char* kSendWaits =
    "The message waits in the queue until the running transfer ends.";
inline constexpr const char* kWebMailUnavailable = "Web-mail retrieval is not available.";
// The filter editor's refusal to save a copy action without a target.
inline constexpr const char* kCopyWithoutMailbox =
    "No mailbox chosen to copy the message to, unable to save filter";
// The box at the end of a send in which a server refused messages for good: the head,
// one line per message (its subject, ": ", the server's reply), and the tail when any of
// them has an Outbox copy.
inline constexpr const char* kRefusedHead = "The server refused these messages, so they were not sent:";
inline constexpr const char* kRefusedNoSubject = "(no subject)";
inline constexpr const char* kRefusedTail = "Those from the Outbox stay queued there.";
// The head of the same box's lines (subject, ": ", the reply) of the messages a server put
// off with a 4xx: they go out with the next send.
inline constexpr const char* kPutOffHead =
    "The server put these messages off for now; they stay queued until the next send:";
// Said after the error of an outgoing server that failed before it took its mail: the
// head, the server as host:port, the tail.
inline constexpr const char* kHeldHead = "The mail to send through ";
inline constexpr const char* kHeldTail = " stays queued until the next send.";

}  // namespace kesrow::txt
