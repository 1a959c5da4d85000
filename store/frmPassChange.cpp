/*
 * Lays out a fixed-size modal window of three masked password rows and two buttons, and hands the
 * typed texts to ChangeMailboxLock for the account the caller's getter names. ShowModal stores the
 * getter and owner in file-level state before showing the single instance and clears both after it
 * closes, so Form_Load and the Okay press may read them only while it is shown.
 */
#include "store/frmPassChange.h"

#include <utility>

#include "platform/forms/pictures.h"
#include "platform/forms/units.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/mailbox_lock.h"

namespace kesrow {
namespace {

// What the next load and press work on; set by ShowModal.
std::function<int64_t()> selectedAccountOf;
const forms::Form* ownerWindow = nullptr;

// Rows are in twips, 420 apart; the label sits 45 below its box's top.
void PlaceRow(forms::Label& label, forms::TextBox& box, int64_t top) {
  label.Move(120, top + 45, 1335, 255);
  box.Move(1500, top, 2535, 315);
  box.SetPasswordChar("*");
}

}  // namespace

frmPassChange::frmPassChange()
    : lblOld(*this, "Old Password:"),
      lblNew(*this, "New Password:"),
      lblConfirm(*this, "Confirm:"),
      txtOld(*this),
      txtNew(*this),
      txtConfirm(*this),
      cmdOK(*this, "&Okay"),
      cmdCancel(*this, "&Cancel") {
  SetCaption("Protect Mailbox");
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbFixedSingle);
  SetMaxButton(false);
  SetWidth(4260);
  SetHeight(2310);

  PlaceRow(lblOld, txtOld, 120);
  PlaceRow(lblNew, txtNew, 540);
  PlaceRow(lblConfirm, txtConfirm, 960);
  cmdOK.Move(1500, 1500, 1215, 375);
  cmdCancel.Move(2820, 1500, 1215, 375);
  // Enter and Esc both leave without a change.
  cmdCancel.SetDefault(true);
  cmdCancel.SetCancel(true);
  txtOld.SetTabIndex(0);
  txtNew.SetTabIndex(1);
  txtConfirm.SetTabIndex(2);
  cmdOK.SetTabIndex(3);
  cmdCancel.SetTabIndex(4);

  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

void frmPassChange::ShowModal(std::function<int64_t()> selectedAccount,
                              const forms::Form* owner) {
  selectedAccountOf = std::move(selectedAccount);
  ownerWindow = owner;
  forms::Single<frmPassChange>().Show(true);
  // The getter may point into the owner; nothing uses it once the window closed.
  selectedAccountOf = nullptr;
  ownerWindow = nullptr;
}

int64_t frmPassChange::SelectedAccount() const {
  return selectedAccountOf ? selectedAccountOf() : -1;
}

void frmPassChange::Form_Load() {
  if (ownerWindow) {
    // Centred on the owner: with owner Left 1000 and Width 8260, a 4260-wide window goes to 1000 +
    // 2000 = 3000.
    Move(ownerWindow->Left() + (ownerWindow->Width() - Width()) / 2,
         ownerWindow->Top() + (ownerWindow->Height() - Height()) / 2);
  } else {
    Move((forms::ScreenWidthTwips() - Width()) / 2, (forms::ScreenHeightTwips() - Height()) / 2);
  }
  const int64_t n = SelectedAccount();
  // With no account or an unlocked mailbox there is no old password to check, so its box is
  // disabled.
  if (n < 0 || !MailboxIsLocked(n)) {
    txtOld.SetEnabled(false);
    txtOld.SetBackColor(0x000000);
  }
}

void frmPassChange::cmdOK_Click() {
  const int64_t n = SelectedAccount();
  // Without a selected account there is no mailbox to protect.
  if (n < 0) {
    Unload();
    return;
  }
  try {
    // A false result keeps the window open for another try; an AppError is logged and also leaves
    // it open.
    if (ChangeMailboxLock(n, txtOld.Text(), txtNew.Text(), txtConfirm.Text())) Unload();
  } catch (const AppError& e) {
    LogError("frmPassChange", "cmdOK_Click", e);
  }
}

}  // namespace kesrow
