/*
 * Tests how stored settings become the mail window's look and the labels' look. Colour and size
 * texts become optional values, each setting is applied or skipped on its own, and invalid values
 * are reported once per run. The composer and the viewer each keep their own rule for reading a
 * size. Each test starts from fresh folders and a new settings key that SetUp fills with valid
 * values, so a test changes only the settings it exercises. The fake prompter records every
 * message box shown.
 */
#include "accessories/appearance.h"

#include <gtest/gtest.h>

#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

class AppearanceTest : public ::testing::Test {
 protected:
  test::FreshFolders folders_;
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    // Clears the once-per-run record so that a report made by an earlier test does not silence
    // this test's reports.
    ResetAppearanceReports();
    WriteSetting("FontColor", "16777215");
    WriteSetting("BackColor", "4227072");
    WriteSetting("Opt", "1000001011");
    WriteSetting("PMask", "*");
    WriteSetting("FontName", "Arial");
  }
  test::FakePrompter prompter_;
};

TEST_F(AppearanceTest, ColourAndSizeTexts) {
  EXPECT_EQ(ColorFromText("16777215"), 0xFFFFFFu);
  EXPECT_EQ(ColorFromText(" 0 "), 0u);
  // Only whole decimal numbers from 0 to 16777215 are colours; empty, named, negative,
  // out-of-range, fractional and hex texts are rejected.
  for (const char* bad : {"", "False", "red", "-1", "16777216", "1.5", "&H00FF&"})
    EXPECT_FALSE(ColorFromText(bad)) << bad;
  EXPECT_EQ(FontSizeFromText("8.25"), 8.25);
  // Empty, zero, negative, non-numeric and too-large sizes are rejected, while a fraction such as
  // 8.25 is kept.
  for (const char* bad : {"", "0", "-8", "big", "4000"}) EXPECT_FALSE(FontSizeFromText(bad)) << bad;
}

TEST_F(AppearanceTest, StoredValuesAndTheSizeArgument) {
  Appearance a = ReadAppearance("10");
  EXPECT_EQ(a.foreColor, 0xFFFFFFu);
  EXPECT_EQ(a.backColor, 4227072u);
  ASSERT_TRUE(a.styles);
  EXPECT_FALSE(a.styles->bold || a.styles->italic || a.styles->underline);
  EXPECT_EQ(a.passwordChar, "*");
  EXPECT_EQ(a.storedFontName, "Arial");  // also the name applied
  EXPECT_EQ(a.fontSize, 10.0);
  EXPECT_TRUE(prompter_.shown.empty());

  // The argument, not a stored setting, gives fontSize; an empty text or "False" gives none.
  EXPECT_FALSE(ReadAppearance("").fontSize);
  EXPECT_FALSE(ReadAppearance("False").fontSize);
}

TEST_F(AppearanceTest, EachSettingDecidesItsOwnStep) {
  WriteSetting("FontColor", "");
  WriteSetting("FontName", "");
  WriteSetting("Opt", "00111");
  WriteSetting("PMask", "#");
  Appearance a = ReadAppearance("8");
  EXPECT_FALSE(a.foreColor);
  EXPECT_EQ(a.backColor, 4227072u);
  EXPECT_EQ(a.storedFontName, "");  // no name applied
  EXPECT_EQ(a.fontSize, 8.0);
  ASSERT_TRUE(a.styles);
  EXPECT_TRUE(a.styles->bold && a.styles->italic && a.styles->underline);
  EXPECT_EQ(a.passwordChar, "#");

  WriteSetting("Opt", "001");  // bold only; shorter settings leave the later positions off
  a = ReadAppearance("8");
  EXPECT_TRUE(a.styles->bold);
  EXPECT_FALSE(a.styles->italic || a.styles->underline);
  // Two characters do not reach the bold position, so no styles are set at all.
  WriteSetting("Opt", "10");
  EXPECT_FALSE(ReadAppearance("8").styles);
  // Deleted settings leave those fields empty instead of falling back to design values.
  DeleteSetting("PMask");
  DeleteSetting("BackColor");
  a = ReadAppearance("8");
  EXPECT_FALSE(a.passwordChar);
  EXPECT_FALSE(a.backColor);
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(AppearanceTest, InvalidValuesAreSkippedAndReportedOncePerRun) {
  WriteSetting("FontColor", "white");
  WriteSetting("BackColor", "");
  Appearance a = ReadAppearance("huge");
  EXPECT_FALSE(a.foreColor);
  EXPECT_FALSE(a.backColor);
  EXPECT_FALSE(a.fontSize);
  EXPECT_EQ(a.storedFontName, "Arial");  // the remaining steps still run
  ASSERT_TRUE(a.styles);
  EXPECT_EQ(a.passwordChar, "*");
  // Three reports: the foreground colour, the background colour and the size argument. The
  // repeated call below adds none because each report is made once per run.
  ASSERT_EQ(prompter_.shown.size(), 3u);
  EXPECT_NE(prompter_.shown[0].text.find("In Module: Mail, In Subroutine: FontChange, #13"),
            std::string::npos);
  EXPECT_NE(prompter_.shown[0].text.find("FontColor"), std::string::npos);

  ReadAppearance("huge");
  EXPECT_EQ(prompter_.shown.size(), 3u);
}

// The composer and the viewer read colours alike and keep their own rule for the size.
TEST_F(AppearanceTest, LabelLookOfTheComposerAndTheViewer) {
  struct Case {
    const char* fontColor;
    const char* fontSize;
    std::optional<uint32_t> color;
    // Each size field holds what that NumberReading accepts. Only the C-library reading takes
    // exponent form, so "1e1" gives 10 there and nothing under Decimal.
    std::optional<double> decimalSize, cLibrarySize;
  } cases[] = {
      {"255.0", "12", 255u, 12.0, 12.0},
      {"255", "1e1", 255u, std::nullopt, 10.0},
      {"white", "0", std::nullopt, std::nullopt, std::nullopt},
      {"16777216", "2049", std::nullopt, std::nullopt, std::nullopt},
      {"False", "", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    WriteSetting("FontColor", c.fontColor);
    WriteSetting("BackColor", c.fontColor);
    WriteSetting("FontSize", c.fontSize);
    LabelLook decimal = ReadLabelLook(NumberReading::Decimal);
    LabelLook cLibrary = ReadLabelLook(NumberReading::CLibrary);
    EXPECT_EQ(decimal.foreColor, c.color) << c.fontColor;
    EXPECT_EQ(cLibrary.foreColor, c.color) << c.fontColor;
    EXPECT_EQ(cLibrary.backColor, c.color) << c.fontColor;
    EXPECT_EQ(decimal.fontSize, c.decimalSize) << c.fontSize;
    EXPECT_EQ(cLibrary.fontSize, c.cLibrarySize) << c.fontSize;
    EXPECT_EQ(decimal.fontName, "Arial");
  }
  EXPECT_TRUE(prompter_.shown.empty());  // the windows skip a bad value without a word
}

}  // namespace
}  // namespace kesrow
