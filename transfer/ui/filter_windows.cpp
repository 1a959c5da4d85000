#include "transfer/ui/filter_windows.h"

#include "mainwin/window_openers.h"
#include "transfer/frmFilters.h"

namespace kesrow {

void InstallFilterWindows(std::function<int64_t()> currentAccount) {
  SetFilterEditorAccount(std::move(currentAccount));
  SetFilterEditorOpener([] { forms::Single<frmFilters>().Show(); });
}

}  // namespace kesrow
