#include "mail/reply_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kesrow {
namespace {

TEST(ReplyTextTest, ReplyGoesToTheReplyToAddressesElseTheSenders) {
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
      {"", "d@x (Desk)", "d@x"},
      {"", "=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <jm@x.test>", "jm@x.test"},
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplyAddress(c.replyTo, c.from), c.address) << "[" << c.replyTo << "] [" << c.from << "]";
}

TEST(ReplyTextTest, ReplyQuotesEveryLineAndPutsTheCaretBehindTheQuote) {
  struct Case {
    std::string from, subject, text, subjectOut, bodyOut;
  } cases[] = {
      {"Ann <a@x.test>", "Re: hi", "a\r\n\r\nb", "Re: Re: hi",
       "Ann <a@x.test> writes:\r\n\r\n> a\r\n> \r\n> b\r\n\r\n"},
      // Only CR LF breaks a line; an empty text still gets its one quoted line.
      {"F", "", "a\nb\rc", "Re: ", "F writes:\r\n\r\n> a\nb\rc\r\n\r\n"},
      {"F", "", "", "Re: ", "F writes:\r\n\r\n> \r\n\r\n"},
      {"J\xc3\xb6rg <j@x>", "M\xc3\xa4rz", "\xc3\xa4", "Re: M\xc3\xa4rz",
       "J\xc3\xb6rg <j@x> writes:\r\n\r\n> \xc3\xa4\r\n\r\n"},
  };
  // What the user types where the composer puts the caret (a place past the end is the
  // end) comes after the whole quote, below an empty line.
  auto typedAtCaret = [](const ReplyText& d) {
    size_t at = std::min(d.caret, d.body.size());
    return d.body.substr(0, at) + "answer" + d.body.substr(at);
  };
  for (const Case& c : cases) {
    ReplyText d = BuildReply("", c.from, c.subject, c.text);
    EXPECT_EQ(d.subject, c.subjectOut);
    EXPECT_EQ(d.body, c.bodyOut);
    EXPECT_EQ(typedAtCaret(d), c.bodyOut + "answer") << c.text;
  }
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line\r\n";
  std::string typed = typedAtCaret(BuildReply("", "Ann <a@x.test>", "s", text));
  EXPECT_EQ(typed.substr(typed.size() - 20), "> line\r\n> \r\n\r\nanswer");
}

}  // namespace
}  // namespace kesrow
