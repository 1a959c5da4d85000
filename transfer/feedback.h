// Status line, progress bars and sounds while mail moves: the main window's status label
// and bar, and the floating progress window that shows the same while a transfer runs.
#pragma once

#include <string>

namespace kesrow {

// The main window's status label. (Its progress bar, frmMain.Bar, is mainBar() of
// platform/core/progress.h.)
class StatusView {
 public:
  virtual ~StatusView() = default;
  virtual void SetStatusCaption(const std::string& text) = 0;  // frmMain.Label7
};

// The floating progress window (frmProgress), which exists at most once. Every call but
// Unload creates it, hidden and placed from its stored position, when it does not exist.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual bool IsVisible() = 0;
  virtual void Show() = 0;                                // modeless, without an owner
  virtual void SetCaption(const std::string& text) = 0;  // frmProgress.Label1
  virtual void SetBar(int percent) = 0;                   // frmProgress.Bar
  virtual void Unload() = 0;                              // stores the position; idempotent
};

// Where SetStatus and SetProgress write besides mainBar(); either may be null. The main
// window gives the status line, the transfer's own windows the floating progress window.
void SetStatusView(StatusView* view);
void SetProgressWindow(ProgressWindow* progress);
inline void SetFeedbackTargets(StatusView* view, ProgressWindow* progress) {
  SetStatusView(view);
  SetProgressWindow(progress);
}

void SetStatus(const std::string& text);
void SetProgress(int percent);
// Plays the wave file in the background, or says on the status line that no sound device
// exists.
void PlaySound(const std::string& path);
// Closes the progress window (the end of every transfer).
void UnloadProgressWindow();

}  // namespace kesrow
