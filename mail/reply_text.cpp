/*
 * Drafts a reply: the Reply-To mailboxes, or From's when Reply-To yields none, go joined into the
 * To box. BuildReply quotes the text and puts the caret after the quote.
 */
#include "mail/reply_text.h"

#include "platform/core/text_helpers.h"

namespace kesrow {

std::vector<MailAddress> ReplyAddresses(std::string_view replyTo, std::string_view from) {
  std::vector<MailAddress> list = ParseAddressList(replyTo);
  return list.empty() ? ParseAddressList(from) : list;
}

std::string ReplyAddress(std::string_view replyTo, std::string_view from) {
  return JoinAddresses(ReplyAddresses(replyTo, from));
}

ReplyText BuildReply(std::string_view replyTo, std::string_view from,
                     std::string_view subject, std::string_view text) {
  ReplyText d;
  d.to = ReplyAddress(replyTo, from);
  d.subject = "Re: " + std::string(subject);
  // Only the first line gets "> " here; each later line gets it from the CR LF before it.
  d.body = std::string(from) + " writes:\r\n\r\n> " + ReplaceText(text, "\r\n", "\r\n> ") +
           "\r\n\r\n";
  d.caret = d.body.size();
  return d;
}

}  // namespace kesrow
