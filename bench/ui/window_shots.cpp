// Shows each window that has a toolbar, and the time window, one after another, on the display
// given (run it under `xvfb-run -a`), and saves the screen as the user would see it into
// OUT/<window>.png:
//   window_shots OUT
// The sticky note shows its formatting toolbar. Settings and data live in a folder of their
// own, removed at the end.
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <filesystem>
#include <string>

#include "accessories/frmStickies.h"
#include "accessories/frmTime.h"
#include "bench/ui/headless.h"
#include "composer/frmAddressBook.h"
#include "composer/frmSend.h"
#include "composer/frmSignature.h"
#include "mainwin/frmMain.h"
#include "platform/core/prompter.h"
#include "viewer/frmDisp.h"

namespace kesrow {
namespace {

void Settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool Shoot(forms::Form& w, const std::string& out, const std::string& name) {
  w.Show();
  Settle();
  QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  bool saved = screen.save(QString::fromStdString(out + "/" + name + ".png"));
  std::printf("%s: %s\n", name.c_str(), saved ? "saved" : "not saved");
  w.Unload();
  forms::CollectUnloadedForms();
  return saved;
}

int Run(const std::string& out) {
  char tmpl[] = "/tmp/window_shots.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  bench::UseDataFolder(dir);
  bench::StderrPrompter boxes;
  SetPrompter(&boxes);
  std::filesystem::create_directories(out);

  bool ok = Shoot(forms::New<frmSend>(), out, "frmSend");
  ok &= Shoot(forms::New<frmDisp>(), out, "frmDisp");
  ok &= Shoot(forms::Single<frmAddressBook>(), out, "frmAddressBook");
  ok &= Shoot(forms::Single<frmSignature>(), out, "frmSignature");
  frmStickies& note = forms::New<frmStickies>();
  note.Show();
  note.tlbFormat.SetVisible(true);
  ok &= Shoot(note, out, "frmStickies");
  ok &= Shoot(forms::Single<frmTime>(), out, "frmTime");
  ok &= Shoot(forms::Single<frmMain>(), out, "frmMain");

  SetPrompter(nullptr);
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace kesrow

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_shots OUT\n");
    return 2;
  }
  QApplication app(argc, argv);
  return kesrow::Run(argv[1]);
}
