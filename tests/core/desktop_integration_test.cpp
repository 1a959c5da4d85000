/*
 * Tests desktop integration against a throwaway XDG tree. The fixture points XDG_CONFIG_HOME and
 * XDG_DATA_HOME at a fresh temporary folder, so autostart entries, the installed desktop file and
 * mimeapps.list all start empty. The tests check that an autostart command reads back exactly as
 * written. They also check that Exec quoting escapes shell and field characters, and that setting
 * the mailto handler rewrites only its own line of mimeapps.list.
 */
#include "platform/core/desktop_integration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/core/file_io.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

class DesktopIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempDir("xdg");
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  }
  // Points both variables back under the shared test root instead of unsetting them, so later
  // tests still resolve into the test tree.
  void TearDown() override {
    setenv("XDG_CONFIG_HOME", (test::TestRoot() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (test::TestRoot() + "/data").c_str(), 1);
  }
  std::string root_;
  // The path holds a space, so the written command has to quote it, as the expected autostart text
  // shows.
  const std::string program_ = "/opt/my mail/kesrow";
};

TEST_F(DesktopIntegrationTest, AutoStartEntryReadsBackExactlyAsWritten) {
  // With no entry, ReadAutoStart reports the text "False" rather than an empty string.
  EXPECT_EQ(ReadAutoStart(), "False");
  ASSERT_TRUE(WriteAutoStart(AutoStartCommand(program_, true)));
  // Passing true appends -m after the quoted program path.
  EXPECT_EQ(ReadAutoStart(), "\"/opt/my mail/kesrow\" -m");
  ASSERT_TRUE(WriteAutoStart(AutoStartCommand(program_, false)));
  EXPECT_EQ(ReadAutoStart(), AutoStartCommand(program_, false));
  // An empty command removes the entry, which then reads back as "False" again.
  ASSERT_TRUE(WriteAutoStart(""));
  EXPECT_EQ(ReadAutoStart(), "False");
  EXPECT_TRUE(WriteAutoStart(""));  // removing a missing entry is no failure
}

TEST_F(DesktopIntegrationTest, ExecQuotingEscapesShellAndFieldCharacters) {
  // Worked example: the double quote, $, backquote and backslash each get a backslash in front, %
  // is doubled to %%, and the whole argument is wrapped in double quotes, so the space needs
  // nothing more.
  EXPECT_EQ(QuoteExecArgument("/a b/k\"$`\\%x"), "\"/a b/k\\\"\\$\\`\\\\%%x\"");
}

TEST_F(DesktopIntegrationTest, MailtoDefaultKeepsOtherLinesAndGroups) {
  std::string mimeapps = root_ + "/config/mimeapps.list";
  ASSERT_TRUE(MakeDirectories(root_ + "/config"));
  ASSERT_TRUE(WriteFileAtomic(mimeapps,
                              "[Default Applications]\ntext/html=firefox.desktop\n"
                              "x-scheme-handler/mailto=thunder.desktop;other.desktop;\n\n"
                              "[Added Associations]\nimage/png=eog.desktop;\n"));
  // Only the first id of the semicolon list counts as the handler.
  EXPECT_EQ(ReadMailtoHandler(), "thunder.desktop");
  ASSERT_TRUE(InstallDesktopFile(program_));
  ASSERT_TRUE(WriteMailtoHandler(kDesktopId));
  EXPECT_TRUE(IsDefaultMailClient(program_));
  // The check also compares the program path, so another path is not the default even with the
  // handler set.
  EXPECT_FALSE(IsDefaultMailClient("/elsewhere/kesrow"));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(mimeapps, text));
  // The mailto value becomes the single id with no trailing semicolon, while the other key, the
  // blank line and the other group stay byte for byte.
  EXPECT_EQ(text,
            "[Default Applications]\ntext/html=firefox.desktop\n"
            "x-scheme-handler/mailto=kesrow.desktop\n\n"
            "[Added Associations]\nimage/png=eog.desktop;\n");
  ASSERT_TRUE(WriteMailtoHandler(""));
  EXPECT_EQ(ReadMailtoHandler(), "False");
  EXPECT_FALSE(IsDefaultMailClient(program_));
}

TEST_F(DesktopIntegrationTest, KeyFileEditsAddGroupAndKeyWhereMissing) {
  // Empty text gets the group and key. A file without the group gets it appended after a blank
  // line. An existing group gets the key at its end, before the blank line that closes it.
  struct Case { std::string in, out; } cases[] = {
      {"", "[Default Applications]\nk=v\n"},
      {"[Other]\na=b\n", "[Other]\na=b\n\n[Default Applications]\nk=v\n"},
      {"[Default Applications]\na=b\n\n[Other]\nc=d\n", "[Default Applications]\na=b\nk=v\n\n[Other]\nc=d\n"},
  };
  for (auto& c : cases) EXPECT_EQ(SetKeyFileValue(c.in, "Default Applications", "k", "v"), c.out) << c.in;
}

}  // namespace
}  // namespace kesrow
