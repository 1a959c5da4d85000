// Time server replies of any shape into a whole time check on a clock that the input moves:
// a check ends once, with a result only for exactly four bytes, and the result's texts
// agree with its offset.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "accessories/time_check.h"
#include "fuzz/check.h"
#include "platform/core/clock.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fake_socket.h"

namespace {

struct View final : kesrow::TimeCheckView {
  int results = 0;
  bool checking = false;
  void SetChecking(bool running) override { checking = running; }
  void ShowResult(const kesrow::TimeResult& r) override {
    ++results;
    FUZZ_CHECK(r.serverSeconds >= (int64_t{1} << 31) && r.serverSeconds < (int64_t{3} << 31));
    FUZZ_CHECK(r.lagMs >= 0);
    FUZZ_CHECK(r.verdict == kesrow::VerdictText(r.clockOffset));
    FUZZ_CHECK(r.info == kesrow::InfoText(r.clockOffset, r.lagMs));
    FUZZ_CHECK(r.info.ends_with(std::to_string(r.lagMs) + "ms Net Lag"));
  }
  void ClearResult() override {}
};

}  // namespace

// The input: 4 bytes of local time (seconds since 1970, unsigned), then arrivals, each a
// byte of milliseconds to wait (times 64), a length byte and that many reply bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kesrow::test::FakePrompter prompter;
  prompter.shown.clear();
  if (size < 4) return 0;
  kesrow::LocalTime start;
  start.epochSeconds = (int64_t{data[0]} << 24) | (data[1] << 16) | (data[2] << 8) | data[3];
  kesrow::FixedClock clock(start);
  kesrow::SetClock(&clock);

  View view;
  kesrow::test::FakeSocket socket;
  {
    kesrow::TimeCheck check(socket, view);
    check.Check("127.0.0.1", 3737);
    socket.Pump();
    for (size_t i = 4; i + 1 < size && check.Running();) {
      int64_t waitMs = int64_t{data[i]} * 64;
      size_t n = std::min<size_t>(data[i + 1], size - i - 2);
      clock.AdvanceMs(waitMs);
      kesrow::LocalTime now = clock.Now();
      now.epochSeconds += waitMs / 1000;
      clock.Set(now);
      check.Tick();
      if (!check.Running()) break;
      socket.ServerSends(std::string(reinterpret_cast<const char*>(data + i + 2), n));
      socket.Pump();
      i += 2 + n;
    }
    socket.ServerCloses();
    socket.Pump();
    FUZZ_CHECK(!check.Running());
    FUZZ_CHECK(!view.checking);
    FUZZ_CHECK(view.results + static_cast<int>(prompter.shown.size()) == 1);
  }
  kesrow::SetClock(nullptr);
  return 0;
}
