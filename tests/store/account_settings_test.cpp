#include "store/account_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "store/settings.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

// Each row is one account's settings (nullptr: never written) and what the three readers
// give for it. Account 12 is read beside values of account 1, which must never be taken.
TEST(AccountSettingsTest, EachValueFallsBackToItsProgramWideSetting) {
  struct Case {
    const char *a, *smtp, *r, *email, *n, *name;
    const char *server, *returnAddress, *senderName;
  } cases[] = {
      // The account's own values win.
      {"pop, out.x.test:587", "s.x.test", "r@x.test", "e@x.test", "Ann", "Everyone",
       "out.x.test:587", "r@x.test", "Ann"},
      // Without ", " in A<n> the program-wide server stands in, even when A<n> holds a comma.
      {"pop.x.test", "s.x.test:25", "", "e@x.test", "", "Everyone", "s.x.test:25", "e@x.test",
       "Everyone"},
      {"pop,out.x.test", "s.x.test", "False", "e@x.test", "False", "Everyone", "s.x.test",
       "e@x.test", "Everyone"},
      // Only the first ", " divides; an empty part after it is the server as it stands.
      {"pop, a.x.test, b", "s.x.test", "r@x.test", nullptr, "Ann", nullptr, "a.x.test, b",
       "r@x.test", "Ann"},
      {"pop, ", "s.x.test", "r@x.test", nullptr, "Ann", nullptr, "", "r@x.test", "Ann"},
      // Nothing written: the server as stored ("False"), the others empty.
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "False", "", ""},
      {nullptr, "", "", "False", "", "False", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(none)") + " / " + (c.r ? c.r : "(none)"));
    test::FreshFolders folders;
    ASSERT_TRUE(test::CreateSettingsKey());
    const std::pair<const char*, const char*> stored[] = {
        {"A12", c.a}, {"smtp", c.smtp}, {"R12", c.r}, {"email", c.email}, {"N12", c.n},
        {"Name", c.name}};
    for (auto [key, value] : stored)
      if (value) WriteSetting(key, std::string(value));
    // Another account's values are never taken.
    WriteSetting("A1", std::string("pop, wrong.x.test"));
    WriteSetting("R1", std::string("wrong@x.test"));
    WriteSetting("N1", std::string("Wrong"));
    EXPECT_EQ(OutgoingServer(12), c.server);
    EXPECT_EQ(ReturnAddress(12), c.returnAddress);
    EXPECT_EQ(SenderName(12), c.senderName);
  }
}

}  // namespace
}  // namespace kesrow
