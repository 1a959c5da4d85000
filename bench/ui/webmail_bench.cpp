// Checks one web-mail account with the same code as Check Mail (engine, socket control,
// page parsers, mailbox store) and says how fast it went: the time taken and the process's
// CPU time, both over the check alone.
//   webmail_bench --base http://HOST:PORT [--proxy NAME] --user U --pass P --data DIR
//                 [--verbose] [--no-sync]
// The server text is "p@HOST:PORT"; WebMailHost is HOST, so the requests go straight to
// it, or NAME with --proxy, so HOST is a proxy and the request lines are "http://NAME/...".
// Prints each entry of mailbox 1 and exits 0 when no failure box came.
#include "bench/ui/headless.h"
#include "mail/message_record.h"
#include "transfer/webmail.h"

using namespace kesrow;

int main(int argc, char** argv) {
  std::string base = bench::Arg(argc, argv, "--base"), data = bench::Arg(argc, argv, "--data");
  if (base.rfind("http://", 0) != 0 || data.empty()) {
    std::fprintf(stderr, "usage: webmail_bench --base http://HOST:PORT [--proxy NAME] --user U "
                         "--pass P --data DIR\n");
    return 2;
  }
  std::string hostPort = base.substr(7);
  while (!hostPort.empty() && hostPort.back() == '/') hostPort.pop_back();
  std::string host = hostPort.substr(0, hostPort.find(':'));
  std::string proxy = bench::Arg(argc, argv, "--proxy");

  QCoreApplication app(argc, argv);
  if (bench::Flag(argc, argv, "--no-sync")) SetSyncsStubbed(true);
  bench::UseDataFolder(data);
  WriteSetting("WebMailHost", proxy.empty() ? host : proxy);

  bench::Session run(app, bench::Flag(argc, argv, "--verbose"));
  run.view.serverText = "p@" + hostPort;
  run.view.user = bench::Arg(argc, argv, "--user");
  run.view.password = bench::Arg(argc, argv, "--pass");

  // Fetched messages are the entries without a UIDL (a placeholder keeps its address there).
  auto messages = [] {
    int64_t n = 0;
    for (const auto& v : ReadTocList(1, {"UIDL"})) n += v[0].empty() ? 1 : 0;
    return n;
  };
  const int64_t before = messages();
  auto start = std::chrono::steady_clock::now();
  const double cpuBefore = bench::CpuSeconds();
  run.Run([&] { run.transfer.cmdCheckMail_Click(); });
  double s = bench::Seconds(start);
  const double cpu = bench::CpuSeconds() - cpuBefore;

  const int64_t length = GetTocLength(1);
  const int64_t fetched = messages() - before;
  int64_t m = 0;
  for (const auto& v : ReadTocList(1, {"Subject", "From", "MsgLen", "UIDL"})) {
    bool placeholder = SafeMessageAddress(v[3]) && v[2] == "6" && v[1].empty();
    std::printf("%lld\t%s\t%s\t%s\t%s\n", static_cast<long long>(m++), v[0].c_str(), v[1].c_str(),
                v[2].c_str(), placeholder ? "placeholder" : "message");
  }
  std::printf("fetched %lld messages in %.3f s: %.0f messages/s; CPU %.3f s, %.3f ms a message\n",
              static_cast<long long>(fetched), s, s > 0 ? fetched / s : 0.0, cpu,
              fetched > 0 ? cpu * 1000 / static_cast<double>(fetched) : 0.0);
  std::fprintf(stderr, "entries %lld, status: %s\n", static_cast<long long>(length),
               run.view.lastStatus.c_str());
  return run.prompter.boxes == 0 ? 0 : 1;
}
