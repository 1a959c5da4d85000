// "About Kesrow Mail": the program's version and build, the maker's page and System Info.
// A press on its background with Shift, Ctrl or Alt held opens the credits window.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace kesrow {

class frmAbout : public forms::Form {
 public:
  frmAbout();

  forms::PictureBox picIcon;
  forms::Label Label3;
  forms::Label lblBuild;
  forms::Label lblTitle;
  forms::Line Line1_0;  // the etched rule: a white line under a grey one
  forms::Line Line1_1;
  forms::CommandButton cmdOK;
  forms::CommandButton cmdSysInfo;

  void cmdOK_Click();

 protected:
  void Form_Load() override;
  void Form_MouseDown(int button, int shift, double x, double y) override;

 private:
  void cmdSysInfo_Click();
  void Label3_Click();
};

}  // namespace kesrow
