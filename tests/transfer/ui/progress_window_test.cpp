/*
 * Follows the progress window through a transfer's feedback. A status creates it hidden, placed
 * from the PPosL and PPosT settings, and the first progress value shows it. Unloading writes its
 * current place back to those settings, and a second unload does nothing. With Opt changed, a
 * later progress value loads it again without showing it.
 */
#include "transfer/frmProgress.h"

#include <gtest/gtest.h>

#include "store/settings.h"
#include "tests/support/temp_hive.h"
#include "transfer/feedback.h"

namespace kesrow {
namespace {

TEST(ProgressWindowTest, LivesFromTheFirstFeedbackToTheEndOfATransfer) {
  test::TempHive hive;
  if (auto key = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*key);
  WriteSetting("Opt", "1000001001");
  WriteSetting("PPosL", "1500");
  WriteSetting("PPosT", "x");  // not a number: the design place
  ProgressWindowForm w;
  SetFeedbackTargets(nullptr, &w);
  SetStatus("Connecting to mail server...");
  frmProgress* f = forms::IfLoaded<frmProgress>();
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(f->Label1.Caption(), "Connecting to mail server...");
  EXPECT_EQ(f->Left(), 1500);
  // PPosT could not be read as a number, so Top keeps the design value 195 while Left takes the
  // stored 1500.
  EXPECT_EQ(f->Top(), 195);
  EXPECT_EQ(f->Width(), 4935);
  SetProgress(40);
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->Bar.Value(), 40);
  f->Move(300, 450);
  UnloadProgressWindow();
  EXPECT_FALSE(forms::IfLoaded<frmProgress>());
  EXPECT_EQ(ReadSetting("PPosL"), "300");
  EXPECT_EQ(ReadSetting("PPosT"), "450");
  UnloadProgressWindow();  // again: nothing
  WriteSetting("Opt", "1000001011");
  SetProgress(10);
  f = forms::IfLoaded<frmProgress>();
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(f->Left(), 300);
  UnloadProgressWindow();
  SetFeedbackTargets(nullptr, nullptr);
}

}  // namespace
}  // namespace kesrow
