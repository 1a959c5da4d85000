// Opens one raw message in a real viewer window (offscreen) and reports what it shows:
//   view_bench (--message FILE | --data DIR --mailbox N --index M) [--extract N --to PATH]
//              [--repeat K] [--fill-at-once 1] [--outbox] [--save-text PATH]
// FILE is stored as a fetched message is (header parsed, body kept) in a temporary data
// folder; with --data, message M of mailbox N of that data folder (settings in DIR/settings,
// as the other driver programs keep them) is read as the main window reads it. View opens
// it K times (1 unless given). Prints the time of each opening and of its layout (until the
// shown body's last paragraph has its lines, as the event loop lays it out), the longest
// time the event loop did not answer from the opening to the layout (a timer asks every
// 50 ms), the part list entries, the shown text and the peak memory; with --extract, writes
// the decoded bytes of list entry N (counted from 0) to PATH. --fill-at-once 1 puts even a
// big body into the box in one go, as the viewer did before it filled big ones in steps.
// --outbox opens the message as an Outbox copy (its Reply-To the composer's marker), whose box
// is editable once its text is in. --save-text saves it as text to PATH once it is laid out
// (the Save command with PATH for its file name; one ending in "rtf" would be rich text) and
// prints the time and the longest freeze; the peak memory printed then includes the save.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/ui/headless.h"
#include "mail/message_record.h"
#include "platform/core/app_error.h"
#include "platform/core/file_io.h"
#include "platform/core/prompter.h"
#include "platform/core/registry.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/outbox_copy.h"
#include "viewer/frmDisp.h"

namespace kesrow {
namespace {

int Usage() {
  std::cerr << "usage: view_bench (--message FILE | --data DIR --mailbox N --index M) "
               "[--extract N --to PATH] [--repeat K] [--fill-at-once 1] [--outbox] "
               "[--save-text PATH]\n";
  return 2;
}

frmDisp* NewestViewer() {
  frmDisp* last = nullptr;
  for (forms::Form* f : forms::Forms())
    if (auto* d = dynamic_cast<frmDisp*>(f)) last = d;
  return last;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// VmRSS of /proc/self/status: what the process holds now.
long ResidentKiB() {
  std::string status;
  if (!ReadWholeFile("/proc/self/status", status)) return -1;
  size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

// Measures the longest wait between two answers of the event loop (a timer asks every 50 ms)
// from its start to the last call of Answer.
class FreezeWatch {
 public:
  FreezeWatch() {
    ping_.setInterval(50);
    QObject::connect(&ping_, &QTimer::timeout, [this] { Answer(); });
    ping_.start();
  }
  void Answer() {
    auto now = std::chrono::steady_clock::now();
    longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }
  double Longest() const { return longest_; }

 private:
  QTimer ping_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  double longest_ = 0;
};

int Run(int argc, char** argv) {
  std::string message, to, data, saveText;
  int extract = -1, repeat = 1;
  int64_t mailbox = -1, index = -1;
  bool outbox = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--outbox") {
      outbox = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    std::string v = argv[++i];
    try {
      if (a == "--message") message = v;
      else if (a == "--extract") extract = std::stoi(v);
      else if (a == "--to") to = v;
      else if (a == "--repeat") repeat = std::max(1, std::stoi(v));
      else if (a == "--data") data = v;
      else if (a == "--mailbox") mailbox = std::stoll(v);
      else if (a == "--index") index = std::stoll(v);
      else if (a == "--save-text") saveText = v;
      else if (a == "--fill-at-once") {
        if (v == "1") forms::SetFillInSteps(SIZE_MAX, 0);
      }
      else return Usage();
    } catch (const std::exception&) {
      return Usage();
    }
  }
  const bool stored = !data.empty();
  if (stored == !message.empty() || (stored && (mailbox < 0 || index < 0)) ||
      (extract >= 0) != !to.empty())
    return Usage();

  std::string raw;
  if (!stored && !ReadWholeFile(message, raw)) {
    std::cerr << "cannot read " << message << "\n";
    return 1;
  }
  long beforeKiB = PeakKiB();

  bench::StderrPrompter boxes;  // a failure to open is seen, and nothing waits for a user
  SetPrompter(&boxes);
  std::string dir;
  MsgRecord msg;
  if (stored) {
    bench::UseDataFolder(data);
    // The main window reads the record on its own thread before View: told apart.
    auto r0 = std::chrono::steady_clock::now();
    if (ReadMsg(mailbox, index, msg, false) != ReadOutcome::Read) {
      std::cerr << "message " << index << " of mailbox " << mailbox << " cannot be read\n";
      return 1;
    }
    std::cout << "read from the store: "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r0).count()
              << " ms\n";
  } else {
    // A data folder and settings of its own: nothing of the user's is touched.
    char tmpl[] = "/tmp/view_bench.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    dir = tmpl;
    SetHivePath(dir + "/registry");
    DataFolder = dir + "/";
    LogPath = DataFolder + "kesrow.log";

    // Stored as the store keeps a fetched message: the parsed header and the body.
    msg = ParseMessage(raw);
    raw.clear();
    raw.shrink_to_fit();
  }

  // The composer's copy of a plain message it sent.
  if (outbox) msg.ReplyTo = std::string(kOutboxMarker) + "0";
  const size_t messageBytes = msg.Header.size() + msg.Body.size();
  InstallViewerWindows([] { return int64_t{1}; });
  std::vector<double> times, laidOut, gaps;
  std::vector<long> openKiB, laidOutKiB;
  frmDisp* shown = nullptr;
  for (int k = 0; k < repeat; ++k) {
    if (shown) {
      shown->Unload();
      forms::CollectUnloadedForms();
    }
    // The event loop's answers: the longest wait between two is the longest freeze.
    FreezeWatch watch;
    auto t0 = std::chrono::steady_clock::now();
    // The last opening takes the record, as the main window gives it.
    if (k + 1 == repeat)
      View(std::move(msg), stored ? index : 0);
    else
      View(msg, stored ? index : 0);
    auto t1 = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    openKiB.push_back(ResidentKiB());
    shown = NewestViewer();
    if (!shown) {
      std::cerr << "the message did not open\n";
      if (!dir.empty()) std::filesystem::remove_all(dir);
      return 1;
    }
    // The editor lays out every paragraph, the last one last; the plain view lays out what
    // it shows, the first one first.
    // A big body goes into the box from the event loop first.
    while (shown->BodyFilling())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const QTextDocument* doc = shown->txtRecv.NativeDocument();
    const bool plainView = shown->txtRecv.ShowsPlainView();
    while ((plainView ? doc->firstBlock() : doc->lastBlock()).layout()->lineCount() == 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    laidOut.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    watch.Answer();
    gaps.push_back(watch.Longest());
    laidOutKiB.push_back(ResidentKiB());
  }
  const long laidOutPeakKiB = PeakKiB();

  for (size_t k = 0; k < times.size(); ++k)
    std::printf("open %zu: %.1f ms, laid out %.1f ms, longest freeze %.1f ms; resident %ld KiB "
                "open, %ld KiB laid out\n",
                k + 1, times[k], laidOut[k], gaps[k], openKiB[k], laidOutKiB[k]);
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  std::printf("open median: %.1f ms\n", sorted[sorted.size() / 2]);
  std::printf("message: %zu bytes\n", messageBytes);
  std::printf("parts: %d\n", shown->cboMIME.ListCount());
  for (int i = 0; i < shown->cboMIME.ListCount(); ++i)
    std::printf("  %d%s %s\n", i, i == shown->cboMIME.ListIndex() ? "*" : " ",
                shown->cboMIME.List(i).c_str());
  std::printf("status: %s\n", shown->StatusBar1.Panels(1).Text().c_str());
  std::string_view text = shown->txtRecv.TextView();
  std::printf("shown text (%zu bytes):\n", text.size());
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::printf("\n");

  int rc = 0;
  if (!saveText.empty()) {
    boxes.saveAnswer = saveText;
    FreezeWatch watch;
    auto t0 = std::chrono::steady_clock::now();
    shown->Toolbar1.PerformClick(shown->Toolbar1.Button("Save"));
    auto t1 = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    watch.Answer();
    std::printf("save as text to %s: %.1f ms, longest freeze %.1f ms; %s\n", saveText.c_str(),
                std::chrono::duration<double, std::milli>(t1 - t0).count(), watch.Longest(),
                FileExists(saveText) ? "written" : "not written");
    if (!FileExists(saveText)) rc = 1;
  }
  if (extract >= 0) {
    try {
      auto t0 = std::chrono::steady_clock::now();
      shown->model().ExtractPart(extract, to);
      auto t1 = std::chrono::steady_clock::now();
      std::printf("extract %d to %s: %.1f ms\n", extract, to.c_str(),
                  std::chrono::duration<double, std::milli>(t1 - t0).count());
    } catch (const AppError& e) {
      std::cerr << "extract failed: " << e.number << " " << e.description << "\n";
      rc = 1;
    }
  }
  std::printf("peak memory: %ld KiB (%ld KiB before the message was stored, %ld KiB when laid "
              "out)\n",
              PeakKiB(), beforeKiB, laidOutPeakKiB);
  shown->Unload();
  forms::CollectUnloadedForms();
  SetPrompter(nullptr);
  if (!dir.empty()) std::filesystem::remove_all(dir);
  return rc;
}

}  // namespace
}  // namespace kesrow

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return kesrow::Run(argc, argv);
}
