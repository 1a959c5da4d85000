/*
 * These tests check how the main window's settings and a stored window place are read back and
 * written. A value that is not a usable number or a known state is left unapplied. Quitting while
 * maximised keeps the last normal size. A place reads differently under the Decimal and CLibrary
 * number readings. Each test starts from a fresh settings key created in SetUp and writes the
 * settings it needs before calling the reader or writer.
 */
#include "accessories/window_geometry.h"

#include <gtest/gtest.h>

#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

class WindowGeometryTest : public ::testing::Test {
 protected:
  test::FreshFolders folders_;
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
  }
  test::FakePrompter prompter_;
};

// An empty PosH yields no height, WND 2 reads as Maximised, and LVS "True" reads as sorted.
TEST_F(WindowGeometryTest, OnlyStoredNumbersAreApplied) {
  WriteSetting("PosH", "");
  WriteSetting("PosW", "8100");
  WriteSetting("WND", "2");
  WriteSetting("LVSK", "3");
  WriteSetting("LVSO", "1");
  WriteSetting("LVS", "True");
  MainWindowStored s = ReadMainWindowStored();
  EXPECT_FALSE(s.height);
  EXPECT_EQ(s.width, 8100);
  EXPECT_EQ(s.state, WindowState::Maximised);
  EXPECT_EQ(s.sortKey, 3);
  EXPECT_EQ(s.sortOrder, 1);
  EXPECT_EQ(s.sorted, true);

  // "wide" is not a number and WND 5 names no state, so neither is applied. The sorted field must
  // not test true either.
  WriteSetting("PosW", "wide");
  WriteSetting("WND", "5");
  WriteSetting("LVS", "False");
  s = ReadMainWindowStored();
  EXPECT_FALSE(s.width || s.state || s.sorted);
  // A setting that was never written gives no value, not 0.
  EXPECT_FALSE(StoredTwips("Missing"));
}

TEST_F(WindowGeometryTest, QuitWhileMaximisedKeepsTheNormalSize) {
  WriteSetting("PosW", "7965");
  WriteSetting("PosH", "7455");
  MainWindowGeometry g;
  // While maximised, the window's width and height are the maximised size, not the normal size.
  g.left = 0, g.top = 0, g.width = 28800, g.height = 16000;
  g.state = WindowState::Maximised;
  g.barWidth = 28420;
  g.sortKey = 3, g.sortOrder = 1, g.sorted = true;
  StoreMainWindowGeometry(g);
  // PosW and PosH keep the earlier normal size. The maximised width goes to Ex instead.
  EXPECT_EQ(ReadSetting("PosW"), "7965");
  EXPECT_EQ(ReadSetting("PosH"), "7455");
  EXPECT_EQ(ReadSetting("Ex"), "28800");
  EXPECT_EQ(ReadSetting("WND"), "2");
  EXPECT_EQ(ReadSetting("Bar"), "28420");
  EXPECT_EQ(ReadSetting("LVSK"), "3");
  EXPECT_EQ(ReadSetting("LVSO"), "1");
  EXPECT_EQ(ReadSetting("LVS"), "True");

  // Once the window is back to normal, its own size is stored, WND becomes 0, and LVS becomes
  // False.
  g.state = WindowState::Normal, g.width = 7470, g.height = 7000, g.sorted = false;
  StoreMainWindowGeometry(g);
  EXPECT_EQ(ReadSetting("PosW"), "7470");
  EXPECT_EQ(ReadSetting("PosH"), "7000");
  EXPECT_EQ(ReadSetting("WND"), "0");
  EXPECT_EQ(ReadSetting("LVS"), "False");
}

TEST_F(WindowGeometryTest, StoredPlaceByEachWindowsReading) {
  WriteSetting("DPosL", "100.6");
  WriteSetting("DPosT", " 450 ");
  WriteSetting("DPosH", "0");
  WriteSetting("DPosW", "7000");
  // The Decimal reading accepts "100.6" and rounds it, and it accepts " 450 " with its spaces.
  StoredPlace decimal = ReadStoredPlace("DPos", true, NumberReading::Decimal);
  EXPECT_EQ(decimal.left, 101);  // rounded to a whole twip
  EXPECT_EQ(decimal.top, 450);
  EXPECT_FALSE(decimal.height);  // no size of 0
  EXPECT_EQ(decimal.width, 7000);
  StoredPlace cLibrary = ReadStoredPlace("DPos", true, NumberReading::CLibrary);
  // CLibrary rejects "100.6", yet it still takes " 450 ".
  EXPECT_FALSE(cLibrary.left);  // whole numbers only
  EXPECT_EQ(cLibrary.top, 450);
  EXPECT_FALSE(cLibrary.height);
  EXPECT_EQ(cLibrary.width, 7000);
  // Passing false reads only the place. The stored size is ignored even where a valid value such
  // as the width of 7000 exists.
  StoredPlace placeOnly = ReadStoredPlace("DPos", false, NumberReading::CLibrary);
  EXPECT_FALSE(placeOnly.width);
}

}  // namespace
}  // namespace kesrow
