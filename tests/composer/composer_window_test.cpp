#include "composer/composer_window.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

TEST(ComposerWindowTest, CaptionAndDroppedRecipients) {
  struct Case {
    const char *subject, *to, *caption;
  } cases[] = {{"Hello", "", "Hello"},
               {"", "bob@example.org", "bob@example.org"},
               {"Hello", "bob@example.org, al", "Hello, bob@example.org, al"},
               {"", "", ""}};
  for (const Case& c : cases) EXPECT_EQ(ComposerCaption(c.subject, c.to), c.caption) << c.caption;
  EXPECT_EQ(WithDroppedRecipients("", "a@b.c"), "a@b.c");
  EXPECT_EQ(WithDroppedRecipients("a@b.c", "d@e.f"), "a@b.c, d@e.f");
}

}  // namespace
}  // namespace kesrow
