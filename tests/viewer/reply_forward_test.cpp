#include "viewer/reply_forward.h"

#include <gtest/gtest.h>

#include <string>

#include "store/settings.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

TEST(ReplyForwardTest, ReplyGoesToTheReplyToAddressesElseTheSenders) {
  struct Case {
    std::string replyTo, from, address;
  } cases[] = {
      {"<a@x.test>", "Ann <ann@x.test>", "a@x.test"},
      {" a@x.test ", "", "a@x.test"},
      {"Discussion list <list@lists.example.org>", "Ann <ann@x.test>", "list@lists.example.org"},
      {"Doe, John <jdoe@corp.example>", "", "jdoe@corp.example"},
      {"a@x.test, \"B, b\" <b@y.test>", "", "a@x.test, b@y.test"},
      {"undisclosed-recipients:;", "Ann <ann@x.test>", "ann@x.test"},  // none there
      {"", "Ann (a@x.test)", "a@x.test"},
      {"", "a@x.test <Ann>", "a@x.test"},
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplyAddress(c.replyTo, c.from), c.address) << "[" << c.replyTo << "] [" << c.from << "]";
}

TEST(ReplyForwardTest, ReplyQuotesEveryLineAndPutsTheCaretAtTheEnd) {
  ReplyText d = BuildReply("", "Ann <a@x.test>", "Re: hi", "a\r\n\r\nb");
  EXPECT_EQ(d.to, "a@x.test");
  EXPECT_EQ(d.subject, "Re: Re: hi");
  EXPECT_EQ(d.body, "Ann <a@x.test> writes:\r\n\r\n> a\r\n> \r\n> b\r\n\r\n");
  EXPECT_EQ(d.caret, d.body.size());
  // A long message: the caret still stands behind the quote, not inside it.
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line\r\n";
  ReplyText longer = BuildReply("", "Ann <a@x.test>", "s", text);
  EXPECT_EQ(longer.caret, longer.body.size());

  // Only CR LF breaks a line; an empty text still gets its one quoted line.
  EXPECT_EQ(BuildReply("r@x", "F", "", "a\nb\rc").body, "F writes:\r\n\r\n> a\nb\rc\r\n\r\n");
  EXPECT_EQ(BuildReply("r@x", "F", "", "").body, "F writes:\r\n\r\n> \r\n\r\n");
}

TEST(ReplyForwardTest, ForwardNeedsAnUsableServerAndAReturnAddress) {
  struct Case {
    const char *a1, *smtp, *r1, *email;
    std::optional<std::string> box;
  } cases[] = {
      {"pop.x.test, smtp.x.test:2525", "False", "me@x.test", "False", std::nullopt},
      {"pop.x.test", "mail.x.test", "", "me@x.test", std::nullopt},
      {"pop.x.test, mail.x.test:65535", "False", "False", "me@x.test", std::nullopt},
      {"pop.x.test", "False", "me@x.test", "me@x.test", kForwardNoServerText},
      {"pop.x.test, ", "mail.x.test", "me@x.test", "me@x.test", kForwardNoServerText},
      {"pop.x.test, mail.x.test:70000", "False", "me@x.test", "False", kForwardNoServerText},
      {"pop.x.test, mail.x.test", "False", "False", "", kForwardNoEmailText},
      {"pop.x.test", "", "", "", kForwardNoServerText},  // the server is asked for first
  };
  for (const Case& c : cases) {
    test::FreshFolders folders;
    ASSERT_TRUE(test::CreateSettingsKey());
    WriteSetting("A1", std::string(c.a1));
    WriteSetting("smtp", std::string(c.smtp));
    WriteSetting("R1", std::string(c.r1));
    WriteSetting("email", std::string(c.email));
    EXPECT_EQ(ForwardSettingsProblem(1), c.box) << c.a1 << " / " << c.smtp;
  }
}

TEST(ReplyForwardTest, ForwardJobCarriesTheTextAndOnlySafeHeaderFields) {
  ForwardPlan p = BuildForward("a@x.test, Bob <b@y.test>", 2, "Hi\r\nBcc: all@x.test",
                               std::string("Line one\nline two\x06\0", 19));
  ASSERT_FALSE(p.box);
  EXPECT_EQ(p.job.recipients, "a@x.test, Bob <b@y.test>");
  EXPECT_EQ(p.job.account, 2);
  EXPECT_EQ(p.job.subject, "(Fwd) Hi  Bcc: all@x.test");
  EXPECT_EQ(p.job.body,
            "Content-Type: text/plain;charset=us-ascii\r\n\r\nLine one\r\nline two");

  // Text that is not plain ASCII says its charset and goes quoted-printable; an overlong
  // line too.
  struct Case {
    std::string text, body;
  } cases[] = {
      {"Caf\xc3\xa9", "Content-Type: text/plain;charset=utf-8\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\nCaf=C3=A9"},
      {"Caf\xe9", "Content-Type: text/plain;charset=windows-1252\r\n"
                 "Content-Transfer-Encoding: quoted-printable\r\n\r\nCaf=E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildForward("a@x.test", 1, "s", c.text).job.body, c.body);
  std::string overlong = BuildForward("a@x.test", 1, "s", std::string(1000, 'x')).job.body;
  EXPECT_EQ(overlong.rfind("Content-Type: text/plain;charset=utf-8\r\n", 0), 0u);
  EXPECT_NE(overlong.find("=\r\n"), std::string::npos);

  ForwardPlan bad = BuildForward("a@x.test, b@y.test\r\nRCPT TO:<c@z.test>", 2, "s", "t");
  EXPECT_EQ(bad.box, "Invalid address: b@y.test  RCPT TO:<c@z.test>");
}

}  // namespace
}  // namespace kesrow
