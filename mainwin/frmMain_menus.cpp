// The main window's menu commands that open other windows, start a new message, ask about
// Help, change the auto-start and default-client entries and prepare the feedback mails;
// the mailbox password and find windows; and the question before the program ends.
#include "mainwin/frmMain.h"
#include "mainwin/frmSearch.h"
#include "mainwin/menu_commands.h"
#include "mainwin/window_openers.h"
#include "platform/forms/application.h"
#include "startup/startup.h"  // LoaderView
#include "store/frmPassChange.h"
#include "transfer/mail_transfer.h"

namespace kesrow {
namespace {

// The program file, as the start-up compares the system's entries with it.
std::string ProgramFile() { return forms::ProgramFilePath(); }

}  // namespace

void frmMain::mnuAddrBk_Click() { OpenAddressBook(); }
void frmMain::mnuSig_Click() { OpenSignatureEditor(ReadSignatureForEditor()); }
void frmMain::mnuFilters_Click() { OpenFilterEditor(); }
void frmMain::mnuOptions_Click() { OpenOptions(); }
void frmMain::mnuUpdate_Click() { OpenUpdateCheck(); }
void frmMain::mnuTime_Click() { OpenTimeCheck(); }
void frmMain::mnuSticky_Click() { OpenStickyNote("New Sticky"); }
void frmMain::cmdAbout_Click() { ShowAbout(); }

void frmMain::mnuSend_Click() {
  // The composer sends from the account selected now (0: the Outbox).
  OpenComposer({"", "", "", std::to_string(List1.ListIndex())});
}

void frmMain::mnuHelp_Click() { AskToOpenHelp(); }

void frmMain::mnuStart_Click() {
  loaderView().SetAutoStartTicks(ChangeAutoStart(ProgramFile(), AutoStartMode::Minimized));
}
void frmMain::mnuAMax_Click() {
  loaderView().SetAutoStartTicks(ChangeAutoStart(ProgramFile(), AutoStartMode::Maximized));
}
void frmMain::mnuANo_Click() {
  loaderView().SetAutoStartTicks(ChangeAutoStart(ProgramFile(), AutoStartMode::None));
}
void frmMain::mnuDEC_Click() {
  mnuDEC.SetChecked(ToggleDefaultClient(ProgramFile(), mnuDEC.Checked()));
}

void frmMain::mnuProtect_Click() {
  // The window asks for the selected account when "&Okay" is pressed, not now.
  frmPassChange::ShowModal([this] { return static_cast<int64_t>(List1.ListIndex()); }, this);
}

void frmMain::mnuSearch_Click() { forms::Single<frmSearch>().Show(); }

void frmMain::mnuSendLog_Click() { SendErrorLog(); }
void frmMain::mnuSendSuggestion_Click() { SendSuggestion(); }

bool frmMain::MayEnd() {
  EndCheck c;
  c.transferRunning = TransferRunning();
  c.mailQueued = !SendQueue.empty();
  c.unsentComposer = ComposersHoldUnsentText();
  return ConfirmEnd(c);
}

}  // namespace kesrow
