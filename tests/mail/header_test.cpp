/*
 * Checks one rule for finding header fields that HeaderField, FirstHeaderField, FieldParameter,
 * ParseHeaders, FindHeaderEnd, ParseMessage and DecodedField all share. A field is a line whose
 * name matches case-insensitively and is followed directly by a colon. Its folds are joined and
 * blanks around the value are trimmed. HeaderField and the record take the last occurrence, while
 * FirstHeaderField takes the first. DecodedField then turns encoded-words and undeclared 8-bit
 * bytes into UTF-8.
 */
#include "mail/header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mail/message_record.h"

namespace kesrow {
namespace {

// When a fold follows the colon, the value starts after the trimmed fold. A later fold keeps its
// TAB but loses its CR LF, so "text/plain;\r\n\tcharset=utf-8" reads as
// "text/plain;\tcharset=utf-8".
TEST(HeaderField, OneRuleForEveryShapeOfAField) {
  struct Case {
    const char* what;
    std::string header, name;
    std::optional<std::string> last, first;
  } cases[] = {
      {"a blank after the colon", "Content-Type: text/html\r\n", "content-type", "text/html",
       "text/html"},
      {"no blank", "Content-Type:multipart/mixed; boundary=b", "Content-Type",
       "multipart/mixed; boundary=b", "multipart/mixed; boundary=b"},
      {"a TAB and blanks around the value", "Content-Type:\t text/plain \t\r\n", "content-type",
       "text/plain", "text/plain"},
      {"folded right after the colon", "Content-Type:\r\n text/plain;\r\n\tcharset=utf-8\r\nX: 1",
       "content-type", "text/plain;\tcharset=utf-8", "text/plain;\tcharset=utf-8"},
      {"bare LF lines and folds", "To: a\nSubject: one\n two\nX: 1\n", "SUBJECT", "one two",
       "one two"},
      {"a name that only ends in the name asked for",
       "X-Original-Content-Type: text/plain\r\nContent-Type: text/html", "content-type",
       "text/html", "text/html"},
      {"a name asked for inside another field's value", "X-Note: Content-Type: text/plain",
       "content-type", std::nullopt, std::nullopt},
      {"twice: the record takes the last, MIME the first",
       "Subject: one\r\nTo: t\r\nsubject: two\r\n", "Subject", "two", "one"},
      {"a blank before the colon is no field", "Subject : x\r\n", "subject", std::nullopt,
       std::nullopt},
      {"a fold of a line that is no field belongs to nothing",
       "Subject : x\r\n more\r\nTo: t", "to", "t", "t"},
      {"an empty value", "Subject:\r\nTo: t", "subject", "", ""},
      {"absent", "To: t", "cc", std::nullopt, std::nullopt},
      {"the empty text", "", "to", std::nullopt, std::nullopt},
  };
  // Each case is checked against both readers, since they differ only when a name occurs more than
  // once.
  for (const Case& c : cases) {
    EXPECT_EQ(HeaderField(c.header, c.name), c.last) << c.what;
    EXPECT_EQ(FirstHeaderField(c.header, c.name), c.first) << c.what;
  }
}

// The X-Mailer line carries the same parameter names with other values, so any match there would
// show. Surrounding quotes are removed, but the value's letter case is kept ("Flowed").
TEST(HeaderField, ParametersComeFromTheNamedFieldOnly) {
  const std::string header =
      "X-Mailer: tool; charset=koi8-r; format=flowed\r\n"
      "Content-Type:text/plain;\r\n\tcharset=\"windows-1252\"; format=Flowed\r\n";
  EXPECT_EQ(FieldParameter(header, "Content-Type", "charset"), "windows-1252");
  EXPECT_EQ(FieldParameter(header, "content-type", "format"), "Flowed");
  EXPECT_EQ(FieldParameter(header, "Content-Type", "delsp"), std::nullopt);
  EXPECT_EQ(FieldParameter(header, "Content-Disposition", "filename"), std::nullopt);
}

// The record fills its fields by the same rule. "Reply-To :" has a blank before its colon, so
// ReplyTo stays empty, and the fold after "From:" is joined and trimmed away.
TEST(HeaderField, ParseHeadersFillsTheRecordByTheSameRule) {
  MsgRecord r = ParseHeaders(
      "X-Original-Subject: not this\r\nSubject:\tfirst\r\nsubject:  second\r\n"
      "Reply-To : not a field\r\nFrom:\r\n Ann <a@x.test>\r\nContent-Type:text/plain\r\n"
      "content-type: text/html\r\n");
  EXPECT_EQ(r.Subject, "second");
  EXPECT_EQ(r.ReplyTo, "");
  EXPECT_EQ(r.From, "Ann <a@x.test>");
  // The type as MIME and the reader take it: the first.
  EXPECT_EQ(r.ContentType, "text/plain");
  // ContentType must agree with FirstHeaderField, not with HeaderField, which would give
  // "text/html" here.
  EXPECT_EQ(r.ContentType, FirstHeaderField(r.Header, "Content-Type"));
  // The stored header is normalised as it always was: folds joined, TABs made blanks.
  EXPECT_EQ(r.Header,
            "X-Original-Subject: not this\r\nSubject: first\r\nsubject:  second\r\n"
            "Reply-To : not a field\r\nFrom: Ann <a@x.test>\r\nContent-Type:text/plain\r\n"
            "content-type: text/html");
}

// end.header is where the header text ends, just before its last line break, and end.body is where
// the body begins. Both are npos when no line ends the header, so the whole text is header.
TEST(HeaderEnd, TheHeaderEndsAtTheFirstLineThatIsNoHeaderLine) {
  constexpr size_t npos = std::string::npos;
  struct Case {
    const char* what;
    std::string message, header, body;
    bool allHeader = false;
  } cases[] = {
      {"an empty line", "Subject: s\r\nTo: t\r\n\r\nbody\r\n", "Subject: s\r\nTo: t", "body\r\n"},
      {"bare LF lines", "Subject: s\n\nbody", "Subject: s", "body"},
      {"a bare LF, then a CR LF empty line", "Subject: s\n\r\nbody", "Subject: s", "body"},
      {"no empty line: the text's first line is the body's",
       "Subject: s\r\nHello there,\r\nsee you\r\n", "Subject: s", "Hello there,\r\nsee you\r\n"},
      {"a field written with a blank before its colon ends the header",
       "Subject: s\r\nSubject : x\r\nTo: t\r\n\r\nb", "Subject: s", "Subject : x\r\nTo: t\r\n\r\nb"},
      {"folds, a mailbox From line and a blank-only line stay in the header",
       "From a@b Mon\r\nSubject: s\r\n  more\r\n \r\n\r\nb", "From a@b Mon\r\nSubject: s\r\n  more\r\n ", "b"},
      {"no header at all", "Just text\r\n", "", "Just text\r\n"},
      {"an empty line first", "\r\nbody", "", "body"},
      {"all header", "Subject: s\r\nTo: t\r\n", "", "", true},
  };
  for (const Case& c : cases) {
    HeaderEnd end = FindHeaderEnd(c.message);
    if (c.allHeader) {
      EXPECT_EQ(end.header, npos) << c.what;
      EXPECT_EQ(end.body, npos) << c.what;
      continue;
    }
    ASSERT_NE(end.body, npos) << c.what;
    EXPECT_EQ(c.message.substr(0, end.header), c.header) << c.what;
    EXPECT_EQ(c.message.substr(end.body), c.body) << c.what;
    // ParseMessage must cut its body at the same place FindHeaderEnd reports.
    EXPECT_EQ(ParseMessage(c.message).Body, c.body) << c.what;
  }
}

// Every window shows a field as DecodedField of what HeaderField reads (the record's
// fields): the labels, the list, Message Info, Find, the filters, an attached message's lines.
TEST(DecodedField, TheShownTextOfAFieldByTheHeaderRule) {
  // The message holds a Q word, undeclared 8-bit bytes beside a B word, a multi-line fold, a
  // KOI8-R word, a repeated name and a field with a blank before its colon.
  MsgRecord msg = ParseMessage(
      "From: =?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <j@example.org>\r\n"
      "Subject:\tGr\xFC\xDF" "e aus =?UTF-8?B?TcO8bmNoZW4=?=\r\n"
      "To:\r\n Ann\r\n <a@x.test>\r\n"
      "X-Note: =?KOI8-R?B?0NLJ18XU?=\r\nX-Twice: one\r\nx-twice: two\r\nCc : no field\r\n\r\nbody");
  struct Case {
    const char* name;
    std::string shown;
  } cases[] = {
      {"from", "J\xC3\xB6rg M\xC3\xBCller <j@example.org>"},
      // Undeclared windows-1252 bytes beside an encoded-word: both UTF-8.
      {"Subject", "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen"},
      {"TO", "Ann <a@x.test>"},
      {"X-Note", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"X-Twice", "two"},  // the last line of a name, as the record takes it
      {"Cc", ""},
  };
  // HeaderField returns nullopt for the "Cc :" line, since it is no field; value_or("") makes that
  // absent field show as empty.
  for (const Case& c : cases)
    EXPECT_EQ(DecodedField(HeaderField(msg.Header, c.name).value_or("")), c.shown) << c.name;
  // The record's own fields must decode to the same shown text as the header lookup above.
  EXPECT_EQ(DecodedField(msg.From), cases[0].shown);
  EXPECT_EQ(DecodedField(msg.Subject), cases[1].shown);
  EXPECT_EQ(DecodedField(msg.To), cases[2].shown);
}

TEST(DecodedField, UndeclaredBytesAndEncodedWordsBothBecomeUtf8) {
  EXPECT_EQ(DecodedField("Gr\xFC\xDF" "e"), "Gr\xC3\xBC\xC3\x9F" "e");  // windows-1252
  EXPECT_EQ(DecodedField("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\xC3\xBC\xC3\x9F" "e");  // UTF-8 stays
  // The bytes after the encoded-word are read as Windows-1252, so 0x80 becomes the euro sign in
  // UTF-8.
  EXPECT_EQ(DecodedField("=?utf-8?q?caf=C3=A9?= \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(DecodedField("plain"), "plain");
}

}  // namespace
}  // namespace kesrow
