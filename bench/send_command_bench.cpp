// Attaching a 20 MB file and building the message from it, as Send does: the time, the size
// of the message and the process's peak memory (ru_maxrss) as counters. Run it alone
// (--benchmark_filter) for a peak that is this benchmark's own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <string>

#include "composer/attachments.h"
#include "composer/send_command.h"
#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "store/globals.h"
#include "store/settings.h"

namespace kesrow {
namespace {

std::string Root() {
  static std::string root = [] {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kesrow-send-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }();
  return root;
}

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A data folder with one account and the attachment file of `bytes` random bytes.
std::string Prepare(size_t bytes) {
  SetHivePath(Root() + "/hive");
  if (auto key = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*key);
  WriteSetting("A1", "pop.example.org, smtp.example.org");
  WriteSetting("R1", "ann@example.org");
  WriteSetting("N1", "Ann");
  DataFolder = Root() + "/";
  std::string path = Root() + "/attachment.bin";
  SequenceRandom rng(3);
  WriteFileAtomic(path, rng.Bytes(bytes));
  return path;
}

void BM_AttachAndBuild(benchmark::State& state) {
  const std::string path = Prepare(static_cast<size_t>(state.range(0)));
  LocalTime now;
  size_t messageBytes = 0;
  for (auto _ : state) {
    AttachmentList files;
    if (!files.Add(path).attached) state.SkipWithError("attach failed");
    Draft d;
    d.to = "bob@example.net";
    d.subject = "The file";
    d.plainText = "Here it is.";
    d.tag = "1";
    d.attachments = &files;
    d.boundary = files.Boundary();
    SendPlan p = BuildSend(d, now);
    messageBytes = p.job.body.size();
    benchmark::DoNotOptimize(p.job.body.data());
  }
  state.counters["message_MB"] = static_cast<double>(messageBytes) / (1024.0 * 1024.0);
  state.counters["peak_RSS_MB"] = PeakMegabytes();
}
BENCHMARK(BM_AttachAndBuild)->Arg(20 << 20)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kesrow

BENCHMARK_MAIN();
