/*
 * Writes the Outbox copy's record and reads back what it stores there. MakeOutboxCopy puts the
 * marker and a rich digit into Reply-To and ends the From line with the account number after "> ".
 * OutboxCopyAccount and OutboxCopyIsRich read those same places.
 */
#include "store/outbox_copy.h"

#include "mail/message_record.h"
#include "mail/outgoing_text.h"
#include "platform/core/ascii.h"
#include "platform/core/value_text.h"

namespace kesrow {

std::optional<int64_t> OutboxCopyAccount(std::string_view from) {
  size_t p = from.find("> ");
  if (p == std::string_view::npos) return std::nullopt;
  std::optional<uint64_t> account = DigitsValue(TrimBlanks(from.substr(p + 2)));
  if (!account) return std::nullopt;
  return static_cast<int64_t>(*account);
}

bool OutboxCopyIsRich(std::string_view replyTo) {
  return replyTo.size() > kOutboxMarker.size() && replyTo[kOutboxMarker.size()] == '1';
}

MsgRecord MakeOutboxCopy(const OutboxCopyParts& parts) {
  std::string name;
  // Dropping every '>' from the name keeps the first "> " at the end of the address.
  for (char c : parts.senderName)
    if (c != '>' && !IsControl(c)) name += c;
  MsgRecord copy;
  copy.To = parts.to;
  copy.ReplyTo = std::string(kOutboxMarker) + (parts.rich ? "1" : "0");
  copy.Subject = parts.subject;
  copy.Date = parts.date;
  copy.Header.assign(parts.contentLines);
  copy.Header += "\r\nReply-To: " + copy.ReplyTo;
  copy.Header += "\r\nTo: " + copy.To;
  copy.Header += "\r\nSubject: " + copy.Subject;
  copy.Header += "\r\nFrom: " + name + " <" + HeaderFieldText(parts.senderAddress) + "> " +
                 std::to_string(parts.account);
  copy.Header += "\r\nDate: " + copy.Date;
  return copy;
}

}  // namespace kesrow
