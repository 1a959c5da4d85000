// A mail check in the real main window (offscreen unless a display is set), against a
// POP3 server, with the checked mailbox shown in the message list or with another one
// shown while the check runs:
//   window_fetch_bench --server HOST:PORT --user U --pass P --data DIR [--hidden]
//                      [--webmail-host NAME]
// With --webmail-host the account is a web-mail one: WebMailHost is NAME, and a server text
// "p@HOST:PORT" reaches the service (or a proxy) there.
// Prints the time of the check and the rows the list shows at its end. Exits 0 when the
// check ended normally and, when shown, the list holds every stored message.
#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/ui/headless.h"
#include "platform/core/memory.h"
#include "mainwin/accounts.h"
#include "mainwin/frmMain.h"
#include "transfer/mail_transfer.h"

namespace kesrow {
namespace {

int Run(QApplication& app, int argc, char** argv) {
  const std::string server = bench::Arg(argc, argv, "--server"), data = bench::Arg(argc, argv, "--data");
  if (server.empty() || data.empty()) {
    std::fprintf(stderr, "usage: window_fetch_bench --server HOST:PORT --user U --pass P --data DIR [--hidden] "
                         "[--webmail-host NAME]\n");
    return 2;
  }
  const bool hidden = bench::Flag(argc, argv, "--hidden");
  bench::UseDataFolder(data);
  if (std::string h = bench::Arg(argc, argv, "--webmail-host"); !h.empty()) WriteSetting("WebMailHost", h);
  WriteSetting("E2", "Other");
  WriteSetting("Opt", "1000000011");
  WriteSetting("MaxSize", "2000000000");
  bench::StderrPrompter boxes;
  SetPrompter(&boxes);

  frmMain& f = forms::Single<frmMain>();
  f.Show();
  for (const auto& row : ReadAccountRows()) f.List1.AddItem(row);
  f.List1.SetListIndex(1);
  f.Text2.SetText(server);
  f.txtUser.SetText(bench::Arg(argc, argv, "--user"));
  f.txtPass.SetText(bench::Arg(argc, argv, "--pass"));
  // Saved as a user would: switching to the other mailbox with edits not saved asks first.
  f.cmdSave_Click();

  auto start = std::chrono::steady_clock::now();
  QTimer::singleShot(0, [&] {
    f.cmdCheckMail_Click();
    if (hidden) f.List1.SetListIndex(2);
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!f.Transfer().Busy()) app.quit();
  });
  poll.start(5);
  app.exec();
  const double s = bench::Seconds(start);
  const int64_t stored = GetTocLength(1);
  std::printf("%s: %lld messages stored in %.3f s, %d rows shown, caption: %s\n",
              hidden ? "mailbox not shown" : "mailbox shown", static_cast<long long>(stored), s,
              f.lstEmails.Count(), f.Caption().c_str());
  const bool ok = boxes.boxes == 0 && (hidden || f.lstEmails.Count() == stored);
  f.Unload();
  forms::CollectUnloadedForms();
  SetPrompter(nullptr);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace kesrow

int main(int argc, char** argv) {
  kesrow::KeepFreedMemoryForReuse();  // as the program does
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return kesrow::Run(app, argc, argv);
}
