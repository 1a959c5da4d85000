/*
 * Checks that SmtpMessageData builds the text sent after DATA from a SendJob and a fixed
 * SmtpMessageContext, so that its whole output can be compared byte for byte.
 */
#include "transfer/smtp_message.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

// utcOffsetMinutes 60 prints as +0100 in the Date line, and randomPart 77 prints as hex 0000004d
// after counter 4 in the Message-Id.
SmtpMessageContext Context(std::string name = "Ann Sender") {
  SmtpMessageContext c;
  c.now.year = 2024, c.now.month = 3, c.now.day = 5, c.now.hour = 14, c.now.minute = 3, c.now.second = 9;
  c.now.utcOffsetMinutes = 60;
  c.host = "smtp.test";
  c.counter = 4;
  c.randomPart = 77;
  c.sender = "r@x.test";
  c.senderName = std::move(name);
  return c;
}

TEST(SmtpMessageData, AsciiGoesOutByteForByte) {
  SendJob job{"Bob <b@y.test>, c@z.test", 1, "plain \"quoted\" (text)",
              "Content-Type: text/plain;charset=us-ascii\r\n\r\nline\nbare\r"};
  // A bare "\n" and a trailing bare "\r" in the body both come out as "\r\n".
  EXPECT_EQ(SmtpMessageData(job, Context()),
            "Message-Id: <0.8.0.32.03052024140309.4.0000004d@smtp.test>\r\n"
            "X-Mailer: Kesrow Mail v0.80b23 [en]\r\n"
            "Date: 05 Mar 2024 14:03:09 +0100\r\n"
            "Reply-to: r@x.test\r\n"
            "Mime-Version: 1.0\r\n"
            "To:\tBob <b@y.test>, c@z.test\r\n"
            "From:\tAnn Sender <r@x.test>\r\n"
            "Subject: plain \"quoted\" (text)\r\n"
            "Content-Type: text/plain;charset=us-ascii\r\n\r\nline\r\nbare\r\n");
  // An empty sender name leaves only the bracketed address in the From line.
  EXPECT_NE(SmtpMessageData(job, Context("")).find("\r\nFrom:\t<r@x.test>\r\n"), std::string::npos);
}

TEST(SmtpMessageData, NamesAndSubjectOutsideAsciiAreEncoded) {
  SendJob job{"Jos\xC3\xA9 <j@y.test>, \"M\xC3\xBCller, K.\" <k@z.test>,b@y.test", 1,
              "Caf\xC3\xA9 au lait", "\r\ntext"};
  std::string data = SmtpMessageData(job, Context("Ren\xC3\xA9 Dupont"));
  // Each non-ASCII name becomes its own B encoded-word with its quotes dropped, while bare
  // addresses and separators stay as written.
  EXPECT_NE(data.find("\r\nTo:\t=?utf-8?B?Sm9zw6k=?= <j@y.test>, =?utf-8?B?TcO8bGxlciwgSy4=?= "
                      "<k@z.test>,b@y.test\r\n"),
            std::string::npos)
      << data;
  // In Q encoding a space becomes "_" and each UTF-8 byte becomes "=XX".
  EXPECT_NE(data.find("\r\nFrom:\t=?utf-8?Q?Ren=C3=A9_Dupont?= <r@x.test>\r\n"), std::string::npos) << data;
  EXPECT_NE(data.find("\r\nSubject: =?utf-8?Q?Caf=C3=A9_au_lait?=\r\n\r\ntext"), std::string::npos) << data;
  // An ASCII name with specials is quoted.
  EXPECT_NE(SmtpMessageData(job, Context("Dupont, R.")).find("\r\nFrom:\t\"Dupont, R.\" <r@x.test>\r\n"),
            std::string::npos);
  // The encoded output holds only ASCII bytes.
  for (char c : data) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
}

}  // namespace
}  // namespace kesrow
