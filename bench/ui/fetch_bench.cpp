// Fetches the mail of one POP3 account with the same code as Check Mail (engine, socket
// control, filters, mailbox store) and says how fast it went.
//   fetch_bench --server HOST:PORT --user U --pass P --data DIR [--leave] [--accounts N]
//               [--verbose] [--no-sync]
// The filters are those of DIR/krfilt.ini. --no-sync stubs every flush to disk, to see
// what the disk costs.
// Exits 0 when the check ended normally and every new message is stored (or dropped by
// a filter).
#include <fstream>

#include "bench/ui/headless.h"
#include "platform/core/memory.h"

using namespace kesrow;

int main(int argc, char** argv) {
  kesrow::KeepFreedMemoryForReuse();  // as the program does
  std::string server = bench::Arg(argc, argv, "--server"), data = bench::Arg(argc, argv, "--data");
  if (server.empty() || data.empty()) {
    std::fprintf(stderr, "usage: fetch_bench --server HOST:PORT --user U --pass P --data DIR [--leave]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  if (bench::Flag(argc, argv, "--no-sync")) SetSyncsStubbed(true);
  bench::UseDataFolder(data);
  WriteSetting("Opt", bench::Flag(argc, argv, "--leave") ? "1000000111" : "1000000011");
  WriteSetting("MaxSize", "2000000000");
  // --accounts N: accounts 0 .. N-1 exist (targets of filter copies).
  for (int n = 2; n < std::stoi(bench::Arg(argc, argv, "--accounts", "2")); ++n)
    WriteSetting("E" + std::to_string(n), "Account " + std::to_string(n));

  bench::Session run(app, bench::Flag(argc, argv, "--verbose"));
  run.view.serverText = server;
  run.view.user = bench::Arg(argc, argv, "--user");
  run.view.password = bench::Arg(argc, argv, "--pass");

  int64_t before = GetTocLength(1);
  auto start = std::chrono::steady_clock::now();
  run.Run([&] { run.transfer.cmdCheckMail_Click(); });
  double s = bench::Seconds(start);
  int64_t fetched = GetTocLength(1) - before;
  std::printf("fetched %lld of %lld messages in %.3f s: %.0f messages/s\n",
              static_cast<long long>(fetched), static_cast<long long>(run.transfer.ServerCount()), s,
              s > 0 ? fetched / s : 0.0);
  // The peak of the process's resident memory, for the memory a big message costs.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) std::printf("%s\n", line.c_str());
  // A message that could not be stored would have been told in a box.
  bool ok = run.view.completed && run.prompter.boxes == 0;
  if (!ok) std::fprintf(stderr, "check ended with: %s\n", run.view.lastStatus.c_str());
  return ok ? 0 : 1;
}
