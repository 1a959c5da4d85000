#include "transfer/ui/filter_windows.h"

#include "mainwin/window_openers.h"
#include "transfer/feedback.h"
#include "transfer/frmFilters.h"
#include "transfer/frmProgress.h"

namespace kesrow {

void InstallFilterWindows() {
  SetFilterEditorOpener([] { forms::Single<frmFilters>().Show(); });
}

void InstallProgressWindow() {
  static ProgressWindowForm progress;
  SetProgressWindow(&progress);
}

}  // namespace kesrow
