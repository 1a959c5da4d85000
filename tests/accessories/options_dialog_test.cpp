// The options dialog's logic: the option string both ways, what a load shows, and the orders
// in which Apply and OK write, stop and leave what came before.
#include "accessories/options_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/app_error.h"
#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

TEST(OptionStringTest, StoredTextToBoxesAndBack) {
  struct Case { const char* stored; const char* saved; };
  for (Case c : std::vector<Case>{{"1000001011", "1000001011"},
                                  {"00111", "0011100000"},  // shorter: the rest unchecked
                                  {"False", "0000000000"},
                                  {"", "0000000000"},
                                  {"1x0", "1000000000"},  // no digit: not set
                                  {"111111111111", "1111111111"},
                                  {"2090000000", "1010000000"}}) {
    EXPECT_EQ(AssembleOptions(OptionsFromText(c.stored)), c.saved) << c.stored;
  }
}

TEST(OptionStringTest, SplashSliderAndItsLabel) {
  struct Case { const char* stored; std::optional<int> seconds; };
  for (Case c : std::vector<Case>{{"8000", 8},
                                  {"1000", 1},
                                  {"2500", 2},    // halves go to the even second
                                  {"3500", 4},
                                  {"30500", 30},
                                  {"30501", std::nullopt},  // more than 30 s: slider stays
                                  {"499", std::nullopt},
                                  {"-4000", std::nullopt},
                                  {"soon", std::nullopt}}) {
    EXPECT_EQ(SplashSecondsFromText(c.stored), c.seconds) << c.stored;
  }
  EXPECT_EQ(SplashDurationText(1), "Duration of 1 second");
  EXPECT_EQ(SplashDurationText(8), "Duration of 8 seconds");
}

// Records what Apply and OK do besides the settings; `failAt` makes that call fail.
struct RecordingEffects final : OptionsEffects {
  std::vector<std::string> calls;
  std::string failAt;
  void Note(const std::string& call) {
    calls.push_back(call);
    if (call.rfind(failAt, 0) == 0 && !failAt.empty()) throw AppError(481, "Invalid picture");
  }
  void LoadBackgroundPicture(const std::string& path) override { Note("picture " + path); }
  void SetPasswordMask(const std::string& mask) override { Note("mask " + mask); }
  void ShowBackgroundPicture(bool shown) override { Note(shown ? "shown" : "hidden"); }
  void FontChange(const std::string& name, const std::string& size) override {
    Note("font " + name + " " + size);
  }
};

class OptionsDialogTest : public ::testing::Test {
 protected:
  test::FreshFolders folders_;
  test::FakePrompter prompter_;
  void SetUp() override { ASSERT_TRUE(test::CreateSettingsKey()); }

  static OptionsEntered Entered() {
    OptionsEntered e;
    e.bgi = "/pics/bg.png";
    e.fontName = "Arial";
    e.passwordChar = "#";
    e.fontSize = "9";
    e.smtp = "smtp.example.test:2525";
    e.email = "me@example.test";
    e.maxSize = "50000";
    e.name = "Me";
    e.foreColor = 255;
    e.backColor = 0;
    e.boxes = OptionsFromText("1000011011");
    e.splashChecked = true;
    e.splashSeconds = 8;
    e.tips = false;
    e.selectedFont = "Arial";
    return e;
  }
};

TEST_F(OptionsDialogTest, LoadShowsStoredValuesAndKeepsDesignForMissingOnes) {
  WriteSetting("smtp", "mail.example.test");
  WriteSetting("Opt", "00111");
  WriteSetting("FontColor", "red");  // no colour: the preview keeps its own
  WriteSetting("BackColor", "65280");
  WriteSetting("Splash", "0");
  OptionsShown s = ReadOptionsShown();
  EXPECT_EQ(s.smtp, "mail.example.test");
  EXPECT_FALSE(s.email);
  EXPECT_FALSE(s.bgi);
  EXPECT_EQ(AssembleOptions(s.boxes), "0011100000");
  EXPECT_FALSE(s.foreColor);
  EXPECT_EQ(s.backColor, 65280u);
  EXPECT_EQ(s.splashChecked, false);
  EXPECT_EQ(s.name, "");  // a missing Name shows nothing, not "False"
  EXPECT_TRUE(s.tips);    // a missing ShowTips leaves tips on

  WriteSetting("Splash", "2500");
  WriteSetting("ShowTips", "0");
  s = ReadOptionsShown();
  EXPECT_EQ(s.splashChecked, true);
  EXPECT_EQ(s.splashSeconds, 2);
  EXPECT_FALSE(s.tips);
  DeleteSetting("Splash");
  s = ReadOptionsShown();
  EXPECT_FALSE(s.splashChecked);  // missing: the box stays as designed (checked, 3 s)
  EXPECT_FALSE(s.splashSeconds);
}

TEST_F(OptionsDialogTest, ApplyWritesEverythingAndStyles) {
  RecordingEffects fx;
  ASSERT_TRUE(ApplyOptions(Entered(), fx));
  EXPECT_EQ(fx.calls, (std::vector<std::string>{"picture /pics/bg.png", "mask #", "font Arial 9",
                                                "hidden"}));
  EXPECT_EQ(ReadSetting("Opt"), "1000011011");
  EXPECT_EQ(ReadSetting("Splash"), "8000");
  EXPECT_EQ(ReadSetting("ShowTips"), "0");
  EXPECT_EQ(ReadSetting("FontColor"), "255");
  EXPECT_EQ(ReadSetting("BackColor"), "0");
  EXPECT_EQ(ReadSetting("Name"), "Me");
  EXPECT_EQ(ReadSetting("smtp"), "smtp.example.test:2525");
}

TEST_F(OptionsDialogTest, OkWritesTheSameWithoutFontChange) {
  RecordingEffects fx;
  OptionsEntered e = Entered();
  e.passwordChar = "";  // an emptied mask box changes neither PMask nor the mask
  e.bgi = "";           // an emptied picture box clears the picture
  e.splashChecked = false;
  WriteSetting("PMask", "*");
  ASSERT_TRUE(SaveOptionsForOk(e, fx));
  EXPECT_EQ(fx.calls, (std::vector<std::string>{"picture ", "hidden"}));
  EXPECT_EQ(ReadSetting("PMask"), "*");
  EXPECT_EQ(ReadSetting("BGI"), "");
  EXPECT_EQ(ReadSetting("Splash"), "0");
  EXPECT_EQ(ReadSetting("Name"), "Me");
}

TEST_F(OptionsDialogTest, AFailingStepIsLoggedAndEndsTheCommand) {
  // Apply: FontChange fails after Opt, MaxSize and email; Splash and Name are not written.
  RecordingEffects fx;
  fx.failAt = "font";
  EXPECT_FALSE(ApplyOptions(Entered(), fx));
  EXPECT_EQ(ReadSetting("email"), "me@example.test");
  EXPECT_EQ(ReadSetting("Splash"), "False");
  EXPECT_EQ(ReadSetting("Name"), "False");

  // OK: a picture that cannot be loaded stops it right after BGI.
  RecordingEffects ok;
  ok.failAt = "picture";
  OptionsEntered e = Entered();
  e.fontName = "Courier";
  EXPECT_FALSE(SaveOptionsForOk(e, ok));
  EXPECT_EQ(ReadSetting("BGI"), "/pics/bg.png");
  EXPECT_EQ(ReadSetting("FontName"), "Arial");  // from the Apply above, not rewritten
}

}  // namespace
}  // namespace kesrow
