#include "transfer/frmProgress.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "store/settings.h"
#include "transfer/feedback.h"

namespace kesrow {
namespace {

TEST(ProgressWindowTest, LivesFromTheFirstFeedbackToTheEndOfATransfer) {
  WriteSetting("Opt", "1000001001");
  WriteSetting("PPosL", "1500");
  WriteSetting("PPosT", "x");  // not a number: the design place
  frmProgress w;
  SetFeedbackTargets(nullptr, &w);
  SetStatus("Connecting to mail server...");
  ASSERT_TRUE(w.Exists());
  EXPECT_FALSE(w.Window()->isVisible());
  EXPECT_EQ(w.Label1()->text().toStdString(), "Connecting to mail server...");
  EXPECT_EQ(w.Window()->pos(), QPoint(100, 13));
  EXPECT_EQ(w.Window()->size(), QSize(329, 41));
  SetProgress(40);
  EXPECT_TRUE(w.Window()->isVisible());
  EXPECT_EQ(w.Bar()->value(), 40);
  w.Window()->move(20, 30);
  UnloadProgressWindow();
  EXPECT_FALSE(w.Exists());
  EXPECT_EQ(ReadSetting("PPosL"), "300");
  EXPECT_EQ(ReadSetting("PPosT"), "450");
  w.Unload();  // again: nothing
  WriteSetting("Opt", "1000001011");
  SetProgress(10);
  EXPECT_FALSE(w.Window()->isVisible());
  EXPECT_EQ(w.Window()->pos(), QPoint(20, 30));
  SetFeedbackTargets(nullptr, nullptr);
}

}  // namespace
}  // namespace kesrow
