#include "viewer/reply_forward.h"

#include "store/account_settings.h"
#include "platform/core/app_error.h"
#include "store/mime_charset.h"
#include "store/outbox_copy.h"
#include "store/outgoing_text.h"
#include "store/text_helpers.h"
#include "store/value_text.h"

namespace kesrow {

std::optional<std::string> ReplyAddress(std::string_view replyTo, std::string_view from) {
  if (!replyTo.empty()) {
    std::string_view r = replyTo;
    if (r.back() == '>') r.remove_suffix(1);
    if (!r.empty() && r.front() == '<') r.remove_prefix(1);
    return std::string(r);
  }
  if (from.empty() || (from.back() != '>' && from.back() != ')')) return std::string(from);
  char open = from.back() == '>' ? '<' : '(';
  std::string_view s = from.substr(0, from.size() - 1);
  size_t bracket = s.find(open);
  // The text behind the bracket is the address when it holds an "@" after its first
  // character; else the address stands in front of the bracket.
  std::string_view behind = bracket == std::string_view::npos ? s : s.substr(bracket + 1);
  size_t at = behind.find('@', 1);
  if (at != std::string_view::npos) return TrimBlanks(behind);
  if (bracket == std::string_view::npos) return std::nullopt;
  return TrimBlanks(s.substr(0, bracket));
}

ReplyText BuildReply(std::string_view replyTo, std::string_view from,
                     std::string_view subject, std::string_view text) {
  std::optional<std::string> to = ReplyAddress(replyTo, from);
  if (!to) throw AppError(err::kInvalidProcedureCall, "Invalid procedure call or argument");
  ReplyText d;
  d.to = std::move(*to);
  d.subject = "Re: " + std::string(subject);
  d.body = std::string(from) + " writes:\r\n\r\n> " + ReplaceText(text, "\r\n", "\r\n> ") +
           "\r\n\r\n";
  d.caret = text.size() + 127;
  return d;
}

bool OutboxCopyIsRich(std::string_view replyTo) {
  return replyTo.size() > kOutboxMarker.size() && replyTo[kOutboxMarker.size()] == '1';
}

std::optional<std::string> ForwardSettingsProblem(int64_t account) {
  if (!UsableServerText(OutgoingServer(account))) return kForwardNoServerText;
  if (ReturnAddress(account).empty()) return kForwardNoEmailText;
  return std::nullopt;
}

ForwardPlan BuildForward(std::string_view recipients, int64_t account, std::string_view subject,
                         std::string_view text) {
  ForwardPlan plan;
  if (std::optional<std::string> bad = UnsafeRecipient(recipients)) {
    plan.box = "Invalid address: " + HeaderFieldText(*bad);
    return plan;
  }
  plan.job.recipients = std::string(recipients);
  plan.job.account = account;
  plan.job.subject = "(Fwd) " + HeaderFieldText(subject);
  // Only the shown text goes out, as plain text in the charset its bytes call for.
  TextEntity entity = MakeTextEntity(MessageText(text));
  plan.job.body = entity.headLines + "\r\n" + entity.content;
  return plan;
}

}  // namespace kesrow
