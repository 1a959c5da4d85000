#include "platform/core/clock.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

TEST(ClockPanelTest, TwelveHourClockAsTheStatusBarShowsIt) {
  struct Case {
    int h, m, s;
    const char* text;
  } cases[] = {{13, 5, 9, "1:05:09 PM"}, {12, 5, 0, "12:05:00 PM"}, {12, 30, 0, "12:30:00 PM"},
               {0, 5, 0, "00:05:00 AM"}, {9, 5, 9, "09:05:09 AM"}, {23, 59, 59, "11:59:59 PM"}};
  for (const auto& c : cases) {
    LocalTime t;
    t.hour = c.h, t.minute = c.m, t.second = c.s;
    EXPECT_EQ(ClockPanelText(t), c.text);
  }
}

}  // namespace
}  // namespace kesrow
