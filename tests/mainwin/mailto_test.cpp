/*
 * Tests ParseMailto. The scheme and the key names are matched without regard to case and
 * surrounding blanks are trimmed. Addresses, subject and body are percent-decoded, with a lone LF
 * in the body turned into CRLF. Keys other than subject and body are dropped, and a % that starts
 * no escape is kept. Any decoded control character refuses the whole line.
 */
#include "mainwin/mailto.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

TEST(Mailto, ParsesAddressSubjectAndBody) {
  struct Case {
    const char* line;
    const char* to;
    const char* subject;
    const char* body;
  } cases[] = {
      {"mailto:ann@example.com", "ann@example.com", "", ""},
      {"  MAILTO:Ann@Example.com  ", "Ann@Example.com", "", ""},
      {"mailto:ann%40example.com?subject=Hi%20there&body=line1%0D%0Aline2",
       "ann@example.com", "Hi there", "line1\r\nline2"},
      {"mailto:a@x.org?Body=one%0Atwo&SUBJECT=S", "a@x.org", "S", "one\r\ntwo"},
      {"mailto:a@x.org,b@y.org?cc=c@z.org", "a@x.org,b@y.org", "", ""},
      {"mailto:?subject=only", "", "only", ""},
      {"mailto:100%25@x.org?subject=50%", "100%@x.org", "50%", ""},
  };
  for (auto& c : cases) {
    auto r = ParseMailto(c.line);
    ASSERT_TRUE(r) << c.line;
    EXPECT_EQ(r->to, c.to) << c.line;
    EXPECT_EQ(r->subject, c.subject) << c.line;
    EXPECT_EQ(r->body, c.body) << c.line;
  }
}

TEST(Mailto, RefusesOtherLinesAndControlCharacters) {
  for (const char* line : {"", "-m", "mailt:a@x.org", "http://x", "mailto:a%0D%0ABcc:evil@x.org",
                           "mailto:a@x.org?subject=a%0Ab", "mailto:a@x.org?body=%00", "mailto:a%07@x"}) {
    EXPECT_FALSE(ParseMailto(line)) << line;
  }
  // The command-line check also ignores the case of the scheme.
  EXPECT_TRUE(IsMailtoCommandLine("MailTo:x"));
}

}  // namespace
}  // namespace kesrow
