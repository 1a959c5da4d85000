#include "accessories/sticky_note.h"

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

TEST(StickyFileTest, SplitsAtTheFirstMarkerAndDropsOneRecordEnd) {
  struct Case {
    std::string bytes;
    std::optional<StickyFile> want;
  };
  const Case cases[] = {
      {"Shopping\x05" "milk\r\neggs\r\n", StickyFile{"Shopping", "milk\r\neggs"}},
      {"\x05" "untitled\r\n", StickyFile{"", "untitled"}},
      {"T\x05" "a\x05" "b\r\n", StickyFile{"T", "a\x05" "b"}},  // the body keeps its own Chr(5)
      {"T\x05" "line\r\n\r\n", StickyFile{"T", "line\r\n"}},  // exactly one record end
      {"T\x05" "no end", StickyFile{"T", "no end"}},
      {"T\x05" "edited by hand\n", StickyFile{"T", "edited by hand"}},
      {"T\x05" "", StickyFile{"T", ""}},
      {"", std::nullopt},
      {"just some text\r\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseStickyFile(c.bytes), c.want) << c.bytes;
}

TEST(StickyFileTest, SaveOpenSaveGivesTheSameBytes) {
  for (const std::string body : {"", "one line", "a\r\nb", "ends in a break\r\n", "x\x05" "y",
                                 "\r\n\r\n"}) {
    std::string first = FormatStickyFile("Title", body);
    std::optional<StickyFile> back = ParseStickyFile(first);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->body, body);
    EXPECT_EQ(FormatStickyFile(back->title, back->body), first);
  }
  // A Chr(5) in the title would move the split: it is saved as a blank.
  EXPECT_EQ(FormatStickyFile("a\x05" "b", "c"), "a b\x05" "c\r\n");
  EXPECT_EQ(ParseStickyFile(FormatStickyFile("a\x05" "b", "c"))->title, "a b");
}

class StickyCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test::CreateSettingsKey()); }
  test::FreshFolders folders;
  test::FakePrompter prompter;
  std::string dir = test::MakeTempDir("notes");
};

TEST_F(StickyCommandsTest, SaveAsksWithTheStickyDialogAndWritesOneRecord) {
  const std::string path = dir + "/n.stk";
  prompter.fileAnswers.push_back(path);
  EXPECT_TRUE(AskAndSaveSticky("Call", "Bob\r\nat 5"));
  ASSERT_EQ(prompter.fileRequests.size(), 1u);
  const FileDialogRequest& r = prompter.fileRequests[0];
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.title, "Save Sticky As");
  EXPECT_EQ(r.filter, "Sticky Files (*.stk)|*.stk|All Files (*.*)|*.*");
  EXPECT_EQ(r.filterIndex, 1);
  EXPECT_TRUE(r.confirmOverwrite);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "Call\x05" "Bob\r\nat 5\r\n");
  EXPECT_TRUE(prompter.MsgBoxTexts().empty());

  // Cancelled: nothing is written, also after the earlier save.
  EXPECT_FALSE(AskAndSaveSticky("Other", "text"));
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "Call\x05" "Bob\r\nat 5\r\n");
}

TEST_F(StickyCommandsTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
  const std::string path = dir + "/kept.stk";
  ASSERT_TRUE(WriteFileAtomic(path, "Old\x05" "old body\r\n"));
  SetWriteFaultAfter(4);  // the disk fills inside the new record
  prompter.fileAnswers.push_back(path);
  EXPECT_FALSE(AskAndSaveSticky("New", "a much longer new body"));
  SetWriteFaultAfter(-1);
  EXPECT_EQ(prompter.MsgBoxTexts(),
            std::vector<std::string>{"Could not save the sticky note: " + path + ": Disk full"});
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "Old\x05" "old body\r\n");

  // A folder that does not exist: the reason is the system's.
  EXPECT_EQ(WriteStickyFile(dir + "/none/x.stk", "t", "b"),
            "Could not save the sticky note: " + dir + "/none/x.stk: File not found");
}

TEST_F(StickyCommandsTest, OpenReadsARecordAndRefusesAnythingElse) {
  ASSERT_TRUE(WriteFileAtomic(dir + "/good.stk", "Plan\x05" "step 1\r\n"));
  ASSERT_TRUE(WriteFileAtomic(dir + "/plain.txt", "no marker here\r\n"));
  ASSERT_TRUE(WriteFileAtomic(dir + "/empty.stk", ""));

  prompter.fileAnswers.push_back(dir + "/good.stk");
  EXPECT_EQ(AskAndOpenSticky(), (StickyFile{"Plan", "step 1"}));
  EXPECT_EQ(prompter.fileRequests.back().title, "Select Sticky File");
  EXPECT_FALSE(prompter.fileRequests.back().save);
  EXPECT_TRUE(prompter.MsgBoxTexts().empty());

  for (const char* bad : {"/plain.txt", "/empty.stk", "/missing.stk"}) {
    prompter.shown.clear();
    prompter.fileAnswers.push_back(dir + bad);
    EXPECT_EQ(AskAndOpenSticky(), std::nullopt) << bad;
    EXPECT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{"Invalid sticky file"}) << bad;
  }

  prompter.shown.clear();
  EXPECT_EQ(AskAndOpenSticky(), std::nullopt);  // cancelled
  EXPECT_TRUE(prompter.MsgBoxTexts().empty());
}

TEST_F(StickyCommandsTest, TheNoteClosedLastPlacesTheNextOne) {
  const TwipsRect screen{0, 0, 19200, 14400};
  const TwipsRect fresh{300, 300, kStickyDesignWidth, kStickyDesignHeight};
  struct Case {
    const char* saot;
    const char *left, *top, *height, *width;
    StickyPlacement want;
  };
  using O = std::optional<int64_t>;
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, {true, O(), O(), O(), O()}},
      {"True", "1200", "900", "2000", "3000", {false, 1200, 900, 2000, 3000}},
      {"False", "1200", "900", "2000", "3000", {true, 1200, 900, 2000, 3000}},
      {"true", nullptr, nullptr, nullptr, nullptr, {false, O(), O(), O(), O()}},
      {"Yes", nullptr, nullptr, nullptr, nullptr, {true, O(), O(), O(), O()}},
      {"", "", "wide", "2000.4", "1600", {true, O(), O(), 2000, 1600}},
      // Wholly off the screen: the place is not applied, the size is.
      {"True", "40000", "900", "2000", "3000", {false, O(), O(), 2000, 3000}},
      {nullptr, "-3000", "-2955", nullptr, nullptr, {true, O(), O(), O(), O()}},
      // A corner still on the screen is enough.
      {nullptr, "-3000", "-2900", nullptr, nullptr, {true, -3000, -2900, O(), O()}},
      {nullptr, "18000", "100", "2000", "5000", {true, 18000, 100, 2000, 5000}},
  };
  for (const Case& c : cases) {
    const std::pair<const char*, const char*> values[] = {
        {"SAOT", c.saot}, {"SLeft", c.left}, {"STop", c.top}, {"SHeight", c.height},
        {"SWidth", c.width}};
    for (auto [name, value] : values) {
      if (value)
        WriteSetting(name, value);
      else
        DeleteSetting(name);
    }
    StickyPlacement p = ReadStickyPlacement(fresh, {screen});
    SCOPED_TRACE(std::string(c.saot ? c.saot : "-") + " " + (c.left ? c.left : "-"));
    EXPECT_EQ(p.onTop, c.want.onTop);
    EXPECT_EQ(p.left, c.want.left);
    EXPECT_EQ(p.top, c.want.top);
    EXPECT_EQ(p.height, c.want.height);
    EXPECT_EQ(p.width, c.want.width);
  }

  // What a closing note stores is what the next one takes.
  StoreStickyPlacement({600, 450, 5000, 1800}, false);
  EXPECT_EQ(ReadSetting("SAOT"), "True");
  StickyPlacement p = ReadStickyPlacement(fresh, {screen});
  EXPECT_FALSE(p.onTop);
  EXPECT_EQ(p.left, 600);
  EXPECT_EQ(p.top, 450);
  EXPECT_EQ(p.width, 5000);
  EXPECT_EQ(p.height, 1800);
  StoreStickyPlacement({600, 450, 5000, 1800}, true);
  EXPECT_EQ(ReadSetting("SAOT"), "False");
}

// A note sized 0, negative or past every screen could not be seen or reached.
TEST_F(StickyCommandsTest, ASizeNoScreenCanShowGivesTheDesignSize) {
  const TwipsRect fresh{300, 300, kStickyDesignWidth, kStickyDesignHeight};
  const std::vector<TwipsRect> one{{0, 0, 19200, 14400}};
  // A second screen, wider and taller, to the right of the first.
  const std::vector<TwipsRect> two{{0, 0, 19200, 14400}, {19200, 0, 28800, 21600}};
  const std::vector<TwipsRect> none;
  using O = std::optional<int64_t>;
  struct Case {
    const char *height, *width;
    const std::vector<TwipsRect>* screens;
    O wantHeight, wantWidth;
  };
  const Case cases[] = {
      {"0", "0", &one, O(), O()},
      {"-2955", "-4215", &one, O(), O()},
      {"1499", "1500", &one, O(), 1500},  // the grip's least size is the least taken
      {"14400", "19200", &one, 14400, 19200},  // a whole screen still fits
      {"14401", "19201", &one, O(), O()},
      {"3000", "99999999", &one, 3000, O()},  // each side on its own
      {"20000", "25000", &two, 20000, 25000},  // the larger screen holds it
      {"21601", "28801", &two, O(), O()},
      {"3000", "25000", nullptr, 3000, 25000},  // no screen known: only the least size
      {"3000", "0", nullptr, 3000, O()},
  };
  for (const Case& c : cases) {
    WriteSetting("SHeight", c.height);
    WriteSetting("SWidth", c.width);
    WriteSetting("SLeft", "600");
    WriteSetting("STop", "450");
    StickyPlacement p = ReadStickyPlacement(fresh, c.screens ? *c.screens : none);
    SCOPED_TRACE(std::string(c.height) + " x " + c.width);
    EXPECT_EQ(p.height, c.wantHeight);
    EXPECT_EQ(p.width, c.wantWidth);
    EXPECT_EQ(p.left, 600);  // the place is judged with the size that applies
    EXPECT_EQ(p.top, 450);
  }
  // A width that reached the screen from far off no longer keeps the place on it.
  WriteSetting("SLeft", "-50000");
  WriteSetting("SWidth", "99999999");
  StickyPlacement p = ReadStickyPlacement(fresh, one);
  EXPECT_EQ(p.width, O());
  EXPECT_EQ(p.left, O());
  EXPECT_EQ(p.top, O());
}

TEST(StickyResizeTest, NeitherSideGoesBelow1500) {
  using Size = std::optional<std::pair<int64_t, int64_t>>;
  struct Case {
    double dx, dy;
    Size want;
  };
  const Case cases[] = {
      {-100, -100, Size({1500, 1500})},  // exactly 1500 is allowed
      {-101, 0, Size()},                 // 1499 wide: neither changes
      {0, -100.5, Size()},
      {-101, 400, Size()},
      {250.4, 30, Size({1850, 1630})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResizedNote(1600, 1600, c.dx, c.dy), c.want) << c.dx << " " << c.dy;
}

}  // namespace
}  // namespace kesrow
