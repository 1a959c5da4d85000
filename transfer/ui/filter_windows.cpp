/*
 * Registers a filter-editor opener that shows the form forms::Single returns for frmFilters.
 */
#include "transfer/ui/filter_windows.h"

#include "mainwin/window_openers.h"
#include "transfer/frmFilters.h"

namespace kesrow {

void InstallFilterWindows() {
  SetFilterEditorOpener([] { forms::Single<frmFilters>().Show(); });
}

}  // namespace kesrow
