/*
 * Runs the start: Main creates the hidden main window, runs the loader, fixes the help folder and
 * a stored position, then shows the splash, while the loader fills the main window from the
 * settings. Each step of Main sits in its own SkipIfFails, so one that throws does not stop the
 * next.
 */
#include "startup/startup.h"

#include <algorithm>
#include <cctype>

#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "store/globals.h"
#include "store/options.h"
#include "store/settings.h"

namespace kesrow {

namespace {

void RunLoader(LoaderView& view, const StartupEnvironment& env) {
  NewLine = "\r\n";

  std::string mainPath = ReadSetting("MainPath");
  // With no MainPath the data folder is the Kesrow folder under WindowsFolder(), always ending in
  // a slash so that file names can be appended.
  DataFolder = WithTrailingSlash(IsSet(mainPath) ? mainPath : JoinPath(WindowsFolder(), "Kesrow"));
  MakeDirectories(DataFolder);  // an existing or unmakeable folder is found out where it is used

  LogPath = DataFolder + "kesrow.log";
  SecondTick = 1;
  view.SetTrayToolTip(ProgramTitleWithVersion());

  LocalTime now = clock().Now();
  view.SetStatusPanel(1, ClockPanelText(now));
  view.SetStatusPanel(2, DateText(now));

  // Accounts are read as E0, E1 and so on up to the first unset name, so no account after a gap is
  // listed.
  for (int n = 0;; ++n) {
    std::string name = ReadSetting("E" + std::to_string(n));
    if (!IsSet(name)) break;
    view.AddAccountRow(" " + name);
  }

  int rows = view.AccountRowCount();
  std::string def = ReadSetting("Def");
  std::optional<double> defNumber = IsSet(def) ? NumberFromText(def) : std::nullopt;
  // Def must be a whole number within the rows: with two rows, "1" selects and ticks row 1, while
  // "1.5" or "2" selects row 0 unticked; with no rows nothing is selected.
  if (defNumber && *defNumber == static_cast<int64_t>(*defNumber) && *defNumber >= 0 &&
      *defNumber < rows) {
    view.SelectAccountRow(static_cast<int>(*defNumber));
    view.TickDefaultAccount();
  } else if (rows > 0) {
    view.SelectAccountRow(0);
  }
  view.OpenMailtoStart();

  view.ShowTrayIcon();
  view.SetStatusBarToolTip(ProgramTitleWithVersion());

  std::string posL = ReadSetting("PosL");
  // TwipsOrThrow throws on text it cannot read, which ends the loader at Loader's catch and skips
  // every later step.
  if (IsSet(posL)) view.SetLeft(TwipsOrThrow(posL));
  std::string posT = ReadSetting("PosT");
  if (IsSet(posT)) view.SetTop(TwipsOrThrow(posT));

  SystemEntries entries = ReadSystemEntries(env.program);
  view.SetAutoStartTicks(entries.autoStart);
  view.SetDefaultClientTick(entries.defaultMailClient);

  std::string ex = ReadSetting("Ex");
  if (IsSet(ex)) {
    view.SetWidth(TwipsOrThrow(ex));
    // Only a width of exactly kSimplifiedWidth, 3735, counts as the simplified layout.
    bool simplified = view.Width() == kSimplifiedWidth;
    view.SetLayoutCaption(simplified);
    view.SetStatusPanel(3, VersionPanelText(simplified));
  }

  std::string bar = ReadSetting("Bar");
  if (IsSet(bar)) view.SetProgressBarWidth(TwipsOrThrow(bar));

  if (StoredOption(Option::NoBackground)) view.HideBackgroundPicture();

  if (!IsSet(ReadSetting("HelpPath"))) WriteSetting("HelpPath", env.currentFolder + "/");

  std::string mask = ReadSetting("PMask");
  if (IsSet(mask)) view.SetPasswordChar(mask);

  // Compared after trimming, with case kept; a hidden start returns before the window is shown.
  if (TrimBlanks(env.commandLine) == kHiddenStartSwitch) {
    view.StartHidden();
    return;
  }
  view.ShowAndFocus();
}

}  // namespace

void Loader(LoaderView& view, const StartupEnvironment& env) {
  // Rows in the list mean the loader has already run, so a second call does nothing.
  if (view.AccountRowCount() > 0) return;
  try {
    RunLoader(view, env);
  } catch (const AppError& e) {
    LogError("Mail", "Loader", e);
    // The window is shown even after a failure, and a failure of that too is swallowed.
    SkipIfFails([&] { view.ShowAndFocus(); });
  } catch (const std::exception& e) {
    LogError("Mail", "Loader", err::kDeviceIo, e.what());
    SkipIfFails([&] { view.ShowAndFocus(); });
  }
}

bool Main(StartupWindows& windows, const StartupEnvironment& env) {
  SearchHit = 0;
  CommandLine = env.commandLine;
  bool goOn = true;
  // A throw inside CreateMainWindow leaves goOn true and the start goes on; only a returned false
  // ends it.
  SkipIfFails([&] { goOn = windows.CreateMainWindow(); });
  if (!goOn) return false;

  SkipIfFails([&] { Loader(windows.mainView(), env); });

  SkipIfFails([&] {
    // Read after the loader, which writes HelpPath when it is missing, so unless the loader
    // stopped early the folder comes from the setting.
    std::string help = ReadSetting("HelpPath");
    HelpFolder = WithTrailingSlash(IsSet(help) ? help : env.currentFolder);
  });

  SkipIfFails([&] {
    if (!IsSet(ReadSetting("PosL"))) WriteSetting("PosL", std::to_string(windows.MainLeft()));
  });
  SkipIfFails([&] {
    if (!IsSet(ReadSetting("PosT"))) WriteSetting("PosT", std::to_string(windows.MainTop()));
  });
  SkipIfFails([&] {
    if (!IsSet(ReadSetting("PosW"))) WriteSetting("PosW", std::to_string(kDefaultMainWidth));
  });

  SkipIfFails([&] {
    // Lower-cased here, so "-M" also keeps the splash away.
    bool hidden = LowerCase(TrimBlanks(env.commandLine)) == kHiddenStartSwitch;
    bool off = ReadSetting("Splash") == "0";
    windows.PrepareSplash();
    if (off || hidden) return;
    std::string posL = ReadSetting("PosL"), posT = ReadSetting("PosT");
    // With PosL "1000" and PosT "500" the splash goes to 1000, 2240, kSplashBelowTop under the
    // stored top.
    if (IsSet(posL) && IsSet(posT))
      windows.ShowSplashAt(TwipsOrThrow(posL), TwipsOrThrow(posT) + kSplashBelowTop);
    else
      windows.ShowSplashAt(windows.MainLeft(), windows.MainTop() + kSplashBelowTop);
  });
  return true;
}

}  // namespace kesrow
