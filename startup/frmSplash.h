// The splash window: name, platform, version and build for a few seconds at start-up. Its
// closing, by its timer, a click or a key, brings the tip of the day, in front of the main
// window once no question is open.
#pragma once

#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace kesrow {

// The main window while it is loaded, else nullptr: the tip of the day opens beside it. The
// program installs it, as start-up sits below the main window and may not reach it.
void SetSplashMainWindow(std::function<forms::Form*()> mainWindow);

class frmSplash : public forms::Form {
 public:
  frmSplash();

  forms::Frame Frame1;
  forms::Image imgLogo;
  forms::Label lblCompanyProduct;
  forms::Label lblProductName;
  forms::Label lblPlatform;
  forms::Label lblVersion;
  forms::Label lblBuild;
  forms::Timer Timer1;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;
  void Form_Click() override { Unload(); }
  void Form_KeyPress(int& keyAscii) override;

 private:
  void Timer1_Timer();
};

}  // namespace kesrow
