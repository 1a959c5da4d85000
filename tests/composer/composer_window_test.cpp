#include "composer/composer_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store/ini_access.h"
#include "store/settings.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

using ::testing::ElementsAre;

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

class ComposerListsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test::CreateSettingsKey()); }
  test::FreshFolders folders;
  std::string book = test::MakeTempDir("book") + "/kradd.ini";
};

TEST_F(ComposerListsTest, NicknamesEndAtTheFirstEmptyOne) {
  EXPECT_TRUE(ReadNicknames(book).empty());  // no address book
  WriteIni("Index", "Nick1", "later", book);
  EXPECT_TRUE(ReadNicknames(book).empty());  // no nickname 0
  for (int i : {0, 2, 3, 4}) WriteIni("Index", "Nick" + std::to_string(i), "n" + std::to_string(i), book);
  WriteIni("Index", "Nick5", "", book);
  WriteIni("Index", "Nick6", "n6", book);
  EXPECT_THAT(ReadNicknames(book), ElementsAre("n0", "later", "n2", "n3", "n4"));
  WriteIni("Index", "Nick2", "False", book);
  EXPECT_THAT(ReadNicknames(book), ElementsAre("n0", "later"));
}

TEST_F(ComposerListsTest, SignatureNamesAreSeededWhenMissing) {
  EXPECT_THAT(ReadSignatureNames(), ElementsAre("Standard"));
  EXPECT_EQ(ReadSetting("Sig0"), "Standard");
  EXPECT_EQ(ReadSetting("NSig"), "1");

  WriteSetting("NSig", std::string("3"));
  WriteSetting("Sig1", std::string("Work"));
  EXPECT_THAT(ReadSignatureNames(), ElementsAre("Standard", "Work", "False"));

  WriteSetting("Sig0", std::string("Home"));
  for (const char* bad : {"0", "1001", "2.5", "-2", "x"}) {
    WriteSetting("NSig", std::string(bad));
    EXPECT_THAT(ReadSignatureNames(), ElementsAre("Home")) << bad;
    EXPECT_EQ(ReadSetting("NSig"), bad);  // nothing rewritten
  }
  WriteSetting("NSig", std::string(""));  // not set: seeded again
  EXPECT_THAT(ReadSignatureNames(), ElementsAre("Standard"));
}

}  // namespace
}  // namespace kesrow
