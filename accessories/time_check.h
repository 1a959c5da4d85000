// The internet time check: asks a TIME server (RFC 868, four bytes of seconds since 1900
// GMT, then the server closes) how far the local clock is off, and moves the clock by that
// much on request. The window shows what it reports; everything else is here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/socket.h"

namespace kesrow {

inline constexpr const char* kDefaultTimeServer = "time.nist.gov";
inline constexpr int32_t kTimePort = 37;
inline constexpr int64_t kTimeSilenceMs = 15'000;

// The zone boxes: "12" down to "-12" (index 17 is "-5"), and "00", "30".
std::vector<std::string> ZoneHourTexts();
std::vector<std::string> ZoneMinuteTexts();
// The index a stored TZH / TZM selects; "False", "" or anything that is no index of its box
// gives the default (17, 0).
int ZoneHourIndex(const std::string& stored);
int ZoneMinuteIndex(const std::string& stored);

// The seconds since 1900 GMT that four reply bytes (most significant first) stand for. The
// 32-bit count wraps on 2036-02-07: values below 2^31 count from there, so dates run
// until 2104.
int64_t TimeValueFromBytes(const std::string& four);
inline constexpr int64_t kSecondsFrom1900To1970 = 2'208'988'800;
// Seconds since 1900 GMT as "yyyy-mm-dd hh:mm:ss UTC".
std::string UtcTimeText(int64_t secondsSince1900);

struct TimeResult {
  int64_t serverSeconds = 0;  // V, seconds since 1900 GMT
  int64_t lagMs = 0;          // from Check Time to the complete reply
  int64_t clockOffset = 0;    // seconds Set Time adds to the clock
  std::string verdict;        // "Clock Slow" (offset > 0), "Clocks Match", "Clock Fast"
  std::string info;           // the five lines of lblInfo
};

// ClockOffset from the reply V, the lag and the local clock's UTC seconds since 1970 at the
// reply: the server's time one rounded-up lag second later, less the local time, less one.
int64_t ClockOffsetFor(int64_t serverSeconds, int64_t lagMs, int64_t localEpochSeconds);
std::string VerdictText(int64_t clockOffset);
std::string InfoText(int64_t clockOffset, int64_t lagMs);  // days ... seconds, "<L>ms Net Lag"

// What the window does with a check.
class TimeCheckView {
 public:
  virtual ~TimeCheckView() = default;
  // A check runs (Check Time disabled, silence watched) or has ended (enabled again).
  virtual void SetChecking(bool running) = 0;
  // A valid reply: show the texts, beep and flash.
  virtual void ShowResult(const TimeResult& result) = 0;
  // A failed check: the result of an earlier check no longer stands and goes from view.
  virtual void ClearResult() = 0;
};

class TimeCheck final : private SocketEvents {
 public:
  TimeCheck(Socket& socket, TimeCheckView& view);
  ~TimeCheck() override;

  // Check Time: asks `host` on `port` afresh, dropping a check still running.
  void Check(const std::string& host, int32_t port = kTimePort);
  // Called now and then while a check runs: ends it after 15 s without a complete reply.
  void Tick();
  // Set Time: moves the clock by the last check's offset (see the .cpp for the rules); a
  // failed check leaves no offset.
  void SetTime();

  bool Running() const { return running_; }
  int64_t ClockOffset() const { return clockOffset_; }
  // Failure texts the check shows in a box.
  static constexpr const char* kNoValidReply = "The time server sent no valid time.";
  static constexpr const char* kSilence = "The time server did not answer within 15 seconds.";
  // Four bytes of garbage read as a time as well as a true one does: a time more than this
  // far from the local clock is told as implausible, never offered to Set Time.
  static constexpr int64_t kPlausibleSeconds = 366 * 86400;
  // The box: this text, the server's time as "yyyy-mm-dd hh:mm:ss UTC", then kImplausibleEnd.
  static constexpr const char* kImplausible = "The time server answered ";
  static constexpr const char* kImplausibleEnd =
      ", more than a year from this computer's clock: not a plausible time. The clock was "
      "not compared.";

 private:
  void Winsock1_Connect() override {}
  void Winsock1_DataArrival(int64_t bytesTotal) override;
  void Winsock1_SendComplete() override {}
  void Winsock1_Close() override;
  void Winsock1_Error(int32_t number, const std::string& description) override;
  void End();
  void Fail(const std::string& text);

  Socket& socket_;
  TimeCheckView& view_;
  bool running_ = false;
  std::string reply_;
  int64_t startMs_ = 0;
  int64_t lastArrivalMs_ = 0;
  int64_t clockOffset_ = 0;
};

}  // namespace kesrow
