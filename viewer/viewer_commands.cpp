#include "viewer/viewer_commands.h"

#include "platform/core/value_text.h"
#include "viewer/reply_forward.h"

namespace kesrow {
namespace {

std::optional<int64_t> MessageNumber(std::string_view text) {
  if (!IsNumber(text)) return std::nullopt;
  return WholeNumberFromText(text);
}

}  // namespace

std::string SaveBanner(std::string_view subject, std::string_view from, const LocalTime& now) {
  return CopyBanner("Saved from Kesrow Mail at ", now, subject, "From", from);
}

std::string PrintBanner(std::string_view subject, std::string_view from, const LocalTime& now) {
  return CopyBanner("Printed from Kesrow Mail  at ", now, subject, "From", from);
}

std::optional<int64_t> PrevMessageNumber(std::string_view msgNumb) {
  std::optional<int64_t> n = MessageNumber(msgNumb);
  if (!n || *n <= 0) return std::nullopt;
  return *n - 1;
}

std::optional<int64_t> NextMessageNumber(std::string_view msgNumb, int64_t tocLength) {
  std::optional<int64_t> n = MessageNumber(msgNumb);
  if (!n || *n < 0 || *n + 1 >= tocLength) return std::nullopt;
  return *n + 1;
}

std::string AddSenderPrompt(std::string_view address) {
  return "Nickname for address book entry with the email address " + std::string(address) + "?";
}

MailAddress AddSenderEntry(std::string_view replyTo, std::string_view from) {
  std::vector<MailAddress> list = ReplyAddresses(replyTo, from);
  MailAddress entry{JoinAddresses(list), {}};
  for (const MailAddress& m : list)
    if (entry.name.empty()) entry.name = m.name;
  return entry;
}

}  // namespace kesrow
