// The main window's message commands: Delete, Copy and Move to another account, the header
// and information boxes, the account submenus and the message pop-up.
#include "mainwin/frmMain.h"
#include "mail/message_record.h"
#include "mainwin/accounts.h"
#include "mainwin/message_commands.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/prompter.h"
#include "platform/core/string_table.h"
#include "platform/forms/units.h"
#include "resources/string_ids.h"
#include "store/mailbox_store.h"

namespace kesrow {
namespace {

using forms::Menu;

// Messages the command could not remove: the mailbox is as it was, and the log says why.
void ReportNotRemoved(const char* subroutine, int64_t mailbox, const std::vector<int64_t>& asked,
                      const DeleteResult& r, const std::string& aftermath) {
  // Names the message given by failedAt, or else the first one asked for: asked = {3, 7} with
  // failedAt = -1 reports message 3. Both callers pass a non-empty list.
  const bool gaveUp = r.outcome == DeleteOutcome::GaveUp;
  const int64_t message = r.failedAt >= 0 ? r.failedAt : asked.front();
  const char* why = gaveUp               ? "the mailbox password was not given"
                    : r.failedAt >= 0    ? "its record is not what the mailbox index says"
                                         : "the mailbox files could not be read or written";
  LogError("frmMain", subroutine, gaveUp ? err::kPermissionDenied : err::kDeviceIo,
           "Message " + std::to_string(message) + " of mailbox " + std::to_string(mailbox) +
               " was not removed: " + why + "; " + aftermath);
}

}  // namespace

// Unloads elements from the top down to 1, keeping element 0, then loads element j for account row
// j - 1. This is why the Sep handlers subtract 1 from their Index. LiteralMenuCaption turns each
// row's text into the menu caption.
void frmMain::RebuildAccountMenus(forms::ControlArray<Menu, Menu>& first,
                                  forms::ControlArray<Menu, Menu>& second) {
  for (int i = first.UBound(); i >= 1; --i) {
    if (first.Exists(i)) first.Unload(i);
    if (second.Exists(i)) second.Unload(i);
  }
  for (int j = 1; j <= List1.ListCount(); ++j) {
    const std::string caption = LiteralMenuCaption(List1.List(j - 1));
    first.Load(j).SetCaption(caption);
    second.Load(j).SetCaption(caption);
  }
}

void frmMain::lstEmails_MouseUp(int button, int shift, double x, double y) {
  (void)shift;
  // The submenus are rebuilt on every mouse-up, before the button test, so they match the account
  // list whatever happens next.
  RebuildAccountMenus(mnuRgtSep1, mnuRgtSep2);
  if (button != forms::vbRightButton) return;
  mnuQueue.SetVisible(IsOutboxRow(List1.Text()));
  // Works out the pop-up position from the click point within the list, adding the window's and
  // the list's offsets and converting with the twips per pixel on each axis.
  PixelPoint p = MessagePopupPosition(x, y, Left(), Top(), lstEmails.Left(), lstEmails.Top(),
                                      forms::kTwipsPerPixel, forms::kTwipsPerPixel);
  PopupMenu(mnuMsgRght, static_cast<int>(p.x), static_cast<int>(p.y));
}

// Opening the Actions menu refreshes its Copy and Move submenus from the account list.
void frmMain::mnuAct_Click() { RebuildAccountMenus(mnuSep2, mnuSep3); }

void frmMain::mnuMove_Click() {}

void frmMain::mnuRgtDel_Click() { mnuDelete_Click(); }
void frmMain::mnuRgtOpen_Click() { mnuView_Click(); }

// Asks for confirmation before doing anything. The selection is taken before the bar resets and
// before any removal.
void frmMain::mnuDelete_Click() {
  try {
    if (prompter().MsgBox(LoadResString(kStrDeleteSelectedMessage), MsgButtons::OkCancel) !=
        MsgResult::Ok)
      return;
    const int n = List1.ListIndex();
    const RowSelection selection{lstEmails.Count(), SelectedMessages()};
    Bar.SetValue(0);
    if (n >= 0) {
      // The bar counts the rows; the selected messages then go in one removal.
      std::vector<int64_t> chosen;
      WalkSelectedRows(
          selection, [this](int v) { Bar.SetValue(v); },
          [&](int64_t row, int64_t) {
            chosen.push_back(row);
            return RowStep::Kept;
          });
      if (!chosen.empty()) {
        MailboxChangedHold hold;  // the list is rebuilt once below
        // DeleteMsgs removes all the chosen messages in one call. Any outcome other than Removed
        // leaves the mailbox unchanged and is logged.
        const DeleteResult r = DeleteMsgs(n, chosen);
        if (r.outcome != DeleteOutcome::Removed)
          ReportNotRemoved("mnuDelete", n, chosen, r, "no selected message was removed");
        hold.Discard();
      }
    }
    // Rebuilds even when no account is selected or nothing was chosen.
    FillMsgList();
    Bar.SetValue(0);
  } catch (const AppError& e) {
    LogError("frmMain", "mnuDelete", e);
  }
}

// The outcome of each copy is not checked. The source mailbox is unchanged, so the list is not
// refilled.
void frmMain::CopySelected(int target) {
  const int n = List1.ListIndex();
  if (n < 0 || target < 0) return;
  try {
    Bar.SetValue(0);
    for (int64_t i : SelectedMessages()) CopyStoredMessage(n, i, target);
    Bar.SetValue(0);
  } catch (const AppError& e) {
    LogError("frmMain", "mnuCopy", e);
  }
}

// An account index below zero, from element 0 or an unset target, does nothing.
void frmMain::MoveSelected(int target) {
  const int n = List1.ListIndex();
  if (n < 0 || target < 0) return;
  try {
    const RowSelection selection{lstEmails.Count(), SelectedMessages()};
    Bar.SetValue(0);
    // Every copy is stored first; then the sources of the stored copies go in one removal,
    // which rebuilds the list through MailboxChanged.
    std::vector<int64_t> copied;
    WalkSelectedRows(
        selection, [this](int v) { Bar.SetValue(v); },
        [&](int64_t, int64_t index) {
          // A record not read (a password given up) or not stored elsewhere stays.
          if (CopyStoredMessage(n, index, target) == CopyOutcome::Copied) copied.push_back(index);
          return RowStep::Kept;
        });
    bool notRemoved = false;
    if (!copied.empty()) {
      const DeleteResult r = DeleteMsgs(n, copied);
      notRemoved = r.outcome != DeleteOutcome::Removed;
      if (notRemoved)
        ReportNotRemoved("mnuMove", n, copied, r,
                         "no selected message was removed, and their copies stay in mailbox " +
                             std::to_string(target));
    }
    Bar.SetValue(0);
    // After a successful removal, MailboxChanged rebuilds the list. Only a failed removal or an
    // error needs the explicit refill.
    if (notRemoved) FillMsgList();
  } catch (const AppError& e) {
    LogError("frmMain", "mnuMove", e);
    FillMsgList();
  }
}

// Element 1 stands for account row 0.
void frmMain::mnuRgtSep1_Click(int Index) { CopySelected(Index - 1); }
void frmMain::mnuSep2_Click(int Index) { CopySelected(Index - 1); }
void frmMain::mnuRgtSep2_Click(int Index) { MoveSelected(Index - 1); }
void frmMain::mnuSep3_Click(int Index) { MoveSelected(Index - 1); }

// Shows the header of the first selected message only. GetMsg's result is not checked, so an
// unreadable message shows an empty header.
void frmMain::mnuRgtHead_Click() {
  const int n = List1.ListIndex();
  const std::vector<int64_t> selected = SelectedMessages();
  if (n < 0 || selected.empty()) return;
  MsgRecord record;  // stays empty when the message cannot be read
  GetMsg(n, selected.front(), record);
  prompter().MsgBox(record.Header, MsgButtons::Ok);
}

// Like the header command: MessageInfoText describes the first selected message's record, which
// stays empty when the message cannot be read.
void frmMain::mnuRgtInfo_Click() {
  const int n = List1.ListIndex();
  const std::vector<int64_t> selected = SelectedMessages();
  if (n < 0 || selected.empty()) return;
  MsgRecord record;
  GetMsg(n, selected.front(), record);
  prompter().MsgBox(MessageInfoText(record), MsgButtons::Ok);
}

}  // namespace kesrow
