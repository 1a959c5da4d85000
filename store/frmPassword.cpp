/*
 * Asks for a locked mailbox's password in a modal window and passes it on through the global
 * MailboxPassword: Okay copies the box, while Cancel and the close box clear it. The file's
 * prompter, registered by InstallPasswordWindow, clears the global, shows a new window and reads
 * the result back.
 */
#include "store/frmPassword.h"

#include "platform/forms/pictures.h"
#include "platform/forms/units.h"
#include "store/globals.h"
#include "store/mailbox_lock.h"

namespace kesrow {
namespace {

constexpr const char* kPasswordText =
    "This mailbox has been locked. Enter the correct password for read and delete access to "
    "the current mailbox. The password will be cached until you quit or minimize Kesrow to the "
    "system tray.";

class WindowLockPrompter final : public LockPrompter {
 public:
  std::optional<std::string> AskPassword() override {
    // The window's buttons set MailboxPassword; the close box leaves it as it was, empty.
    MailboxPassword.clear();
    forms::New<frmPassword>().Show(true);
    // An Okay with an empty box therefore also reads as giving up.
    if (MailboxPassword.empty()) return std::nullopt;
    return MailboxPassword;
  }
};
// A namespace-scope object, so it lasts for the whole program and the pointer handed to
// SetLockPrompter keeps pointing at it.
WindowLockPrompter windowLockPrompter;

}  // namespace

frmPassword::frmPassword()
    : lblText(*this, kPasswordText),
      lblPass(*this, "Current Password:"),
      txtPass(*this),
      cmdOK(*this, "&Okay"),
      cmdCancel(*this, "&Cancel") {
  SetCaption("Enter Password");
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbFixedSingle);
  SetMaxButton(false);
  SetWidth(5190);
  SetHeight(2250);

  lblText.Move(120, 120, 4935, 855);
  lblText.SetWordWrap(true);
  lblPass.Move(120, 1110, 1455, 255);
  txtPass.Move(1620, 1065, 3435, 315);
  txtPass.SetPasswordChar("*");
  cmdOK.Move(2460, 1560, 1215, 375);
  cmdOK.SetDefault(true);
  cmdCancel.Move(3840, 1560, 1215, 375);
  cmdCancel.SetCancel(true);
  txtPass.SetTabIndex(0);
  cmdOK.SetTabIndex(1);
  cmdCancel.SetTabIndex(2);

  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

void frmPassword::Form_Load() {
  // Centred on the screen, since this window has no owner.
  Move((forms::ScreenWidthTwips() - Width()) / 2, (forms::ScreenHeightTwips() - Height()) / 2);
}

void frmPassword::Form_QueryUnload(int&, int unloadMode) {
  // The close box gives up, as Cancel does.
  if (unloadMode == forms::vbFormControlMenu) MailboxPassword.clear();
}

void frmPassword::cmdOK_Click() {
  MailboxPassword = txtPass.Text();
  Unload();
}

void frmPassword::cmdCancel_Click() {
  MailboxPassword.clear();
  Unload();
}

void InstallPasswordWindow() { SetLockPrompter(&windowLockPrompter); }

}  // namespace kesrow
