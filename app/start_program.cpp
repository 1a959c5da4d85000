/*
 * Connects the program's real windows to the startup routine. EnvironmentFromArguments collects
 * the command line, the current folder and the program path. StartProgram installs each window
 * family and the view handler, then hands a ProgramWindows adapter to Main, so every install is in
 * place before Main runs. ProgramWindows answers the routine's window questions from frmMain and
 * frmSplash.
 */
#include "app/start_program.h"

#include <unistd.h>

#include <QCoreApplication>

#include "accessories/ui/accessory_windows.h"
#include "composer/spelling.h"
#include "composer/ui/address_windows.h"
#include "composer/ui/composer_windows.h"
#include "mainwin/frmMain.h"
#include "platform/core/file_io.h"
#include "platform/forms/qt_text.h"
#include "startup/frmSplash.h"
#include "store/frmPassword.h"
#include "store/mailbox_search.h"
#include "transfer/ui/filter_windows.h"
#include "transfer/ui/progress_window.h"
#include "viewer/frmDisp.h"
#include "viewer/view.h"

namespace kesrow {
namespace {

class ProgramWindows final : public StartupWindows {
 public:
  // True unless frmMain has asked for the program to end.
  bool CreateMainWindow() override { return !forms::Single<frmMain>().endRequested(); }
  LoaderView& mainView() override { return forms::Single<frmMain>().loaderView(); }
  int64_t MainLeft() override { return forms::Single<frmMain>().Left(); }
  int64_t MainTop() override { return forms::Single<frmMain>().Top(); }
  void PrepareSplash() override { forms::Single<frmSplash>(); }
  void ShowSplashAt(int64_t left, int64_t top) override {
    // A splash that is not loaded is neither moved nor shown.
    frmSplash* splash = forms::IfLoaded<frmSplash>();
    if (!splash) return;
    splash->Move(left, top);
    splash->Show();
  }
};

// Without a loaded main window, viewers get account 0.
int64_t SelectedAccount() {
  frmMain* main = forms::IfLoaded<frmMain>();
  return main ? static_cast<int64_t>(main->List1.ListIndex()) : int64_t{0};
}

}  // namespace

StartupEnvironment EnvironmentFromArguments(int argc, char** argv) {
  StartupEnvironment env;
  for (int i = 1; i < argc; ++i) {
    // Arguments are joined with single spaces and argv[0] is left out: {"prog", "-m", "x"} gives
    // "-m x".
    if (i > 1) env.commandLine += ' ';
    env.commandLine += argv[i];
  }
  char buf[4096];
  // If getcwd fails, for example on a path longer than the 4096-byte buffer, currentFolder stays
  // empty.
  if (getcwd(buf, sizeof buf)) env.currentFolder = buf;
  // The root folder is stored as an empty folder.
  if (env.currentFolder == "/") env.currentFolder.clear();
  env.program = forms::FromQString(QCoreApplication::applicationFilePath());
  return env;
}

bool StartProgram(const StartupEnvironment& env) {
  // Viewers take the account selected in the main window's list.
  InstallViewerWindows(SelectedAccount);
  InstallAccessoryWindows();
  InstallComposerWindows([] {
    frmMain* main = forms::IfLoaded<frmMain>();
    // The composer gets -1 when no main window is loaded, unlike the viewers' 0.
    return main ? static_cast<int64_t>(main->List1.ListIndex()) : int64_t{-1};
  });
  InstallAddressAndSignatureWindows();
  InstallFilterWindows();
  InstallProgressWindow();
  // A locked mailbox asks with "Enter Password".
  InstallPasswordWindow();
  // The splash looks up the main window at the time it asks, and gets nullptr while frmMain is not
  // loaded.
  SetSplashMainWindow([]() -> forms::Form* { return forms::IfLoaded<frmMain>(); });
  // The word file the build writes beside the program; copied into the data folder when
  // the user has none.
  if (!env.program.empty()) SetShippedWordFile(JoinPath(DirName(env.program), "spell.dat"));
  SetViewHandler([](const MsgRecord& msg, int64_t msgIndex, int64_t accountIndex) {
    View(msg, msgIndex, accountIndex);
  });
  // The adapter lives only for this call; Main's result is returned as the program's go-ahead.
  ProgramWindows windows;
  return Main(windows, env);
}

}  // namespace kesrow
