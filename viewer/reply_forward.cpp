/*
 * Works out a Forward without a window. ForwardSettingsProblem returns the box text for the first
 * missing setting, checking the server before the address. BuildForward either refuses an unsafe
 * recipient or fills a SendJob whose body is a text entity.
 */
#include "viewer/reply_forward.h"

#include "mail/charset.h"
#include "mail/outgoing_text.h"
#include "store/account_settings.h"

namespace kesrow {

std::optional<std::string> ForwardSettingsProblem(int64_t account) {
  if (!UsableServerText(OutgoingServer(account))) return kForwardNoServerText;
  if (ReturnAddress(account).empty()) return kForwardNoEmailText;
  return std::nullopt;
}

ForwardPlan BuildForward(std::string_view recipients, int64_t account, std::string_view subject,
                         std::string_view text) {
  ForwardPlan plan;
  // An unsafe recipient ends the plan with only box set, leaving job default-built.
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
