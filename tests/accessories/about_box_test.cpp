// The about box's logic: the credits picture's bounce, the keys that open the credits, and
// System Info's look-up of the tool in the hive.
#include "accessories/about_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/core/file_io.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/temp_hive.h"

namespace kesrow {
namespace {

TEST(AboutBoxTest, Texts) {
  EXPECT_EQ(AboutTitleText(), "Kesrow Mail v0.80");
  EXPECT_EQ(AboutBuildText(), "Build 23");
  EXPECT_EQ(AboutWebsiteText(), "Kesrow Website: https://kesrow.example/");
}

TEST(AboutBoxTest, ShiftCtrlOrAltOpensTheCredits) {
  struct Case { int shift; bool opens; };
  for (Case c : std::vector<Case>{{0, false}, {1, true}, {2, true}, {4, true}, {3, true},
                                  {7, true}, {8, false}, {9, true}}) {
    EXPECT_EQ(OpensCredits(c.shift), c.opens) << c.shift;
  }
}

TEST(AboutBoxTest, BounceTable) {
  // Picture 490 wide in a window 4680 wide: it turns where its right side comes within 130
  // twips of the right edge, and where its left side is at 10 or less.
  struct Case {
    int64_t left, width, formWidth;
    bool movingLeft;
    Bounce next;
  };
  const std::vector<Case> cases = {
      {0, 490, 4680, false, {30, false}},      // the start, at the left edge
      {10, 490, 4680, true, {40, false}},      // turns right at 10
      {11, 490, 4680, true, {-19, true}},      // still left of 10 only after this step
      {500, 490, 4680, false, {530, false}},   // keeps going right
      {500, 490, 4680, true, {470, true}},     // keeps going left
      {4059, 490, 4680, false, {4089, false}}, // 4059 + 30 + 490 + 100 = 4679: not yet
      {4060, 490, 4680, false, {4030, true}},  // = 4680: turns left
      {4060, 490, 6000, false, {4090, false}}, // a wider window moves the turn to the right
      {5000, 490, 4680, false, {4970, true}},  // a window made narrower: back inside
  };
  for (const Case& c : cases) {
    Bounce b = BounceStep(c.left, c.width, c.formWidth, c.movingLeft);
    EXPECT_EQ(b.left, c.next.left) << c.left << " in " << c.formWidth;
    EXPECT_EQ(b.movingLeft, c.next.movingLeft) << c.left << " in " << c.formWidth;
  }
}

TEST(AboutBoxTest, PictureStaysInSightInAWindowTooNarrowToTravel) {
  Bounce b{0, false};
  for (int i = 0; i < 1000; ++i) b = BounceStep(b.left, 490, 500, b.movingLeft);
  EXPECT_GE(b.left, -kBounceStep);
  // Widened again, it sets off to the right at once.
  b = BounceStep(b.left, 490, 4680, b.movingLeft);
  EXPECT_FALSE(b.movingLeft);
  EXPECT_GT(b.left, 0);
}

class SysInfoTest : public ::testing::Test {
 protected:
  void SetValue(const std::string& key, const std::string& name, const std::string& bytes,
                uint32_t type = REG_SZ) {
    RegHandle h = 0;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, key, &h), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(h, name, type, bytes.data(), static_cast<uint32_t>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
  std::string MakeFile(const std::string& leaf, unsigned mode) {
    std::string path = hive.dir() + "/" + leaf;
    EXPECT_TRUE(WriteFileAtomic(path, "#!/bin/sh\n"));
    ::chmod(path.c_str(), mode);
    return path;
  }
  // Runs System Info with a runner that records and answers `starts`; what it was asked to
  // start, and whether the unavailable box showed.
  std::pair<std::vector<std::string>, bool> Run(bool starts = true) {
    std::vector<std::string> ran;
    StartSysInfo([&](const std::string& p) {
      ran.push_back(p);
      return starts;
    });
    bool box = prompter.MsgBoxTexts() == std::vector<std::string>{kSysInfoUnavailable};
    EXPECT_TRUE(box || prompter.shown.empty());
    return {ran, box};
  }
  test::TempHive hive;
  test::FakePrompter prompter;
};

TEST_F(SysInfoTest, NeitherValueShowsTheUnavailableBox) {
  auto [ran, box] = Run();
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(box);
}

TEST_F(SysInfoTest, PathValueNamingAnExecutableStartsIt) {
  std::string tool = MakeFile("sysinfo", 0755);
  SetValue(kSysInfoKey, "PATH", tool + std::string(1, '\0'));
  auto [ran, box] = Run();
  EXPECT_EQ(ran, std::vector<std::string>{tool});
  EXPECT_FALSE(box);
}

TEST_F(SysInfoTest, LocationFolderHoldingTheToolStartsIt) {
  std::string tool = MakeFile(kSysInfoProgram, 0755);
  for (std::string folder : {hive.dir(), hive.dir() + "/", hive.dir() + "\\"}) {
    SetValue(kSysInfoLocationKey, "MSINFO", folder + std::string(1, '\0'));
    auto [ran, box] = Run();
    EXPECT_EQ(ran, std::vector<std::string>{tool}) << folder;
    EXPECT_FALSE(box);
  }
}

TEST_F(SysInfoTest, ValuesThatNameNoStartableToolShowTheBox) {
  std::string tool = MakeFile("sysinfo", 0755);
  std::string plain = MakeFile("notes", 0644);
  MakeFile(kSysInfoProgram, 0755);
  struct Case { std::string what, bytes; uint32_t type; };
  const std::vector<Case> cases = {
      {"missing file", hive.dir() + "/nothing", REG_SZ},
      {"not executable", plain, REG_SZ},
      {"a folder", hive.dir(), REG_SZ},
      {"empty", "", REG_SZ},
      {"NUL inside", tool + std::string(1, '\0') + "x", REG_SZ},
      {"longer than the buffer", tool + std::string(1100, '/'), REG_SZ},
      {"not a text value", tool, REG_BINARY},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(SetValue(kSysInfoKey, "PATH", c.bytes, c.type));
    prompter.shown.clear();
    auto [ran, box] = Run();
    // A binary PATH counts as missing, and the location (none here) is asked next.
    EXPECT_TRUE(ran.empty()) << c.what;
    EXPECT_TRUE(box) << c.what;
  }
}

TEST_F(SysInfoTest, AFoundPathThatFailsDoesNotFallBackToTheLocation) {
  MakeFile(kSysInfoProgram, 0755);
  SetValue(kSysInfoLocationKey, "MSINFO", hive.dir());
  SetValue(kSysInfoKey, "PATH", hive.dir() + "/nothing");
  auto [ran, box] = Run();
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(box);
}

TEST_F(SysInfoTest, LocationWithoutTheToolOrAFailingStartShowsTheBox) {
  SetValue(kSysInfoLocationKey, "MSINFO", hive.dir());
  EXPECT_TRUE(Run().second);  // no MSINFO32.EXE there

  std::string tool = MakeFile(kSysInfoProgram, 0755);
  prompter.shown.clear();
  auto [ran, box] = Run(false);
  EXPECT_EQ(ran, std::vector<std::string>{tool});
  EXPECT_TRUE(box);
}

TEST_F(SysInfoTest, TheDefaultRunnerStartsTheTool) {
  std::string mark = hive.dir() + "/started";
  std::string tool = hive.dir() + "/sysinfo";
  // The mark appears whole, so a read never sees it half written.
  ASSERT_TRUE(WriteFileAtomic(tool, "#!/bin/sh\necho run > '" + mark + ".part' && mv '" + mark +
                                        ".part' '" + mark + "'\n"));
  ::chmod(tool.c_str(), 0755);
  SetValue(kSysInfoKey, "PATH", tool);
  StartSysInfo();
  EXPECT_TRUE(prompter.shown.empty());
  std::string text;
  for (int i = 0; i < 3000 && !ReadWholeFile(mark, text); ++i) ::usleep(10'000);
  EXPECT_EQ(text, "run\n");
}

}  // namespace
}  // namespace kesrow
