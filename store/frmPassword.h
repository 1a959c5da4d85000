// "Enter Password": asks for the password of a locked mailbox. The answer goes to
// MailboxPassword; the empty text there means the user gave up.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace kesrow {

class frmPassword : public forms::Form {
 public:
  frmPassword();

  forms::Label lblText;
  forms::Label lblPass;
  forms::TextBox txtPass;
  forms::CommandButton cmdOK;
  forms::CommandButton cmdCancel;

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;

 private:
  void cmdOK_Click();
  void cmdCancel_Click();
};

// The lock's questions answered by a modal "Enter Password" window, made anew for every
// question so that a question asked while another is open gets a window of its own.
void InstallPasswordWindow();

}  // namespace kesrow
