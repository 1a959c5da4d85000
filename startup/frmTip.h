// The tip of the day: one tip drawn at random from the tips file in the help folder.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "startup/tips.h"

namespace kesrow {

class frmTip : public forms::Form {
 public:
  frmTip();

  forms::PictureBox picTip;
  forms::Label lblHeading;
  forms::Label lblTipText;
  forms::CommandButton cmdOK;
  forms::CommandButton cmdNextTip;
  forms::CheckBox chkLoadTipsAtStartup;

  bool LoadTips(const std::string& path);
  void ShowRandomTip();
  void DisplayCurrentTip();
  const TipList& tips() const { return tips_; }

 protected:
  void Form_Load() override;

 private:
  void cmdNextTip_Click() { ShowRandomTip(); }
  void cmdOK_Click() { Unload(); }
  void chkLoadTipsAtStartup_Click();

  TipList tips_;
};

}  // namespace kesrow
