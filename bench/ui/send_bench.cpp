// Sends messages through the real send queue, socket control and SMTP engine.
//   send_bench --server HOST:PORT --from ADDR --to ADDR --count N --size BYTES
//              [--data DIR] [--body-file FILE] [--queued] [--verbose]
//              [--server2 HOST:PORT [--from2 ADDR]]
// --body-file sends that file as the body of each message (its content lines, an empty
// line, the text). --queued stores the messages in the Outbox as queued copies, as the
// composer does, and sends them with Send Queued Messages; a copy already sent is never
// sent again. --server2 adds a second account with that outgoing server (and return
// address, the first one's unless given): the messages alternate between the two
// accounts, the first message from account 1. Exits 0 when the servers accepted every
// message.
#include <unistd.h>

#include "bench/ui/headless.h"
#include "mail/message_record.h"
#include "store/mailbox_store.h"

using namespace kesrow;

int main(int argc, char** argv) {
  std::string server = bench::Arg(argc, argv, "--server");
  std::string from = bench::Arg(argc, argv, "--from"), to = bench::Arg(argc, argv, "--to");
  long count = std::stol(bench::Arg(argc, argv, "--count", "1"));
  long size = std::stol(bench::Arg(argc, argv, "--size", "2048"));
  if (server.empty() || from.empty() || to.empty()) {
    std::fprintf(stderr, "usage: send_bench --server HOST:PORT --from ADDR --to ADDR --count N --size BYTES\n");
    return 2;
  }
  std::string data = bench::Arg(argc, argv, "--data");
  if (data.empty()) {
    char tmpl[] = "/tmp/kesrow-send-bench-XXXXXX";
    data = mkdtemp(tmpl);
  }
  QCoreApplication app(argc, argv);
  bench::UseDataFolder(data);
  WriteSetting("A1", "none, " + server);
  WriteSetting("R1", from);
  WriteSetting("N1", "Kesrow Bench");
  std::string server2 = bench::Arg(argc, argv, "--server2");
  std::string from2 = bench::Arg(argc, argv, "--from2", from);
  const bool twoAccounts = !server2.empty();
  if (twoAccounts) {
    WriteSetting("E2", "Bench Two");
    WriteSetting("A2", "none, " + server2);
    WriteSetting("R2", from2);
    WriteSetting("N2", "Kesrow Bench Two");
  }
  // The account message i is sent from.
  auto accountOf = [&](long i) -> int64_t { return twoAccounts && i % 2 == 1 ? 2 : 1; };

  std::string body;
  std::string bodyFile = bench::Arg(argc, argv, "--body-file");
  if (!bodyFile.empty()) {
    if (!ReadWholeFile(bodyFile, body)) {
      std::fprintf(stderr, "cannot read %s\n", bodyFile.c_str());
      return 2;
    }
  } else {
    body = "Content-Type: text/plain; charset=us-ascii\r\n\r\n";
    std::string line(74, 'x');
    while (static_cast<long>(body.size()) < size) body += line + "\r\n";
  }

  bench::Session run(app, bench::Flag(argc, argv, "--verbose"));

  bool queued = bench::Flag(argc, argv, "--queued");
  long sending = count;
  if (queued) {
    // Outbox copies as the composer stores them: the content lines stand in the header.
    size_t blank = body.find("\r\n\r\n");
    std::string contentLines = blank == std::string::npos ? std::string() : body.substr(0, blank);
    std::string text = blank == std::string::npos ? body : body.substr(blank + 4);
    if (GetTocLength(0) == 0) {
      for (long i = 0; i < count; ++i) {
        const int64_t account = accountOf(i);
        MsgRecord r = ParseHeaders("Reply-To: OUTBOX1990\r\nFrom: Kesrow Bench <" + (account == 2 ? from2 : from) +
                                   "> " + std::to_string(account) + "\r\nTo: " + to +
                                   "\r\nSubject: queued " + std::to_string(i) + "\r\n" + contentLines);
        r.Body = text;
        int64_t m = GetTocLength(0);
        SaveMsg(0, m, r);
        WriteToc("Msg" + std::to_string(m), "Flag", "Q", 0);
      }
    }
    sending = 0;
    for (int64_t m = 0; m < GetTocLength(0); ++m)
      if (ReadToc("Msg" + std::to_string(m), "Flag", 0) == "Q") ++sending;
    run.view.selected = 0;
    run.view.selectedText = " Outbox";
    run.view.rows = GetTocLength(0);
  } else {
    for (long i = 0; i < count; ++i)
      QueueSendJob({to, accountOf(i), "bench " + std::to_string(i), body});
  }

  auto start = std::chrono::steady_clock::now();
  if (sending > 0) {
    run.Run([&] {
      if (queued) run.transfer.mnuQueue_Click();
      else run.transfer.StartSendSession(1);
    });
  }
  double s = bench::Seconds(start);
  std::printf("sent %ld messages in %.3f s: %.0f messages/s\n", sending, s, s > 0 ? sending / s : 0.0);
  bool ok = sending == 0 || (run.transfer.SendResult() == SendOk && SendQueue.empty() && run.prompter.boxes == 0);
  if (!ok) std::fprintf(stderr, "send ended with: %s\n", run.view.lastStatus.c_str());
  return ok ? 0 : 1;
}
