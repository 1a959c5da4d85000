/*
 * Helpers behind the viewer's Save, Print, Prev/Next and Add commands: banner texts, neighbour
 * message numbers and the address-book entry, none touching a window.
 */
#include "viewer/viewer_commands.h"

#include "viewer/reply_forward.h"

namespace kesrow {

std::string SaveBanner(std::string_view subject, std::string_view from, const LocalTime& now) {
  return CopyBanner("Saved from Kesrow Mail at ", now, subject, "From", from);
}

std::string PrintBanner(std::string_view subject, std::string_view from, const LocalTime& now) {
  return CopyBanner("Printed from Kesrow Mail  at ", now, subject, "From", from);
}

std::optional<int64_t> PrevMessageNumber(int64_t msgNumb) {
  if (msgNumb <= 0) return std::nullopt;
  return msgNumb - 1;
}

std::optional<int64_t> NextMessageNumber(int64_t msgNumb, int64_t tocLength) {
  // A negative number or the last index stops Next. With tocLength 5, number 3 gives 4 and number
  // 4 gives nullopt.
  if (msgNumb < 0 || msgNumb + 1 >= tocLength) return std::nullopt;
  return msgNumb + 1;
}

std::string AddSenderPrompt(std::string_view address) {
  return "Nickname for address book entry with the email address " + std::string(address) + "?";
}

MailAddress AddSenderEntry(std::string_view replyTo, std::string_view from) {
  std::vector<MailAddress> list = ReplyAddresses(replyTo, from);
  MailAddress entry{JoinAddresses(list), {}};
  // Only the first nonempty display name is kept.
  for (const MailAddress& m : list)
    if (entry.name.empty()) entry.name = m.name;
  return entry;
}

}  // namespace kesrow
