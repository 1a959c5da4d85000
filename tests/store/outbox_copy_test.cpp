#include "store/outbox_copy.h"

#include <gtest/gtest.h>

#include "mail/message_record.h"

#include <optional>
#include <string>

namespace kesrow {
namespace {

TEST(OutboxCopyTest, TheMarkerIsComparedExactly) {
  EXPECT_TRUE(IsOutboxCopy("OUTBOX1991"));
  EXPECT_TRUE(IsOutboxCopy("OUTBOX1990"));
  EXPECT_FALSE(IsOutboxCopy("outbox1991"));
  EXPECT_FALSE(IsOutboxCopy("OUTBOX19"));
  EXPECT_FALSE(IsOutboxCopy(" OUTBOX1990"));
  // Only a copy marked "1" was written in rich text.
  EXPECT_TRUE(OutboxCopyIsRich("OUTBOX1991"));
  EXPECT_FALSE(OutboxCopyIsRich("OUTBOX1990"));
  EXPECT_FALSE(OutboxCopyIsRich("OUTBOX199"));
}

TEST(OutboxCopyTest, ACopyIsReadBackAsItWasMade) {
  MsgRecord c = MakeOutboxCopy({"MIME-Version: 1.0\r\nContent-Type: text/plain", "b@y.test",
                                "Hi", "Wed, 16 Dec 2026 21:00:00 +0000",
                                "Ann> 7 \"Boss\"\r\nBcc: x", "a@x.test\r\n", 3, true});
  EXPECT_TRUE(IsOutboxCopy(c.ReplyTo));
  EXPECT_TRUE(OutboxCopyIsRich(c.ReplyTo));
  EXPECT_EQ(c.Header,
            "MIME-Version: 1.0\r\nContent-Type: text/plain\r\nReply-To: OUTBOX1991\r\n"
            "To: b@y.test\r\nSubject: Hi\r\nFrom: Ann 7 \"Boss\"Bcc: x <a@x.test  > 3\r\n"
            "Date: Wed, 16 Dec 2026 21:00:00 +0000");
  // A ">" in the name would have made the account 7; a line break a field of its own.
  MsgRecord parsed = ParseHeaders(c.Header);
  EXPECT_EQ(OutboxCopyAccount(parsed.From), 3);
  EXPECT_EQ(parsed.To, "b@y.test");
  EXPECT_EQ(parsed.Subject, "Hi");
}

TEST(OutboxCopyTest, TheAccountIsTheNumberAfterTheFirstAngleAndBlank) {
  struct Case {
    const char* from;
    std::optional<int64_t> account;
  } cases[] = {
      {"Ann <a@x.test> 1", 1},
      {"<a@x.test> 12 ", 12},
      {"Ann <a@x.test>  007", 7},
      {"Ann <a@x.test> 999999999999999999", 999999999999999999},
      // Only the first "> " counts.
      {"Ann <a@x.test> 2 <b@y.test> 3", std::nullopt},
      {"Ann <a@x.test>", std::nullopt},
      {"Ann <a@x.test>1", std::nullopt},
      {"Ann <a@x.test> ", std::nullopt},
      {"Ann <a@x.test> -1", std::nullopt},
      {"Ann <a@x.test> +1", std::nullopt},
      {"Ann <a@x.test> 1.5", std::nullopt},
      {"Ann <a@x.test> 1x", std::nullopt},
      // Beyond what an account number can be: not cut to a smaller one.
      {"Ann <a@x.test> 4294967298000000000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OutboxCopyAccount(c.from), c.account) << c.from;
}

}  // namespace
}  // namespace kesrow
