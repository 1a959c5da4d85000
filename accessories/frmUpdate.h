// "Check for Kesrow Mail Update": asks the maker's server for the latest build.
#pragma once

#include "accessories/update_check.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/winsock.h"

namespace kesrow {

class frmUpdate : public forms::Form, private UpdateCheckView {
 public:
  frmUpdate();

  forms::Frame frmYou;
  forms::Label lbl1;
  forms::Label lblCVersion;
  forms::Label lbl2;
  forms::Label lblCBuild;
  forms::Frame frmLatest;
  forms::Label lbl3;
  forms::Label lblLVersion;
  forms::Label lbl4;
  forms::Label lblLBuild;
  forms::Frame f;
  forms::Label lblCon;
  forms::CommandButton Command1;
  forms::Label lblStat;
  forms::Label Label2;
  forms::Timer tmrSilence;  // watches a running check
  forms::Winsock Sock;

  // Tests point the window at a loopback server.
  std::string serverHost = kUpdateHost;
  int32_t serverPort = kUpdatePort;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void Command1_Click();
  void Label2_Click();
  void ShowFindings(const UpdateFindings& findings) override;
  void CheckEnded() override;
  void ClearResult() override;

  UpdateCheck check_;
};

}  // namespace kesrow
