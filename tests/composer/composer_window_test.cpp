#include "composer/composer_window.h"

#include <gtest/gtest.h>

#include "platform/core/typed_work.h"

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

// Closing asks when any field the user could lose differs from what the window opened
// with, and only then: text typed and taken back again loses nothing.
TEST(ComposerWindowTest, ClosingLosesWorkWhenAnythingDiffersFromTheOpening) {
  const ComposerContent reply{"bob@example.org", "", "Re: Hi", "> quoted", {}};
  EXPECT_FALSE(LosesTypedWork(reply, reply));
  EXPECT_FALSE(LosesTypedWork(ComposerContent{}, {}));  // a blank window left blank
  struct Case {
    const char* field;
    void (*edit)(ComposerContent&);
  } cases[] = {
      {"to", [](ComposerContent& c) { c.to += ", al"; }},
      {"cc", [](ComposerContent& c) { c.cc = "cy@example.org"; }},
      {"subject", [](ComposerContent& c) { c.subject = "Re: Hi!"; }},
      {"body", [](ComposerContent& c) { c.body = ""; }},  // a quote deleted is a change too
      {"attachments", [](ComposerContent& c) { c.attachments = {"a.txt"}; }},
  };
  for (const Case& k : cases) {
    ComposerContent c = reply;
    k.edit(c);
    EXPECT_TRUE(LosesTypedWork(reply, c)) << k.field;
  }
}

}  // namespace
}  // namespace kesrow
