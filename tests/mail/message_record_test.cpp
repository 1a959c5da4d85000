/*
 * Checks that ParseHeaders turns raw header text into a MsgRecord. It fills the named fields from
 * matching lines and builds a Header copy with CR LF breaks and joined folds. It also checks that
 * FindHeaderEnd finds where a message's header stops. Most cases compare one field or a whole
 * record, so MsgRecord equality carries the checks.
 */
#include "mail/message_record.h"

#include <gtest/gtest.h>

#include "platform/core/text_helpers.h"

namespace kesrow {
namespace {

TEST(ParseHeaders, FillsTheNamedFieldsAndTheNormalisedHeader) {
  // The text has two leading and two trailing CR LF pairs, four bytes at each end, and Header
  // drops them; that is why Header should equal the text minus four bytes on both sides.
  // Return-Path has no field of its own but stays in Header.
  const std::string text =
      "\r\n\r\nReturn-Path: <a@b>\r\n"
      "To: you@example.org\r\n"
      "From: Me <me@example.org>\r\n"
      "Reply-To: back@example.org\r\n"
      "Subject: Hello\r\n"
      "Date: Mon, 1 Jun 1998 10:20:30 +0000\r\n"
      "Message-ID: <1@x>\r\n"
      "Content-Type: text/plain\r\n\r\n";
  const std::string before = text;
  MsgRecord r = ParseHeaders(text);
  EXPECT_EQ(text, before);
  EXPECT_EQ(r.To, "you@example.org");
  EXPECT_EQ(r.From, "Me <me@example.org>");
  EXPECT_EQ(r.ReplyTo, "back@example.org");
  EXPECT_EQ(r.Subject, "Hello");
  EXPECT_EQ(r.Date, "Mon, 1 Jun 1998 10:20:30 +0000");
  EXPECT_EQ(r.MessageID, "<1@x>");
  EXPECT_EQ(r.ContentType, "text/plain");
  EXPECT_EQ(r.Header, text.substr(4, text.size() - 8));
  // Header parsing leaves the body and the server-side identifiers unfilled.
  EXPECT_TRUE(r.Body.empty() && r.UIDL.empty() && r.ServerNumber.empty());
}

// The header ends at the first empty line, however its lines end, as Python's email package
// reads the same bytes; the header then parses without an empty line inside it.
TEST(FindHeaderEnd, FirstEmptyLineOfAnyEnding) {
  const size_t no = std::string_view::npos;
  struct Case {
    std::string_view message, header, body;
    bool split;
  };
  // Mixed endings count. In the second case the LF pair ends the header, and the later CR LF pair
  // stays in the body. A leading break gives an empty header. A line holding one blank is a fold,
  // not an empty line. Without a second break there is no split.
  const Case cases[] = {
      {"A: b\r\n\r\nbody", "A: b", "body", true},
      {"A: b\n\nbody\r\n\r\nmore", "A: b", "body\r\n\r\nmore", true},
      {"A: b\nC: d\n\r\nbody", "A: b\nC: d", "body", true},
      {"A: b\r\n\nbody", "A: b", "body", true},
      {"\r\nA: b\r\n\r\nx", "", "A: b\r\n\r\nx", true},
      {"\nA: b", "", "A: b", true},
      {"A: b\r\n \r\nC: d\r\n\r\n", "A: b\r\n \r\nC: d", "", true},
      {"A: b", "", "", false},
      {"A: b\r\n", "", "", false},
  };
  for (const Case& c : cases) {
    HeaderEnd end = FindHeaderEnd(c.message);
    if (!c.split) {
      EXPECT_EQ(end.header, no) << c.message;
      EXPECT_EQ(end.body, no) << c.message;
      continue;
    }
    // end.header is the header's length, and end.body is the offset where the body starts.
    EXPECT_EQ(c.message.substr(0, end.header), c.header) << c.message;
    EXPECT_EQ(c.message.substr(end.body), c.body) << c.message;
    // The blank-only line must not turn into an empty line once folds are joined.
    EXPECT_EQ(ParseHeaders(c.header).Header.find("\r\n\r\n"), std::string::npos) << c.message;
  }
}

// Names match in any letter case, but a blank before the colon makes it another name. Of two
// Subject lines the last wins. Blanks and TABs are trimmed from both ends. A TAB at a fold comes
// out as one blank, while two blanks stay two.
TEST(ParseHeaders, ValuesTable) {
  struct Case {
    std::string header, subject;
  } cases[] = {
      {"Subject: Hello", "Hello"},
      {"Subject:Hello", "Hello"},  // no blank after the colon: nothing is lost
      {"Subject:   Hello  ", "Hello"},
      {"SUBJECT: x", "x"},
      {"Subject : x", ""},
      {"Subject: one\r\nSubject: two", "two"},
      {"Subject: a: b: c", "a: b: c"},
      {"Subject:", ""},
      {"Subject: \tTabbed\t", "Tabbed"},
      // Folds keep their white space, TAB or blank.
      {"Subject: part one\r\n\tpart two", "part one part two"},
      {"Subject: part one\r\n part two", "part one part two"},
      {"Subject: a\r\n\tb\r\n\tc", "a b c"},
      {"Subject: a\n  b\nX: y", "a  b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHeaders(c.header).Subject, c.subject) << c.header;
}

TEST(ParseHeaders, BareLineFeedsParseLikeCrLf) {
  MsgRecord lf = ParseHeaders("\nTo: a\nSubject: s\n\tmore\n\n");
  MsgRecord crlf = ParseHeaders("\r\nTo: a\r\nSubject: s\r\n\tmore\r\n\r\n");
  EXPECT_EQ(lf, crlf);
  EXPECT_EQ(lf.Header, "To: a\r\nSubject: s more");
}

// A text without any named field fills only Header, and even a line with no colon is kept there.
TEST(ParseHeaders, EmptyAndUnrecognisedTexts) {
  EXPECT_EQ(ParseHeaders(""), MsgRecord{});
  MsgRecord r = ParseHeaders("no colon here\r\nX-Other: 1");
  MsgRecord expected;
  expected.Header = "no colon here\r\nX-Other: 1";
  EXPECT_EQ(r, expected);
}

// ExtractValue finds the lower-case key in the mixed-case field, so the folded value must already
// be one line in Header.
TEST(ParseHeaders, FoldedContentTypeStillGivesTypeAndBoundary) {
  MsgRecord r = ParseHeaders(
      "Content-Type: multipart/mixed;\r\n\tboundary=\"b1\"\r\nSubject: s\r\n");
  EXPECT_EQ(r.ContentType, "multipart/mixed; boundary=\"b1\"");
  EXPECT_EQ(ExtractValue(r.Header, "content-type: ", kCrLf), "multipart/mixed; boundary=\"b1\"");
  EXPECT_EQ(ExtractValue(r.Header, "boundary=", kCrLf), "\"b1\"");
}

TEST(ParseHeaders, OutboxCopyConventionsSurvive) {
  MsgRecord r = ParseHeaders("Reply-To: OUTBOX1991\r\nFrom: Me <me@x.org> 3");
  EXPECT_EQ(r.ReplyTo, "OUTBOX1991");
  EXPECT_EQ(r.From.substr(r.From.find("> ") + 2), "3");
}

// Each filler line is 43 bytes, so 3000 of them put Subject at byte 129000, past 65535.
TEST(ParseHeaders, LongHeadersBeyondSixteenBitPositions) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "X-Filler: 0123456789012345678901234567890\r\n";
  text += "Subject: at the end";
  EXPECT_EQ(ParseHeaders(text).Subject, "at the end");
}

}  // namespace
}  // namespace kesrow
