/*
 * Checks the two clock texts. ClockPanelText gives the status bar's 12-hour time with AM or PM.
 * ClockText chooses its format from a language marker.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace kesrow {
namespace {

TEST(ClockPanelTest, TwelveHourClockAsTheStatusBarShowsIt) {
  // AM hours before ten are padded ("01", "09"), but PM hours are not ("1" for 13). Hours 0 and 12
  // both show as 12.
  struct Case {
    int h, m, s;
    const char* text;
  } cases[] = {{13, 5, 9, "1:05:09 PM"}, {12, 5, 0, "12:05:00 PM"}, {12, 30, 0, "12:30:00 PM"},
               {0, 5, 0, "12:05:00 AM"}, {0, 0, 0, "12:00:00 AM"}, {1, 0, 0, "01:00:00 AM"},
               {11, 59, 59, "11:59:59 AM"}, {9, 5, 9, "09:05:09 AM"}, {23, 59, 59, "11:59:59 PM"}};
  for (const auto& c : cases) {
    LocalTime t;
    t.hour = c.h, t.minute = c.m, t.second = c.s;
    EXPECT_EQ(ClockPanelText(t), c.text);
  }
}

TEST(ClockTextTest, LanguageMarkerChoosesTheClock) {
  const std::pair<int, const char*> times[] = {
      {0, "12:15:00 AM"}, {9, "09:05:09 AM"}, {12, "12:30:00 PM"}, {13, "1:05:09 PM"}, {23, "11:59:59 PM"}};
  // These arrays run in step with times, so entry i of each makes up one LocalTime.
  const int minutes[] = {15, 5, 30, 5, 59}, seconds[] = {0, 9, 0, 9, 59};
  for (size_t i = 0; i < std::size(times); ++i) {
    LocalTime t;
    t.hour = times[i].first;
    t.minute = minutes[i];
    t.second = seconds[i];
    EXPECT_EQ(ClockText(t, "[en]"), times[i].second);
  }
  LocalTime t;
  // Under "[ic]" the hour 13 stays 13, in 24-hour form. The minute and second are left unset and
  // come out as 00.
  t.hour = 13;
  EXPECT_EQ(ClockText(t, "[ic]"), "13:00:00");
}

}  // namespace
}  // namespace kesrow
