/*
 * Tests the text helpers used for mail transfer. They pull the bare address out of a header form,
 * split server text into host and optional port, and split recipient lists. They also make a body
 * safe to send as data, find line breaks or NUL, and build the Message-Id, Date and X-Mailer
 * header lines. Each test feeds table cases through one helper and compares the result with an
 * exact expected string, so the tables fix the accepted forms.
 */
#include "transfer/protocol_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace kesrow {
namespace {

TEST(ProtocolTextTest, BareAddressOfEveryForm) {
  // The cases cover a display name with angle brackets, surrounding spaces, a trailing comment in
  // parentheses, a quoted name holding a comma, an encoded word and brackets inside quotes. A lone
  // closing bracket is also covered: "Desk>" loses the bracket and leaves "Desk".
  const std::pair<const char*, const char*> cases[] = {
      {"Ann <a@x.test>", "a@x.test"}, {"  a@x.test  ", "a@x.test"},
      {"a@x.test (Ann)", "a@x.test"}, {"\"Doe, J\" <j@x.test>", "j@x.test"},
      {"<a@x.test>", "a@x.test"},     {"", ""},
      {"=?UTF-8?Q?J=C3=B6rg?= <j@x.test>", "j@x.test"},
      {"\"Ann <x>\" <a@x.test>", "a@x.test"},  // brackets inside the quoted name
      {"Desk>", "Desk"},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(BareAddress(in), out) << in;
}

TEST(ProtocolTextTest, ServerTextSplitsAtItsFirstColon) {
  // The port is an empty optional when the text has no colon, and an empty string when the colon
  // ends the text. Spaces are kept on both sides, and everything after the first colon, such as
  // "1:2", stays in the port.
  struct Case { const char* text; const char* host; std::optional<std::string> port; };
  const Case cases[] = {
      {"pop.test", "pop.test", std::nullopt}, {"pop.test:995", "pop.test", "995"},
      {" smtp.test : 25 ", " smtp.test ", " 25 "}, {"h:1:2", "h", "1:2"},
      {"h:", "h", ""}, {":25", "", "25"}, {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    HostPort a = SplitHostPort(c.text);
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
  }
  // HostWithoutPort trims the surrounding space, unlike the host that SplitHostPort returns in the
  // table above.
  EXPECT_EQ(HostWithoutPort(" smtp.x.test:2525"), "smtp.x.test");
}

TEST(ProtocolTextTest, RecipientsAreSplitAtCommasOutsideQuotesAndTrimmed) {
  EXPECT_EQ(SplitRecipients("a@x, b@y,c@z"), (std::vector<std::string>{"a@x", "b@y", "c@z"}));
  EXPECT_EQ(SplitRecipients("\"Doe, J\" <j@x>, Ann <a@x>"),
            (std::vector<std::string>{"j@x", "a@x"}));
  // A name holding a comma, a group and a comment are read as one address each.
  EXPECT_EQ(SplitRecipients("Doe, John <j@x>, Team: a@x, b@y;, c@z (C, Z)"),
            (std::vector<std::string>{"j@x", "a@x", "b@y", "c@z"}));
  // Names with no @ still come out as entries.
  EXPECT_EQ(SplitRecipients("bob, carol"), (std::vector<std::string>{"bob", "carol"}));
  // Empty pieces between commas are dropped, so input of only commas and spaces gives no
  // recipients.
  EXPECT_TRUE(SplitRecipients(" , ,").empty());
  EXPECT_TRUE(SplitRecipients("").empty());
}

TEST(ProtocolTextTest, NoBodyCanEndTheDataEarly) {
  // Bare CR and bare LF become CR LF before the dots are doubled.
  const std::pair<const char*, const char*> cases[] = {
      {"a\r\n.\r\nb", "a\r\n..\r\nb"}, {"a\n.\nb", "a\r\n..\r\nb"},
      {"a\r.\rb", "a\r\n..\r\nb"},     {".start", "..start"},
      {"x\r\n\r\n.", "x\r\n\r\n.."},   {"no dots", "no dots"},
  };
  for (auto& [in, out] : cases) {
    std::string sent = DotStuff(NormaliseLineEnds(in));
    EXPECT_EQ(sent, out) << in;
    // The sent text is wrapped in CR LF so that a lone dot line at its very start or end would
    // also be caught; no case may contain the end-of-data line.
    EXPECT_EQ(("\r\n" + sent + "\r\n").find("\r\n.\r\n"), std::string::npos) << in;
  }
  // Only one dot at the start of a line is removed: "..a" becomes ".a" and ".b" becomes "b", while
  // the dots in "c.." stay because they are not at a line start.
  EXPECT_EQ(UndoDotStuffing("..a\r\n.b\r\nc..\r\n.."), ".a\r\nb\r\nc..\r\n.");
}

TEST(ProtocolTextTest, LineBreaksAndNulAreFound) {
  EXPECT_TRUE(HasLineBreakOrNul("a\rb"));
  EXPECT_TRUE(HasLineBreakOrNul("a\nb"));
  // The length is passed so that the NUL stays inside the string instead of ending it.
  EXPECT_TRUE(HasLineBreakOrNul(std::string("a\0b", 3)));
  EXPECT_FALSE(HasLineBreakOrNul("a b\t"));
}

TEST(ProtocolTextTest, MessageIdKeepsItsFormAndIsUnique) {
  LocalTime t;
  t.year = 2024; t.month = 3; t.day = 5; t.hour = 14; t.minute = 3; t.second = 9;
  // The expected id carries the time as month, day, year, hour, minute and second
  // (03052024140309). After it come the counter 1, the last argument in hex and then the host.
  EXPECT_EQ(MessageIdLine(t, "smtp.x.test", 1, 0xabcdef01),
            "Message-Id: <0.8.0.32.03052024140309.1.abcdef01@smtp.x.test>");
  std::set<std::string> ids;
  // Only the counter changes across 100 values, with the time, host and last argument fixed, and
  // this must still give 100 distinct ids.
  for (uint64_t i = 0; i < 100; ++i) ids.insert(MessageIdLine(t, "h", i, 5));
  EXPECT_EQ(ids.size(), 100u);
  EXPECT_EQ(HostWithoutPort("smtp.x.test:2525"), "smtp.x.test");
  EXPECT_EQ(XMailerLine(), "X-Mailer: Kesrow Mail v0.80b23 [en]");
}

TEST(ProtocolTextTest, DateCarriesTheNumericZone) {
  LocalTime t;
  t.year = 2024; t.month = 3; t.day = 5; t.hour = 14; t.minute = 3; t.second = 9;
  EXPECT_EQ(DateLine(t), "Date: 05 Mar 2024 14:03:09 +0000");
  // Left unset, the offset gives +0000. An offset of 60 minutes shows as +0100 and -330 shows as
  // -0530, with hours and minutes two digits each.
  t.utcOffsetMinutes = 60;
  EXPECT_EQ(DateLine(t), "Date: 05 Mar 2024 14:03:09 +0100");
  t.utcOffsetMinutes = -(5 * 60 + 30);
  t.month = 12;
  EXPECT_EQ(DateLine(t), "Date: 05 Dec 2024 14:03:09 -0530");
}

}  // namespace
}  // namespace kesrow
