// Messages as today's mail programs send them, for the tests of what reads a message as
// the user does (filters, Find, the Auto Reply): encoded header fields, text in base64 and
// in soft-broken quoted-printable, HTML whose markup holds words the reader never sees.
#pragma once

#include <string>
#include <string_view>

#include "mail/message_record.h"
#include "tests/support/test_base64.h"

namespace kesrow::test {

// A message file's text (CR LF lines) as the store hands it over: header fields and body.
inline MsgRecord MessageOfText(std::string_view text) {
  size_t blank = text.find("\r\n\r\n");
  MsgRecord msg = ParseHeaders(text.substr(0, blank));
  if (blank != std::string_view::npos) msg.Body = std::string(text.substr(blank + 4));
  return msg;
}

inline constexpr std::string_view kInvoiceSubject = "=?UTF-8?B?SW52b2ljZSAxMjQgZm9yIE3DpHJ6?=";
inline constexpr std::string_view kMuellerFrom = "=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <jm@x.test>";

// "Invoice 124 for März" from Jörg Müller: a text and an HTML part, both in base64.
inline MsgRecord Base64Invoice() {
  return MessageOfText(
      "From: " + std::string(kMuellerFrom) + "\r\nTo: Sales <sales@x.test>\r\nSubject: " +
      std::string(kInvoiceSubject) +
      "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      EncodeBase64ForTest("Please pay the amount due.\r\nThanks") +
      "--b1\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      EncodeBase64ForTest("<p>Please pay the amount <b>due</b>.</p><p>Thanks</p>") + "--b1--\r\n");
}

// A plain text whose words are cut by soft line breaks, in windows-1252.
inline MsgRecord SoftBrokenQp() {
  return MessageOfText(
      "From: shop@x.test\r\nSubject: Order\r\nContent-Type: text/plain; charset=windows-1252\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
      "Your deli=\r\nvery of the caf=E9 set is on its way.\r\n");
}

// HTML only: "table", "style" and "width" stand only in its markup.
inline MsgRecord HtmlNewsletter() {
  return MessageOfText(
      "From: news@x.test\r\nSubject: News\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
      "<html><head><style>p { color: red }</style></head><body>"
      "<table width=\"100%\"><tr><td>Spring sale today</td></tr></table></body></html>\r\n");
}

}  // namespace kesrow::test
