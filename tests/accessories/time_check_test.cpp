// The time check over a fixed clock, the fake socket and a clock setter that records.
#include "accessories/time_check.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include "platform/core/clock.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fake_socket.h"

namespace kesrow {
namespace {

// 2026-07-01 12:00:00.250 UTC.
constexpr int64_t kNow = 1'782'907'200;

// Packs `v` with the most significant byte first. For example, 0x80000000 becomes a byte of 0x80
// followed by three zero bytes, the four-byte form a time server replies with.
std::string Bytes(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
// The reply of a server whose clock is `ahead` seconds ahead of kNow.
std::string ReplyAhead(int64_t ahead) {
  // Converts kNow from a 1970-based count to the server's 1900-based count before packing. The
  // uint32_t cast keeps only the low 32 bits, which is all the reply holds.
  return Bytes(static_cast<uint32_t>(kNow + kSecondsFrom1900To1970 + ahead));
}

// Stands in for the window. Each call is only recorded, so tests can check what was shown and in
// which order.
struct RecordingView final : TimeCheckView {
  // Holds one entry per SetChecking call, so a finished check leaves true then false.
  std::vector<bool> checking;
  std::vector<TimeResult> results;
  // Counts ClearResult calls, which show that a failed check took down the earlier verdict.
  int cleared = 0;
  void SetChecking(bool running) override { checking.push_back(running); }
  void ShowResult(const TimeResult& r) override { results.push_back(r); }
  void ClearResult() override { ++cleared; }
};

// Takes the place of the program's clock setter so no test moves the real clock. Every requested
// time is kept in `set`.
struct RecordingSetter final : ClockSetter {
  std::vector<int64_t> set;
  std::string refusal;
  // Returns `refusal`. Tests leave it empty for a set that goes through and fill it to have the
  // set refused.
  std::string SetWallClock(int64_t epochMs) override {
    set.push_back(epochMs);
    return refusal;
  }
};

class TimeCheckTest : public ::testing::Test {
 protected:
  // Installs the fixed clock and this setter as the process-wide ones before any test step reads
  // the time.
  TimeCheckTest() : fixed(At(kNow)) {
    SetClock(&fixed);
    SetClockSetter(&setter);
  }
  // Uninstalls both so no later test reaches members of a destroyed fixture.
  ~TimeCheckTest() override {
    SetClock(nullptr);
    SetClockSetter(nullptr);
  }
  static LocalTime At(int64_t epoch) {
    LocalTime t = LocalTimeFromEpoch(epoch);
    // Sets the time a quarter second into the second, so the milliseconds can be seen surviving
    // into the time handed to the setter.
    t.millisecond = 250;
    return t;
  }
  // A check whose server sends `bytes` after `lagMs`, then closes.
  void Run(const std::string& bytes, int64_t lagMs = 0) {
    // The first Pump lets the connection complete before the lag passes. The second delivers the
    // bytes and the close together, which ends the check.
    check.Check("time.test", 37);
    socket.Pump();
    fixed.AdvanceMs(lagMs);
    socket.ServerSends(bytes);
    socket.ServerCloses();
    socket.Pump();
  }

  FixedClock fixed;
  RecordingSetter setter;
  test::FakePrompter prompter;
  test::FakeSocket socket;
  RecordingView view;
  // Declared after `socket` and `view`, which it is given. Members are built in declaration order,
  // so both exist before it.
  TimeCheck check{socket, view};
};

// Values with the top bit set are read as seconds since 1900. Values with it clear are taken as
// past the 2036 wrap and get 2^32 added, so 0 gives 4 294 967 296 and 0x7FFFFFFF gives 6 442 450
// 943.
TEST(TimeValue, ReadsUnsignedAndCarriesPastTheWrapOf2036) {
  struct Case { uint32_t v; int64_t seconds; } cases[] = {
      {0xE9000000u, 3'909'091'328},
      {0x80000000u, 2'147'483'648},
      {0xFFFFFFFFu, 4'294'967'295},
      {0u, 4'294'967'296},       // 2036-02-07 06:28:16 GMT
      {5u, 4'294'967'301},
      {0x7FFFFFFFu, 6'442'450'943},  // the last second before 2104
  };
  for (const Case& c : cases) EXPECT_EQ(TimeValueFromBytes(Bytes(c.v)), c.seconds) << c.v;
}

TEST(TimeZoneBoxes, StoredIndexesSelectTheirRowOrTheDefault) {
  // The hour box holds 25 rows from 12 down to -12, one per whole hour, so row 17 is -5.
  ASSERT_EQ(ZoneHourTexts().size(), 25u);
  EXPECT_EQ(ZoneHourTexts()[0], "12");
  EXPECT_EQ(ZoneHourTexts()[17], "-5");
  EXPECT_EQ(ZoneHourTexts()[24], "-12");
  // Only a plain number in 0..24 selects an hour row. Any other text (empty, negative, too large,
  // or with trailing letters) falls back to row 17. The minute box takes "1" but reads 0 for "24"
  // and for every invalid text.
  struct Case { const char* stored; int hours, minutes; } cases[] = {
      {"False", 17, 0}, {"", 17, 0}, {"0", 0, 0}, {"1", 1, 1}, {"24", 24, 0},
      {"25", 17, 0},    {"-1", 17, 0}, {"1x", 17, 0}, {"99999", 17, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoneHourIndex(c.stored), c.hours) << c.stored;
    EXPECT_EQ(ZoneMinuteIndex(c.stored), c.minutes) << c.stored;
  }
}

TEST_F(TimeCheckTest, LagIsRoundedUpToWholeSecondsAndShownInMilliseconds) {
  // The expected offsets fit the server's lead minus one, plus the lag rounded up to whole
  // seconds. For example, 1010 ms rounds to 2 s, giving 0 - 1 + 2 = 1, while a lag of 0 leaves -1.
  struct Case { int64_t lagMs, offset; } cases[] = {
      {0, -1}, {50, 0}, {1000, 0}, {1010, 1}, {40'000, 39},
  };
  for (const Case& c : cases) {
    Run(ReplyAhead(0), c.lagMs);
    ASSERT_EQ(view.results.size(), 1u) << c.lagMs;
    const TimeResult& r = view.results.back();
    EXPECT_EQ(r.lagMs, c.lagMs);
    EXPECT_EQ(r.clockOffset, c.offset) << c.lagMs;
    EXPECT_EQ(check.ClockOffset(), c.offset);
    // The lag line ends the info text and shows the measured lag, not the rounded one.
    EXPECT_NE(r.info.find("\r\n" + std::to_string(c.lagMs) + "ms Net Lag"), std::string::npos);
    // Emptied so the next case's size check counts only its own result.
    view.results.clear();
  }
}

TEST_F(TimeCheckTest, VerdictAndTheFiveLines) {
  // A lead of one second is offset 0, so this is the matching case.
  Run(ReplyAhead(1));
  ASSERT_EQ(view.results.size(), 1u);
  EXPECT_EQ(view.results[0].verdict, "Clocks Match");
  EXPECT_EQ(view.results[0].info, "0 days\r\n0 hours\r\n0 minutes\r\n0 seconds\r\n0ms Net Lag");
  // SetChecking is called with true at the start and false at the end, once each.
  EXPECT_EQ(view.checking, (std::vector<bool>{true, false}));

  // One each of day, hour, minute and second, so every line of the info text reads 1.
  int64_t day = 86400 + 3600 + 60 + 1;
  // Gives offset -90061. The sign decides the verdict, and the info lines show its size.
  Run(ReplyAhead(1 - day));
  EXPECT_EQ(view.results[1].verdict, "Clock Fast");  // the server is behind
  EXPECT_EQ(view.results[1].info, "1 days\r\n1 hours\r\n1 minutes\r\n1 seconds\r\n0ms Net Lag");
  // Gives an offset of 3 days and 59 s, so the days and seconds lines are set while hours and
  // minutes read 0.
  Run(ReplyAhead(1 + 3 * 86400 + 59));
  EXPECT_EQ(view.results[2].verdict, "Clock Slow");  // the server is ahead
  EXPECT_EQ(view.results[2].info, "3 days\r\n0 hours\r\n0 minutes\r\n59 seconds\r\n0ms Net Lag");
}

TEST_F(TimeCheckTest, ReplyIsCollectedAcrossArrivals) {
  for (bool byteByByte : {false, true}) {
    // Delivers the reply either in pieces or one byte at a time. Either way the four bytes must be
    // gathered into one reading with no message box.
    socket.byteByByte = byteByByte;
    socket.cuts = {2};
    Run(ReplyAhead(1));
    ASSERT_EQ(view.results.size(), 1u) << byteByByte;
    EXPECT_EQ(view.results[0].clockOffset, 0);
    EXPECT_TRUE(prompter.shown.empty());
    view.results.clear();
  }
}

// The zone boxes and the local zone's daylight saving do not enter the offset: both clocks
// are compared as UTC.
TEST_F(TimeCheckTest, DaylightSavingZoneComparesTheSameInstant) {
  // TZ is saved and put back before the first ASSERT, so a failing assertion cannot return early
  // and leave the zone changed for later tests.
  const char* old = getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  // Rereads the fixed time under the new zone, giving a local time with a -240 minute UTC offset.
  fixed.Set(At(kNow));  // EDT, UTC-4
  EXPECT_EQ(fixed.Now().utcOffsetMinutes, -240);
  Run(ReplyAhead(1));
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  ASSERT_EQ(view.results.size(), 1u);
  // An offset of 0, as in UTC, shows the zone's offset is added to neither clock.
  EXPECT_EQ(view.results[0].clockOffset, 0);
}

// A failed check leaves no verdict standing: the earlier one is cleared and Set Time has
// nothing to apply.
TEST_F(TimeCheckTest, ReplyThatIsNoTimeEndsWithABoxAndClearsTheLastResult) {
  // A first good check with offset 10 gives the failures a verdict to clear.
  Run(ReplyAhead(11));
  ASSERT_EQ(check.ClockOffset(), 10);
  EXPECT_EQ(view.cleared, 0);
  // Five bytes, three bytes and none are each refused, so only exactly four bytes count as a time.
  struct Case { const char* name; std::string bytes; } cases[] = {
      {"five bytes", ReplyAhead(0) + "x"},
      {"three bytes", "abc"},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    prompter.shown.clear();
    Run(c.bytes);
    EXPECT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{TimeCheck::kNoValidReply})
        << c.name;
    EXPECT_FALSE(check.Running());
    EXPECT_FALSE(view.checking.back());
  }
  // The three failures add no result and each clears once. The offset drops to 0, so SetTime sends
  // nothing.
  EXPECT_EQ(view.results.size(), 1u);
  EXPECT_EQ(view.cleared, 3);
  EXPECT_EQ(check.ClockOffset(), 0);
  check.SetTime();
  EXPECT_TRUE(setter.set.empty());
}

// Any four bytes read as a time; one more than a year from the local clock is told as not
// plausible and leaves nothing for Set Time, while a large but plausible one stands.
TEST_F(TimeCheckTest, ATimeMoreThanAYearOffIsNoOffset) {
  // The bound is inclusive. With ReplyAhead's one-second shift, limit + 1 gives offset `limit` and
  // stands, while limit + 2 gives limit + 1 and is refused. Behind, -limit + 1 and -limit give
  // -limit and -limit - 1.
  const int64_t limit = TimeCheck::kPlausibleSeconds;
  struct Case { const char* name; std::string bytes; bool plausible; } cases[] = {
      {"a year ahead, to the second", ReplyAhead(limit + 1), true},
      {"a year behind, to the second", ReplyAhead(-limit + 1), true},
      {"a second past a year ahead", ReplyAhead(limit + 2), false},
      {"a second past a year behind", ReplyAhead(-limit), false},
      {"letters: 71 years fast", "test", false},
      {"8.6 years slow", "\xdd\xc2U\xa0", false},
      {"the wrap of 2036", Bytes(0), false},
  };
  for (const Case& c : cases) {
    // Each case starts from a standing offset of 10, so a refused reply can be seen clearing it.
    // The view is replaced so its counts cover one case only.
    Run(ReplyAhead(11));
    ASSERT_EQ(check.ClockOffset(), 10);
    prompter.shown.clear();
    view = RecordingView();
    Run(c.bytes);
    EXPECT_EQ(view.results.size(), c.plausible ? 1u : 0u) << c.name;
    EXPECT_EQ(view.cleared, c.plausible ? 0 : 1) << c.name;
    EXPECT_FALSE(check.Running()) << c.name;
    if (c.plausible) {
      EXPECT_TRUE(prompter.shown.empty()) << c.name;
      EXPECT_NE(check.ClockOffset(), 0) << c.name;
      continue;
    }
    EXPECT_EQ(check.ClockOffset(), 0) << c.name;
    ASSERT_EQ(prompter.MsgBoxTexts().size(), 1u) << c.name;
    // The box names the time read, formatted as UTC, between the two fixed texts.
    EXPECT_EQ(prompter.MsgBoxTexts()[0], TimeCheck::kImplausible +
                                             UtcTimeText(TimeValueFromBytes(c.bytes)) +
                                             TimeCheck::kImplausibleEnd) << c.name;
  }
  EXPECT_EQ(UtcTimeText(TimeValueFromBytes("test")), "2097-12-25 04:30:44 UTC");
  // A zero reply lands in 2036, more than a year from the test clock, so it is refused like any
  // other far time.
  EXPECT_EQ(UtcTimeText(TimeValueFromBytes(Bytes(0))), "2036-02-07 06:28:16 UTC");
}

TEST_F(TimeCheckTest, SocketErrorAndSilenceEndTheCheck) {
  // A refused connection ends the check at once, with the socket error in one box.
  socket.refuseConnect = true;
  check.Check("time.test", 37);
  socket.Pump();
  EXPECT_EQ(prompter.MsgBoxTexts(),
            std::vector<std::string>{"Winsock error #10061 " +
                                     std::string(sck::ErrorText(sck::kConnectionRefused))});
  EXPECT_FALSE(check.Running());

  prompter.shown.clear();
  socket.refuseConnect = false;
  check.Check("time.test", 37);
  socket.Pump();
  socket.ServerSends("ab");
  // Two bytes arrive 10 000 ms in, short of a reply, so only silence can end this check.
  fixed.AdvanceMs(10'000);
  socket.Pump();
  // A tick 24 999 ms after the start, 14 999 ms after the bytes, leaves the check running. The
  // next millisecond ends it.
  fixed.AdvanceMs(14'999);
  check.Tick();
  EXPECT_TRUE(check.Running());
  fixed.AdvanceMs(1);
  check.Tick();
  EXPECT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{TimeCheck::kSilence});
  EXPECT_FALSE(check.Running());
  // One clear comes from the refused check and one from the silent one.
  EXPECT_EQ(view.cleared, 2);
  EXPECT_EQ(socket.State(), Socket::kClosed);
  // A late close after the end shows nothing more.
  socket.ServerCloses();
  socket.Pump();
  EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(TimeCheckTest, SetTimeMovesTheClockOnceByTheOffset) {
  // With no check run, the offset is 0 and SetTime does nothing.
  check.SetTime();  // no check yet: offset 0
  EXPECT_TRUE(setter.set.empty());

  Run(ReplyAhead(31));
  check.SetTime();
  // ReplyAhead(31) gives offset 30. The setter gets the local time moved by it, in milliseconds,
  // keeping the 250 ms.
  EXPECT_EQ(setter.set, (std::vector<int64_t>{(kNow + 30) * 1000 + 250}));
  // The move is used up: the offset resets, so a second SetTime sends nothing.
  EXPECT_EQ(check.ClockOffset(), 0);
  check.SetTime();
  EXPECT_EQ(setter.set.size(), 1u);
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TimeCheckTest, RefusedSetTimeKeepsTheOffset) {
  Run(ReplyAhead(-29));
  // A nonempty answer from the setter is a refusal. Its text goes into the box, and the offset of
  // -30 stays for another try.
  setter.refusal = "Operation not permitted";
  check.SetTime();
  EXPECT_EQ(prompter.MsgBoxTexts(),
            std::vector<std::string>{"The clock could not be set: Operation not permitted"});
  EXPECT_EQ(check.ClockOffset(), -30);
  EXPECT_EQ(setter.set.size(), 1u);

  // Without the program's start nothing may move the clock.
  SetClockSetter(nullptr);
  // With no setter installed, SetTime reports that in the box instead of calling anything.
  check.SetTime();
  EXPECT_EQ(prompter.MsgBoxTexts().back(),
            "The clock could not be set: setting the clock is not enabled");
  EXPECT_EQ(check.ClockOffset(), -30);
}

TEST_F(TimeCheckTest, MoveOfMoreThanAnHourIsConfirmedFirst) {
  // Offset 3601 is one second over an hour, so SetTime first asks with Yes and No buttons.
  Run(ReplyAhead(3602));  // 3601 s
  prompter.msgAnswers = {MsgResult::No};
  check.SetTime();
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(prompter.shown[0].text, "Set the clock to 07-01-2026 13:00:01?");
  // Answering No sets nothing and keeps the offset.
  EXPECT_TRUE(setter.set.empty());
  EXPECT_EQ(check.ClockOffset(), 3601);

  prompter.msgAnswers = {MsgResult::Yes};
  check.SetTime();
  EXPECT_EQ(setter.set, (std::vector<int64_t>{(kNow + 3601) * 1000 + 250}));
  EXPECT_EQ(check.ClockOffset(), 0);

  // Offset 3600 is not over the limit, so the move is made without asking.
  Run(ReplyAhead(3601));  // exactly an hour: no question
  prompter.shown.clear();
  check.SetTime();
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(setter.set.size(), 2u);
}

}  // namespace
}  // namespace kesrow
