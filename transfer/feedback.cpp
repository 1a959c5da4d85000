/*
 * Keeps the status view and progress window in file-scope pointers and sends each status text and
 * progress value to whichever are set; the main bar always gets the percent. The first progress
 * call shows the hidden window unless the no-progress option is stored.
 */
#include "transfer/feedback.h"

#include "platform/core/progress.h"
#include "platform/core/sound.h"
#include "store/options.h"
#include "transfer/transfer_texts.h"

namespace kesrow {
namespace {

StatusView* statusView = nullptr;
ProgressWindow* progressWindow = nullptr;

}  // namespace

void SetStatusView(StatusView* view) { statusView = view; }
void SetProgressWindow(ProgressWindow* progress) { progressWindow = progress; }

void SetStatus(const std::string& text) {
  if (statusView) statusView->SetStatusCaption(text);
  if (progressWindow) progressWindow->SetCaption(text);
}

void SetProgress(int percent) {
  // Set even when no progress window is attached.
  mainBar().Set(percent);
  if (!progressWindow) return;
  if (!progressWindow->IsVisible()) {
    // The no-progress option keeps the window hidden; a short or missing Opt allows it.
    if (!StoredOption(Option::NoProgress)) progressWindow->Show();
  }
  progressWindow->SetBar(percent);
}

void PlaySound(const std::string& path) {
  // With no wave device the status line says so instead of playing.
  if (sound().WaveDeviceCount() != 0)
    sound().PlayAsync(path);
  else
    SetStatus(txt::S(kStrNoWaveDevices));
}

void UnloadProgressWindow() {
  if (progressWindow) progressWindow->Unload();
}

}  // namespace kesrow
