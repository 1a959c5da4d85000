// The main window's commands that open the mailbox password and find windows.
#include "mainwin/frmMain.h"
#include "mainwin/frmSearch.h"
#include "store/frmPassChange.h"

namespace kesrow {

void frmMain::mnuProtect_Click() {
  // The window asks for the selected account when "&Okay" is pressed, not now.
  frmPassChange::ShowModal([this] { return static_cast<int64_t>(List1.ListIndex()); }, this);
}

void frmMain::mnuSearch_Click() { forms::Single<frmSearch>().Show(); }

}  // namespace kesrow
