// "Protect Mailbox": sets, changes or removes the lock of the mailbox of the account
// selected in the main window at the moment "&Okay" is pressed.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace kesrow {

class frmPassChange : public forms::Form {
 public:
  frmPassChange();

  // Shows the window modally, centred on `owner`; `selectedAccount` gives the AccountIndex
  // the window works on (-1 when no account is selected) each time it is asked.
  static void ShowModal(std::function<int64_t()> selectedAccount, const forms::Form* owner);

  forms::Label lblOld;
  forms::Label lblNew;
  forms::Label lblConfirm;
  forms::TextBox txtOld;
  forms::TextBox txtNew;
  forms::TextBox txtConfirm;
  forms::CommandButton cmdOK;
  forms::CommandButton cmdCancel;

 protected:
  void Form_Load() override;

 private:
  void cmdOK_Click();
  void cmdCancel_Click() { Unload(); }
  int64_t SelectedAccount() const;
};

}  // namespace kesrow
