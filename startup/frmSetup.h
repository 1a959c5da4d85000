// The setup wizard of the first start: welcome, servers and identity, preferences, done.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "startup/setup_wizard.h"

namespace kesrow {

class frmSetup : public forms::Form {
 public:
  frmSetup();

  forms::Frame Frame1;
  forms::Label lblScript;
  // Servers panel.
  forms::PictureBox pct0;
  forms::Label lblSMTP, lblPOP3, lblStar, lblHotmail, lblEmail, lblName, lblUser, lblPass;
  forms::TextBox txtSMTP, txtPOP3, txtEmail, txtName, txtUser, txtPass;
  // Preferences panel.
  forms::PictureBox pct1;
  forms::CheckBox chkTips, chkSplash, chkProg, chkRTF, chkSig, chkLeave;
  forms::CommandButton Command1;
  forms::CommandButton cmdNext;

  void SavePage();
  const SetupWizard& wizard() const { return wizard_; }

 protected:
  void Form_Load() override;

 private:
  void cmdNext_Click();
  void Command1_Click();
  void TakeControls();
  void ShowPage();

  SetupWizard wizard_;
};

}  // namespace kesrow
