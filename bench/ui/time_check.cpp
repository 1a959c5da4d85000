// One internet time check with the real socket control, as Check Time runs it; never sets
// the clock.
//   time_check --server HOST:PORT
// Prints the server's time (UTC), ClockOffset, the verdict, the five lines of the window and
// the lag. Exits 0 on a valid reply, else 1 with the failure text.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "accessories/time_check.h"
#include "bench/ui/headless.h"
#include "platform/forms/winsock.h"

using namespace kesrow;

namespace {

class QuitView final : public TimeCheckView {
 public:
  std::optional<TimeResult> result;
  void SetChecking(bool running) override {
    if (!running) QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  }
  void ShowResult(const TimeResult& r) override { result = r; }
  void ClearResult() override { result.reset(); }
};

}  // namespace

int main(int argc, char** argv) {
  std::string server = bench::Arg(argc, argv, "--server");
  size_t colon = server.rfind(':');
  if (server.empty() || colon == std::string::npos) {
    std::fprintf(stderr, "usage: time_check --server HOST:PORT\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  bench::StderrPrompter boxes;  // a failure is a box: its text goes to standard error
  SetPrompter(&boxes);
  forms::Winsock socket;
  QuitView view;
  TimeCheck check(socket, view);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] { check.Tick(); });
  watch.start(250);
  QTimer::singleShot(0, [&] {
    check.Check(server.substr(0, colon), std::stoi(server.substr(colon + 1)));
  });
  app.exec();
  SetPrompter(nullptr);
  if (!view.result) return 1;
  const TimeResult& r = *view.result;
  std::string info = r.info;
  for (size_t at; (at = info.find("\r\n")) != std::string::npos;) info.replace(at, 2, " | ");
  std::printf("server time: %s\n", UtcTimeText(r.serverSeconds).c_str());
  std::printf("ClockOffset: %lld\n", static_cast<long long>(r.clockOffset));
  std::printf("verdict: %s\n", r.verdict.c_str());
  std::printf("lblInfo: %s\n", info.c_str());
  std::printf("lag: %lld ms\n", static_cast<long long>(r.lagMs));
  return 0;
}
