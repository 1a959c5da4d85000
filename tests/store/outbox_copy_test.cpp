#include "store/outbox_copy.h"

#include <gtest/gtest.h>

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
