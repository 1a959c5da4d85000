/*
 * Checks TipList, which loads a tips file as one tip per line and draws a random one as the
 * current tip, and the message shown when the file is missing. Random draws go through the source
 * set with SetRandom, so a seeded sequence makes them repeatable.
 */
#include "startup/tips.h"

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

TEST(TipsTest, EveryLineIsATipWhateverItsLineEnd) {
  struct Case {
    std::string file;
    std::vector<std::string> tips;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\rtwo", {"one", "two"}},        // CR alone; the last line needs no end
      {"one\ntwo\n", {"one", "two"}},      // edited by hand with LF line ends
      {"a\r\n\r\nb", {"a", "", "b"}},      // an empty line is an empty tip
      {"\r\n", {""}},
      {"", {}},
  };
  // Each case rewrites the same file and loads it into a new list. A final line end adds no empty
  // tip, while a lone CRLF gives one empty tip.
  std::string dir = test::MakeTempDir();
  for (const auto& c : cases) {
    std::string path = dir + "/" + kTipsFileName;
    ASSERT_TRUE(WriteFileAtomic(path, c.file));
    TipList list;
    EXPECT_TRUE(list.LoadTips(path));
    EXPECT_EQ(list.tips(), c.tips) << c.file;
  }
}

TEST(TipsTest, DrawsEveryTipAndOnlyTipsThatExist) {
  // Seed 7 gives a fixed sequence. 200 draws over three tips must reach each one and nothing else.
  SequenceRandom seq(7);
  SetRandom(&seq);
  std::string path = test::MakeTempDir() + "/" + kTipsFileName;
  ASSERT_TRUE(WriteFileAtomic(path, "a\r\nb\r\nc\r\n"));
  TipList list;
  ASSERT_TRUE(list.LoadTips(path));
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    list.ShowRandomTip();
    ASSERT_NE(list.CurrentTip(), nullptr);
    seen.insert(*list.CurrentTip());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));

  ASSERT_TRUE(WriteFileAtomic(path, "only"));
  TipList one;
  ASSERT_TRUE(one.LoadTips(path));
  one.ShowRandomTip();
  EXPECT_EQ(*one.CurrentTip(), "only");
  SetRandom(nullptr);
}

TEST(TipsTest, MissingFileIsNoTipsAndAnEmptyFileIsNoTipToShow) {
  std::string dir = test::MakeTempDir();
  TipList list;
  // An empty path, a missing file and a folder all fail to load and leave no current tip.
  EXPECT_FALSE(list.LoadTips(""));
  EXPECT_FALSE(list.LoadTips(dir + "/" + kTipsFileName));
  EXPECT_FALSE(list.LoadTips(dir));  // a folder is no file
  list.ShowRandomTip();
  EXPECT_EQ(list.CurrentTip(), nullptr);
  // The folder is put into the text as given, trailing slash included.
  EXPECT_EQ(TipsNotFoundText("/opt/help/"), "That the /opt/help/Kesrow.tips file was not found?");

  ASSERT_TRUE(WriteFileAtomic(dir + "/" + kTipsFileName, ""));
  TipList empty;
  // An empty file loads but holds no tip, so CurrentTip stays null.
  EXPECT_TRUE(empty.LoadTips(dir + "/" + kTipsFileName));
  EXPECT_EQ(empty.CurrentTip(), nullptr);
}

}  // namespace
}  // namespace kesrow
