// A reply worked out without a window, one rule for every reply the program drafts: the
// viewer's Reply and a filter's Auto Reply. Both hand it the message's text as the viewer
// shows it (decoded, in UTF-8) and its header fields as the viewer's labels show them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mail/address.h"

namespace kesrow {

// The addresses a reply goes to: the mailboxes of the Reply-To field, else (none there)
// those of the From field, read as ParseAddressList reads them.
std::vector<MailAddress> ReplyAddresses(std::string_view replyTo, std::string_view from);
// Their addresses as the composer's To box takes them: joined by ", ", no names.
std::string ReplyAddress(std::string_view replyTo, std::string_view from);

// What a reply puts into a new composer.
struct ReplyText {
  std::string to, subject, body;
  size_t caret = 0;  // the end of the body, behind the quote
};
// "Re: " and the subject; the From field, " writes:", an empty line, every line of the
// text behind "> ", an empty line. A sender without an address leaves To empty.
ReplyText BuildReply(std::string_view replyTo, std::string_view from,
                     std::string_view subject, std::string_view text);

}  // namespace kesrow
