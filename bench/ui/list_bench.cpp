// Fills the message list of a large mailbox (stored by the real store) in the real main
// window, offscreen, and deletes one message from it, then every 30th:
//   list_bench [--messages N] [--repeat K] [--folder DIR]
// Prints the time of each fill and of each Delete (question answered OK, list rebuilt), and
// of the store's part of the Delete alone. With --folder the mailbox is stored there and
// kept, and a later run over the same folder stores only what is missing.
#include <stdlib.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ui/headless.h"
#include "mail/message_record.h"
#include "mainwin/accounts.h"
#include "mainwin/frmMain.h"
#include "platform/core/memory.h"

namespace kesrow {
namespace {

int Run(int argc, char** argv) {
  const int64_t count = std::stoll(bench::Arg(argc, argv, "--messages", "30000"));
  const int repeat = std::max(1, std::stoi(bench::Arg(argc, argv, "--repeat", "5")));
  std::string dir = bench::Arg(argc, argv, "--folder");
  const bool keep = !dir.empty();
  char tmpl[] = "/tmp/list_bench.XXXXXX";
  if (!keep) {
    if (!mkdtemp(tmpl)) return 1;
    dir = tmpl;
  }
  bench::UseDataFolder(dir);
  bench::StderrPrompter boxes;
  SetPrompter(&boxes);

  auto t0 = std::chrono::steady_clock::now();
  for (int64_t i = GetTocLength(1); i < count; ++i) {
    MsgRecord m;
    m.Subject = "Message number " + std::to_string(i);
    m.From = "Sender " + std::to_string(i % 97) + " <s" + std::to_string(i % 97) + "@example.org>";
    m.Header = "From: " + m.From + "\r\nTo: me@example.org\r\nSubject: " + m.Subject;
    m.Body = std::string(200 + i % 3000, 'x');
    m.UIDL = "uidl-" + std::to_string(i);
    if (!SaveMsg(1, i, m)) {
      std::fprintf(stderr, "storing message %lld failed\n", static_cast<long long>(i));
      return 1;
    }
  }
  std::printf("stored %lld messages: %.2f s\n", static_cast<long long>(count), bench::Seconds(t0));

  frmMain& f = forms::Single<frmMain>();
  for (const auto& row : ReadAccountRows()) f.List1.AddItem(row);
  t0 = std::chrono::steady_clock::now();
  f.List1.SetListIndex(1);  // the first fill
  std::printf("fill 1 (account selected): %.3f s, %d rows\n", bench::Seconds(t0),
              f.lstEmails.Count());
  std::vector<double> fills;
  for (int k = 0; k < repeat; ++k) {
    t0 = std::chrono::steady_clock::now();
    f.FillMsgList();
    fills.push_back(bench::Seconds(t0));
  }
  std::sort(fills.begin(), fills.end());
  std::printf("fill median of %d: %.3f s (best %.3f s)\n", repeat, fills[fills.size() / 2],
              fills.front());

  f.lstEmails.Item("MSG" + std::to_string(count / 2)).SetSelected(true);
  t0 = std::chrono::steady_clock::now();
  f.mnuDelete_Click();
  std::printf("delete one of %lld: %.3f s, %d rows left, %d boxes\n",
              static_cast<long long>(count), bench::Seconds(t0), f.lstEmails.Count(),
              boxes.boxes);

  // Many at once: every 30th row selected (1,000 of 30,000).
  const int rows = f.lstEmails.Count();
  int chosen = 0;
  for (int i = 15; i < rows; i += 30, ++chosen)
    f.lstEmails.Item("MSG" + std::to_string(i)).SetSelected(true);
  t0 = std::chrono::steady_clock::now();
  f.mnuDelete_Click();
  std::printf("delete %d selected of %d: %.3f s, %d rows left, %d boxes\n", chosen, rows,
              bench::Seconds(t0), f.lstEmails.Count(), boxes.boxes);

  // The store's part: one more message removed without the window.
  DeleteOutcome o;
  t0 = std::chrono::steady_clock::now();
  {
    MailboxChangedHold hold;  // the store alone: no rebuild of the list
    o = DeleteMsg(1, count / 3);
    hold.Discard();
  }
  std::printf("DeleteMsg alone: %.3f s (%s)\n", bench::Seconds(t0),
              o == DeleteOutcome::Removed ? "removed" : "not removed");

  f.Unload();
  forms::CollectUnloadedForms();
  SetPrompter(nullptr);
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace kesrow

int main(int argc, char** argv) {
  kesrow::KeepFreedMemoryForReuse();  // as the program does
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return kesrow::Run(argc, argv);
}
