/*
 * Runs an RFC 868 time check over a Socket whose events come back to TimeCheck, and reports to a
 * TimeCheckView. Check resets the state and connects. DataArrival collects exactly four bytes,
 * turns them into a clock offset and shows the result. Tick, Close and Error end a check that is
 * still running through Fail. Fail also clears the stored offset. SetTime then uses that offset
 * once, and only after a valid reply.
 */
#include "accessories/time_check.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/core/clock.h"
#include "platform/core/prompter.h"

namespace kesrow {

std::vector<std::string> ZoneHourTexts() {
  std::vector<std::string> texts;
  for (int h = 12; h >= -12; --h) texts.push_back(std::to_string(h));
  return texts;
}

std::vector<std::string> ZoneMinuteTexts() { return {"00", "30"}; }

namespace {

// A stored list index: plain decimal digits naming a row of a box with `count` rows.
int StoredIndex(const std::string& stored, int count, int fallback) {
  // More than three digits can never name a row of these boxes, so they are turned away before the
  // sum could grow large. For example, "17" gives 17, while "25" or "False" gives the fallback.
  if (stored.empty() || stored.size() > 3) return fallback;
  int value = 0;
  for (char c : stored) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
  }
  return value < count ? value : fallback;
}

}  // namespace

int ZoneHourIndex(const std::string& stored) { return StoredIndex(stored, 25, 17); }
int ZoneMinuteIndex(const std::string& stored) { return StoredIndex(stored, 2, 0); }

int64_t TimeValueFromBytes(const std::string& four) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < four.size(); ++i) v = (v << 8) | static_cast<uint8_t>(four[i]);
  int64_t value = v;
  // Bytes 00 00 00 01 give 1 + 2^32 = 4294967297. Bytes 80 00 00 00 give 2147483648, which is 2^31
  // and so stays as it is.
  if (value < (int64_t{1} << 31)) value += int64_t{1} << 32;
  return value;
}

std::string UtcTimeText(int64_t secondsSince1900) {
  std::time_t t = static_cast<std::time_t>(secondsSince1900 - kSecondsFrom1900To1970);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

int64_t ClockOffsetFor(int64_t serverSeconds, int64_t lagMs, int64_t localEpochSeconds) {
  // The lag is rounded up to whole seconds: 1200 ms gives 2. For example, a server value of
  // 3900000000, a local epoch of 1691011195 (3899999995 from 1900) and that lag give 3900000002 -
  // 3899999995 - 1 = 6.
  int64_t lagSeconds = lagMs / 1000 + (lagMs % 1000 != 0 ? 1 : 0);
  return serverSeconds + lagSeconds - (localEpochSeconds + kSecondsFrom1900To1970) - 1;
}

// The verdict is about the local clock: a server ahead of it (Set Time would move the clock
// forward) means the local clock is slow.
std::string VerdictText(int64_t clockOffset) {
  if (clockOffset > 0) return "Clock Slow";
  if (clockOffset == 0) return "Clocks Match";
  return "Clock Fast";
}

std::string InfoText(int64_t clockOffset, int64_t lagMs) {
  int64_t a = std::llabs(clockOffset);
  // The value is split by repeated division. For example, 90061 s gives 1 day, 1 hour, 1 minute
  // and 1 second; the sign is dropped because the verdict carries it.
  int64_t minutes = a / 60, seconds = a - minutes * 60;
  int64_t hours = minutes / 60;
  minutes -= hours * 60;
  int64_t days = hours / 24;
  hours -= days * 24;
  return std::to_string(days) + " days\r\n" + std::to_string(hours) + " hours\r\n" +
         std::to_string(minutes) + " minutes\r\n" + std::to_string(seconds) + " seconds\r\n" +
         std::to_string(lagMs) + "ms Net Lag";
}

TimeCheck::TimeCheck(Socket& socket, TimeCheckView& view) : socket_(socket), view_(view) {
  socket_.SetHandler(this);
}

TimeCheck::~TimeCheck() {
  socket_.Close();
  socket_.SetHandler(nullptr);
}

void TimeCheck::Check(const std::string& host, int32_t port) {
  socket_.Close();
  reply_.clear();
  // Both times start together, so Tick's silence timer counts from the start until the first bytes
  // arrive.
  startMs_ = lastArrivalMs_ = clock().MonotonicMs();
  running_ = true;
  view_.SetChecking(true);
  socket_.SetLocalPort(0);
  socket_.SetRemoteHost(host);
  socket_.SetRemotePort(port);
  socket_.Connect();
}

void TimeCheck::Tick() {
  if (running_ && clock().MonotonicMs() - lastArrivalMs_ >= kTimeSilenceMs) Fail(kSilence);
}

void TimeCheck::Winsock1_DataArrival(int64_t) {
  if (!running_) return;
  // The local time is taken at arrival, before the data is read, so the offset compares both
  // clocks at the same moment.
  LocalTime t = clock().Now();
  int64_t arrivedMs = clock().MonotonicMs();
  lastArrivalMs_ = arrivedMs;
  reply_ += socket_.GetData();
  // A short reply waits for more bytes. Anything past four bytes fails at once, because a valid
  // reply is exactly four bytes.
  if (reply_.size() < 4) return;
  if (reply_.size() > 4) return Fail(kNoValidReply);
  TimeResult r;
  r.serverSeconds = TimeValueFromBytes(reply_);
  r.lagMs = arrivedMs - startMs_;
  r.clockOffset = ClockOffsetFor(r.serverSeconds, r.lagMs, t.epochSeconds);
  if (std::llabs(r.clockOffset) > kPlausibleSeconds)
    return Fail(kImplausible + UtcTimeText(r.serverSeconds) + kImplausibleEnd);
  r.verdict = VerdictText(r.clockOffset);
  r.info = InfoText(r.clockOffset, r.lagMs);
  clockOffset_ = r.clockOffset;
  // End clears running_ before the server closes, so the Close event that follows does nothing,
  // and the view sees the check ended before ShowResult.
  End();
  view_.ShowResult(r);
}

void TimeCheck::Winsock1_Close() {
  if (running_) Fail(kNoValidReply);
}

void TimeCheck::Winsock1_Error(int32_t number, const std::string& description) {
  if (running_) Fail("Winsock error #" + std::to_string(number) + " " + description);
}

void TimeCheck::End() {
  running_ = false;
  socket_.Close();
  view_.SetChecking(false);
}

void TimeCheck::Fail(const std::string& text) {
  End();
  // Zeroing the offset makes SetTime do nothing after a failed check, even if an earlier check had
  // succeeded.
  clockOffset_ = 0;
  view_.ClearResult();
  prompter().MsgBox(text, MsgButtons::Ok, MsgIcon::Exclamation);
}

// The clock moves once, to now (with its fraction) plus the offset. A move of more than an
// hour is confirmed first; the offset is spent only when the clock was really set.
void TimeCheck::SetTime() {
  // An offset of zero means the clocks matched, the check failed, or the clock was already set.
  if (clockOffset_ == 0) return;
  LocalTime now = clock().Now();
  int64_t targetMs = (now.epochSeconds + clockOffset_) * 1000 + now.millisecond;
  if (std::llabs(clockOffset_) > 3600) {
    LocalTime target = LocalTimeFromEpoch(targetMs / 1000);
    std::string question =
        "Set the clock to " + DateText(target) + " " + TimeText(target) + "?";
    if (prompter().MsgBox(question, MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
      return;
  }
  std::string refused = clockSetter().SetWallClock(targetMs);
  if (!refused.empty()) {
    prompter().MsgBox("The clock could not be set: " + refused, MsgButtons::Ok,
                      MsgIcon::Exclamation);
    return;
  }
  // The offset is spent only here, so a declined question or a refused set leaves it for another
  // try.
  clockOffset_ = 0;
}

}  // namespace kesrow
