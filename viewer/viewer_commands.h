// The viewer's Save, Print, Add and Prev/Next worked out without a window: the banners and
// the neighbour a Prev or Next opens. How a message is saved is store/saved_copy.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mail/address.h"
#include "platform/core/clock.h"
#include "store/saved_copy.h"

namespace kesrow {

inline constexpr const char* kAddSenderTitle = "Add to Address Book";
// Prev or Next onto a web-mail message whose text has not been fetched.
inline constexpr const char* kPrevNotDownloadedText =
    "The previous message's text has not been downloaded yet.";
inline constexpr const char* kNextNotDownloadedText =
    "The next message's text has not been downloaded yet.";

// "Saved from Kesrow Mail at " and the date, then the Subject and From lines and an empty
// line, each line ending CR LF.
std::string SaveBanner(std::string_view subject, std::string_view from, const LocalTime& now);
// "Printed from Kesrow Mail  at " (two blanks) and the date, then the same lines.
std::string PrintBanner(std::string_view subject, std::string_view from, const LocalTime& now);

// The message Prev or Next opens from the viewer's number (lblMsgNumb), or nullopt when
// the command ends: at the first message, or (Next) at or past the last of the `tocLength`
// messages the mailbox holds now, so nothing past the end is ever read.
std::optional<int64_t> PrevMessageNumber(int64_t msgNumb);
std::optional<int64_t> NextMessageNumber(int64_t msgNumb, int64_t tocLength);

// Add: the prompt for the nickname of `address`.
std::string AddSenderPrompt(std::string_view address);
// What Add stores: the addresses a reply goes to, and the first of their display names.
MailAddress AddSenderEntry(std::string_view replyTo, std::string_view from);

}  // namespace kesrow
