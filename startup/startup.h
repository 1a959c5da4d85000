// Start-up: the start routine Main and the loader, which fill the program's globals and
// bring the main window up. The windows take part through the small interfaces below.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/desktop_integration.h"

namespace kesrow {

inline constexpr const char* kHiddenStartSwitch = "-m";
inline constexpr int64_t kSimplifiedWidth = 3735;  // the main window's narrowest width
inline constexpr int64_t kDefaultMainWidth = 7965;  // PosW written when none is stored
inline constexpr int64_t kSplashBelowTop = 1740;    // the splash window's offset under PosT

struct StartupEnvironment {
  std::string commandLine;    // the arguments as one text
  std::string currentFolder;  // without a trailing "/"
  std::string program;        // the program file's full path
};

// The main window as the loader fills it.
class LoaderView {
 public:
  virtual ~LoaderView() = default;
  virtual int AccountRowCount() = 0;
  virtual void AddAccountRow(const std::string& text) = 0;
  virtual void SelectAccountRow(int row) = 0;  // runs the account list's selection handling
  virtual void TickDefaultAccount() = 0;
  virtual void SetTrayToolTip(const std::string& text) = 0;
  virtual void ShowTrayIcon() = 0;
  virtual void SetStatusPanel(int panel, const std::string& text) = 0;  // panels 1 to 3
  virtual void SetStatusBarToolTip(const std::string& text) = 0;
  virtual void SetLeft(int64_t twips) = 0;
  virtual void SetTop(int64_t twips) = 0;
  virtual void SetWidth(int64_t twips) = 0;
  virtual int64_t Width() = 0;
  virtual void SetAutoStartTicks(AutoStartMode mode) = 0;
  virtual void SetDefaultClientTick(bool ticked) = 0;
  // The Expand menu item's caption: "Expand-->" when simplified, "<--Simplify" otherwise.
  virtual void SetLayoutCaption(bool simplified) = 0;
  virtual void SetProgressBarWidth(int64_t twips) = 0;
  virtual void HideBackgroundPicture() = 0;
  virtual void SetPasswordChar(const std::string& mask) = 0;
  virtual void ShowAndFocus() = 0;
  // The hidden start: the window stays in the tray; where the desktop has no tray it is
  // shown minimised instead, so the program can always be reached.
  virtual void StartHidden() = 0;
  // After the account's first fill: a "mailto:" command line opens its composer, once.
  virtual void OpenMailtoStart() = 0;
};

// The windows as the start routine drives them.
class StartupWindows {
 public:
  virtual ~StartupWindows() = default;
  // Creates the main window: the first-start check, then its load; it stays hidden.
  // False when the program must end at once (the settings could not be created).
  virtual bool CreateMainWindow() = 0;
  virtual LoaderView& mainView() = 0;
  virtual int64_t MainLeft() = 0;
  virtual int64_t MainTop() = 0;
  // Creates the splash window; its load starts its timer, or closes it at once (and so
  // brings the tip of the day) when the splash is switched off.
  virtual void PrepareSplash() = 0;
  virtual void ShowSplashAt(int64_t left, int64_t top) = 0;
};

// The loader: globals, data folder, account list, tray, clock, place, menu ticks, layout,
// and the main window shown unless the start is hidden. Does nothing once the account list
// holds rows. An error ends it through LogError; the main window is then shown all the same,
// so that a failed start never leaves a process without a window or a tray icon.
void Loader(LoaderView& view, const StartupEnvironment& env);

// The start routine. False when the program must end at once.
bool Main(StartupWindows& windows, const StartupEnvironment& env);

}  // namespace kesrow
