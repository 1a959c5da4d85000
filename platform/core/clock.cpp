/*
 * Supplies the program-wide clock and clock setter through swappable pointers that default to the
 * system clock and to a setter that refuses, and formats LocalTime values as the texts the program
 * shows. LocalTimeFromEpoch converts through the C library's local time, and each formatter reads
 * only the LocalTime it is given.
 */
#include "platform/core/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kesrow {
namespace {

class SystemClock final : public Clock {
 public:
  LocalTime Now() override {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    LocalTime t = LocalTimeFromEpoch(ms / 1000);
    // The milliseconds are added apart because LocalTimeFromEpoch works in whole seconds.
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
  }
  // Steady time does not jump when the wall clock is set, so intervals measured with it stay
  // correct.
  int64_t MonotonicMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

SystemClock systemClock;
Clock* current = &systemClock;

}  // namespace

Clock& clock() { return *current; }
void SetClock(Clock* c) { current = c ? c : &systemClock; }

LocalTime LocalTimeFromEpoch(int64_t epochSeconds) {
  std::time_t tt = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
  localtime_r(&tt, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.weekday = tm.tm_wday;
  // tm_gmtoff counts seconds east of UTC; 3600 gives 60.
  t.utcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
  t.epochSeconds = epochSeconds;
  return t;
}

std::string TimeText(const LocalTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

std::string DateText(const LocalTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string ClockPanelText(const LocalTime& t) {
  std::string time = TimeText(t);
  int h = t.hour;
  // substr(2) drops the two hour digits: 13:05:09 keeps ":05:09" after "1".
  if (h > 12) return std::to_string(h - 12) + time.substr(2) + " PM";
  if (h == 12) return time + " PM";
  // The hour after midnight is 12 on a 12-hour clock, never 00.
  if (h == 0) return "12" + time.substr(2) + " AM";
  return time + " AM";
}

std::string ClockText(const LocalTime& t, const std::string& marker) {
  return marker == "[ic]" ? TimeText(t) : ClockPanelText(t);
}

std::string MailDateText(const LocalTime& t) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1-12 falls back to "Jan" instead of indexing outside the table.
  int m = t.month >= 1 && t.month <= 12 ? t.month - 1 : 0;
  // Sign and magnitude are printed apart: an offset of -90 minutes gives "-0130".
  int off = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%02d %s %d %02d:%02d:%02d %c%02d%02d", t.day, kMonths[m], t.year,
                t.hour, t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
  return buf;
}

double SecondsSinceMidnight(const LocalTime& t) {
  // Example: 01:00:00 and 500 ms give 3600.5.
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
}

std::string LocaleDateTimeText(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_wday = t.weekday;
  // -1 lets the library work out whether daylight saving applies.
  tm.tm_isdst = -1;
  char buf[128];
  size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
  // strftime returns 0 when the text does not fit, which gives an empty string.
  return std::string(buf, n);
}

}  // namespace kesrow

namespace kesrow {
namespace {

class RefusingClockSetter final : public ClockSetter {
 public:
  std::string SetWallClock(int64_t) override { return "setting the clock is not enabled"; }
};

class RealClockSetter final : public ClockSetter {
 public:
  std::string SetWallClock(int64_t epochMs) override {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(epochMs / 1000);
    ts.tv_nsec = static_cast<long>((epochMs % 1000) * 1'000'000);
    // Division truncates toward zero, so a negative time needs a borrow: -1500 ms gives -1 s and
    // -500000000 ns, corrected to -2 s and 500000000 ns.
    if (ts.tv_nsec < 0) {
      ts.tv_sec -= 1;
      ts.tv_nsec += 1'000'000'000;
    }
    if (clock_settime(CLOCK_REALTIME, &ts) == 0) return {};
    int err = errno;
    return std::strerror(err);
  }
};

RefusingClockSetter refusingSetter;
ClockSetter* currentSetter = &refusingSetter;

}  // namespace

ClockSetter& clockSetter() { return *currentSetter; }
void SetClockSetter(ClockSetter* s) { currentSetter = s ? s : &refusingSetter; }
// Made on the first call but not installed by it; the caller passes it to SetClockSetter.
ClockSetter& SystemClockSetter() {
  static RealClockSetter setter;
  return setter;
}

}  // namespace kesrow
