// Wall clock and monotonic time behind an interface, so tests run on a fixed clock.
#pragma once

#include <cstdint>
#include <string>

namespace kesrow {

struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int weekday = 4;                      // 0 = Sunday
  int utcOffsetMinutes = 0;             // local zone east of UTC
  int64_t epochSeconds = 0;             // the same instant as seconds since 1970 UTC
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  virtual int64_t MonotonicMs() = 0;
};

Clock& clock();
void SetClock(Clock* c);  // nullptr restores the system clock

// A clock that stands still until moved; for tests and benchmarks.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalTime t) : now_(t) {}
  LocalTime Now() override { return now_; }
  int64_t MonotonicMs() override { return mono_; }
  void Set(LocalTime t) { now_ = t; }
  void AdvanceMs(int64_t ms) { mono_ += ms; }
 private:
  LocalTime now_;
  int64_t mono_ = 0;
};

LocalTime LocalTimeFromEpoch(int64_t epochSeconds);  // in the process's time zone
std::string TimeText(const LocalTime& t);            // "hh:mm:ss", 24-hour
std::string DateText(const LocalTime& t);            // "mm-dd-yyyy"
// The status-bar clock: 13:05:09 gives "1:05:09 PM", 12:30:00 "12:30:00 PM", 09:05:09
// "09:05:09 AM", 00:15:00 "12:15:00 AM".
std::string ClockPanelText(const LocalTime& t);
// The clock panel as the running program keeps it: the language marker "[ic]" (the string
// table's) keeps the 24-hour clock, every other the 12-hour one.
std::string ClockText(const LocalTime& t, const std::string& marker);
// A mail date: "07 Mar 2001 16:05:09 +0100", with the time's own zone offset.
std::string MailDateText(const LocalTime& t);
// Seconds since local midnight with the fraction, as a timer value.
double SecondsSinceMidnight(const LocalTime& t);
// The date and time in the locale's own short forms (LC_TIME's "%x %X"), as a banner on a
// saved or printed message shows it: "12/16/26 05:58:02" in the C locale.
std::string LocaleDateTimeText(const LocalTime& t);

}  // namespace kesrow

namespace kesrow {

// Setting the system's wall clock. Only the program's start installs the real setter: the
// default one refuses, so tests and tools never move the clock by accident.
class ClockSetter {
 public:
  virtual ~ClockSetter() = default;
  // Sets the wall clock to `epochMs` milliseconds since 1970 UTC; "" when it was set, else
  // the reason it was not.
  virtual std::string SetWallClock(int64_t epochMs) = 0;
};

ClockSetter& clockSetter();
void SetClockSetter(ClockSetter* s);  // nullptr restores the refusing default
// clock_settime(CLOCK_REALTIME), which needs the CAP_SYS_TIME capability.
ClockSetter& SystemClockSetter();

}  // namespace kesrow
