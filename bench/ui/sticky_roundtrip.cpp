// Opens a .stk file in a real sticky note (offscreen unless a display is set) through its
// Open button and saves it through its Save button, as the user does:
//   sticky_roundtrip IN OUT
// Prints the title and the body the note shows, then the time Open took, the time until the
// body was laid out (its last paragraph has its lines, as the event loop lays it out in steps)
// and the peak memory on standard error. Exits 1 when the note could not open or save the file.
#include <sys/resource.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "accessories/frmStickies.h"
#include "bench/ui/headless.h"
#include "platform/core/prompter.h"
#include "platform/core/registry.h"
#include "store/settings.h"

namespace kesrow {
namespace {

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

int Run(const std::string& in, const std::string& out) {
  // Settings of its own: the note's place is not written into the user's.
  char tmpl[] = "/tmp/sticky_roundtrip.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  SetHivePath(dir + "/registry");
  if (auto key = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*key);
  bench::StderrPrompter boxes;  // a box is a failure; its text goes to standard error
  boxes.openAnswer = in;
  boxes.saveAnswer = out;
  SetPrompter(&boxes);

  long beforeKiB = PeakKiB();
  frmStickies& note = forms::New<frmStickies>();
  auto t0 = std::chrono::steady_clock::now();
  note.tlbFormat.PerformClick(note.tlbFormat.Button("Open"));
  auto t1 = std::chrono::steady_clock::now();
  const QTextDocument* doc = note.txtStick.NativeDocument();
  while (doc->lastBlock().layout()->lineCount() == 0)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  auto t2 = std::chrono::steady_clock::now();
  int rc = boxes.boxes ? 1 : 0;
  if (!rc) {
    note.tlbFormat.PerformClick(note.tlbFormat.Button("Save"));
    rc = boxes.boxes ? 1 : 0;
  }
  std::printf("title: %s\n", note.lblTitle.Caption().c_str());
  std::string body = note.txtStick.Text();
  std::printf("body (%zu bytes):\n%s\n", body.size(), body.c_str());
  std::fprintf(stderr, "open: %.1f ms, laid out %.1f ms\n",
               std::chrono::duration<double, std::milli>(t1 - t0).count(),
               std::chrono::duration<double, std::milli>(t2 - t0).count());
  std::fprintf(stderr, "peak memory: %ld KiB (%ld KiB before the note)\n", PeakKiB(), beforeKiB);
  std::fprintf(stderr, "laid-out height: %.0f px in %d paragraphs\n", doc->size().height(),
               doc->blockCount());
  note.Unload();
  forms::CollectUnloadedForms();
  SetPrompter(nullptr);
  SetHivePath("");
  std::filesystem::remove_all(dir);
  return rc;
}

}  // namespace
}  // namespace kesrow

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sticky_roundtrip IN OUT\n");
    return 2;
  }
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return kesrow::Run(argv[1], argv[2]);
}
