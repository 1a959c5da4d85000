// "Time Sychnonizer": compares the clock with an internet time server and sets it.
#pragma once

#include "accessories/time_check.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/winsock.h"

namespace kesrow {

class frmTime : public forms::Form, private TimeCheckView {
 public:
  frmTime();

  forms::Shape Shape1;  // first, so that it stands behind lblInfo
  forms::Label Label1;
  forms::TextBox txtServer;
  forms::Label Label2;
  forms::Label Label3;
  forms::ComboBox cboHours;
  forms::ComboBox cboMinutes;
  forms::CommandButton Command1;
  forms::CommandButton Command2;
  forms::Label lblInfo;
  forms::Label lblInfo2;
  forms::Timer tmrTime;   // watches a running check for silence
  forms::Timer tmrFlash;  // hides the flash
  forms::Winsock sckTime;

  int32_t serverPort = kTimePort;  // tests point the window at a loopback server
  const TimeCheck& check() const { return check_; }

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void Command1_Click();
  void Command2_Click();
  void SetChecking(bool running) override;
  void ShowResult(const TimeResult& result) override;
  void ClearResult() override;

  TimeCheck check_;
};

}  // namespace kesrow
