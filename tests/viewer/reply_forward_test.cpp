/*
 * Tests two things: ForwardSettingsProblem, which picks the message box that stops a forward from
 * the account settings, and BuildForward, which turns recipients, subject and text into a send
 * job. Settings are rebuilt per case in fresh folders.
 */
#include "viewer/reply_forward.h"

#include <gtest/gtest.h>

#include <string>

#include "store/settings.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

TEST(ReplyForwardTest, ForwardNeedsAnUsableServerAndAReturnAddress) {
  // a1 is the account's server line, with an optional outgoing host:port after the comma. smtp is
  // the global outgoing server, r1 the account's return address and email the global one. box is
  // the expected message, or none.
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
  // From the rows: the account's own outgoing server wins over smtp, and port 65535 passes while
  // 70000 fails. An empty host after the comma falls back to smtp. An empty or "False" R1 falls
  // back to email.
  for (const Case& c : cases) {
    // Fresh folders and a new settings key per case keep one row's settings out of the next.
    test::FreshFolders folders;
    ASSERT_TRUE(test::CreateSettingsKey());
    WriteSetting("A1", std::string(c.a1));
    WriteSetting("smtp", std::string(c.smtp));
    WriteSetting("R1", std::string(c.r1));
    WriteSetting("email", std::string(c.email));
    // Account 1 is asked, so the A1 and R1 keys are the ones read.
    EXPECT_EQ(ForwardSettingsProblem(1), c.box) << c.a1 << " / " << c.smtp;
  }
}

TEST(ReplyForwardTest, ForwardJobCarriesTheTextAndOnlySafeHeaderFields) {
  // The subject hides a CRLF header line, and the 19-byte text has bare LFs, a control character
  // and a NUL.
  ForwardPlan p = BuildForward("a@x.test, Bob <b@y.test>", 2, "Hi\r\nBcc: all@x.test",
                               std::string("Line one\nline two\x06\0", 19));
  ASSERT_FALSE(p.box);
  EXPECT_EQ(p.job.recipients, "a@x.test, Bob <b@y.test>");
  EXPECT_EQ(p.job.account, 2);
  // CR and LF each become a space, so the would-be header stays inside the subject as "Hi  Bcc:
  // ...".
  EXPECT_EQ(p.job.subject, "(Fwd) Hi  Bcc: all@x.test");
  // Bare LFs become CRLF and the trailing control byte and NUL are dropped.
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
  // Valid UTF-8 is labelled utf-8; a lone E9 byte is not valid UTF-8 and is labelled windows-1252.
  // Both are sent quoted-printable.
  for (const Case& c : cases) EXPECT_EQ(BuildForward("a@x.test", 1, "s", c.text).job.body, c.body);
  // A 1000-character line of plain ASCII still goes quoted-printable as utf-8, with soft line
  // breaks.
  std::string overlong = BuildForward("a@x.test", 1, "s", std::string(1000, 'x')).job.body;
  EXPECT_EQ(overlong.rfind("Content-Type: text/plain;charset=utf-8\r\n", 0), 0u);
  EXPECT_NE(overlong.find("=\r\n"), std::string::npos);

  ForwardPlan bad = BuildForward("a@x.test, b@y.test\r\nRCPT TO:<c@z.test>", 2, "s", "t");
  // The CRLF shows as two spaces in the message naming the rejected address.
  EXPECT_EQ(bad.box, "Invalid address: b@y.test  RCPT TO:<c@z.test>");
}

}  // namespace
}  // namespace kesrow
