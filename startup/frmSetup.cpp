/*
 * Builds the setup wizard window and binds it to a SetupWizard: the constructor lays out both
 * panels in the same rectangle, and ShowPage lets the wizard's state choose the script, the
 * visible panel and whether Next is enabled. Next and Finish first copy every control into the
 * wizard with TakeControls, then let the wizard move on or write the settings.
 */
#include "startup/frmSetup.h"

#include "platform/forms/pictures.h"
#include "startup/first_run.h"

namespace kesrow {
namespace {

// The label is right-justified in the left column and its box starts at 2760; the label sits 30
// lower because it is 255 high against the box's 315.
void Row(forms::Label& label, forms::TextBox& box, int64_t top, const char* caption) {
  label.SetCaption(caption);
  label.SetAlignment(forms::vbRightJustify);
  label.Move(0, top + 30, 2640, 255);
  box.Move(2760, top, 3255, 315);
}

void Check(forms::CheckBox& box, int64_t top, const char* caption, int value) {
  box.SetCaption(caption);
  box.Move(600, top, 4800, 315);
  box.SetValue(value);
}

}  // namespace

// Members are built in declaration order, and each parent (the form, Frame1, pct0, pct1) is
// declared before its children, so every child gets a parent that is already constructed.
frmSetup::frmSetup()
    : Frame1(*this, "Welcome to Kesrow Mail"),
      lblScript(Frame1),
      pct0(Frame1),
      lblSMTP(pct0),
      lblPOP3(pct0),
      lblStar(pct0, "*"),
      lblHotmail(pct0),
      lblEmail(pct0),
      lblName(pct0),
      lblUser(pct0),
      lblPass(pct0),
      txtSMTP(pct0),
      txtPOP3(pct0),
      txtEmail(pct0),
      txtName(pct0),
      txtUser(pct0),
      txtPass(pct0),
      pct1(Frame1),
      chkTips(pct1),
      chkSplash(pct1),
      chkProg(pct1),
      chkRTF(pct1),
      chkSig(pct1),
      chkLeave(pct1),
      Command1(*this, "&Finish"),
      cmdNext(*this, "&Next >") {
  SetCaption("Kesrow Mail Setup");
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbFixedDialog);
  SetMinButton(false);
  SetMaxButton(false);
  SetWidth(7230);
  SetHeight(5610);

  Frame1.Move(120, 60, 6975, 4500);
  Frame1.SetFontBold(true);
  lblScript.Move(120, 300, 6735, 1215);
  lblScript.SetWordWrap(true);
  lblScript.SetFontBold(false);

  pct0.Move(120, 1560, 6735, 2820);
  pct0.SetBorderStyle(0);
  pct0.SetVisible(false);
  Row(lblSMTP, txtSMTP, 0, "Outgoing (SMTP) Mail Server:");
  Row(lblPOP3, txtPOP3, 405, "Incoming (POP3) Mail Server:");
  lblStar.Move(6075, 435, 195, 255);
  lblStar.SetFontBold(true);
  lblHotmail.SetCaption("* For a Hotmail account, type the Hotmail web-mail host here.");
  lblHotmail.Move(2760, 735, 3900, 255);
  lblHotmail.SetFontSize(7);
  Row(lblEmail, txtEmail, 1035, "Your Email Address:");
  Row(lblName, txtName, 1440, "Your Name:");
  Row(lblUser, txtUser, 1845, "Username:");
  Row(lblPass, txtPass, 2250, "Password:");
  txtPass.SetPasswordChar("*");
  // Matches the SMTP value the SetupWizard constructor sets, so the first copy from the controls
  // changes nothing.
  txtSMTP.SetText(PlaceholderServer);
  txtSMTP.SetToolTipText(kWizardSmtpExample);

  pct1.Move(120, 1560, 6735, 2820);
  pct1.SetBorderStyle(0);
  pct1.SetVisible(false);
  // These ticks equal the SetupPreferences defaults: all on except Leave Mail on Server.
  Check(chkTips, 0, "Enable Tip of the Day", 1);
  Check(chkSplash, 405, "Enable Splash Screen", 1);
  Check(chkProg, 810, "Disable Floating Progress Bar", 1);
  Check(chkRTF, 1215, "Send RTF By Default", 1);
  Check(chkSig, 1620, "Send Signature by Default", 1);
  Check(chkLeave, 2025, "Leave Mail on Server", 0);

  Command1.Move(5760, 4680, 1335, 375);
  cmdNext.Move(4320, 4680, 1335, 375);
  Command1.Click = [this] { Command1_Click(); };
  cmdNext.Click = [this] { cmdNext_Click(); };
}

void frmSetup::Form_Load() {
  // A fresh wizard puts the page back to welcome each time the window loads, while the boxes keep
  // what they show.
  wizard_ = SetupWizard();
  ShowPage();
}

void frmSetup::TakeControls() {
  wizard_.servers = {txtSMTP.Text(), txtPOP3.Text(), txtEmail.Text(),
                     txtName.Text(), txtUser.Text(), txtPass.Text()};
  // Only a value of 1 reads as ticked; any other value reads as off.
  wizard_.preferences = {chkTips.Value() == 1, chkSplash.Value() == 1, chkProg.Value() == 1,
                         chkRTF.Value() == 1,  chkSig.Value() == 1,    chkLeave.Value() == 1};
}

void frmSetup::ShowPage() {
  lblScript.SetCaption(wizard_.script());
  pct0.SetVisible(wizard_.serversVisible());
  pct1.SetVisible(wizard_.preferencesVisible());
  cmdNext.SetEnabled(!wizard_.done());
}

void frmSetup::cmdNext_Click() {
  TakeControls();
  // Taken before Next changes the page; focus moves to the SMTP box only on arrival at the servers
  // page, after ShowPage has made its panel visible.
  bool toServers = wizard_.page() == SetupWizard::kWelcome;
  wizard_.Next();
  ShowPage();
  if (toServers) txtSMTP.SetFocus();
}

void frmSetup::SavePage() {
  TakeControls();
  wizard_.SavePage();
}

void frmSetup::Command1_Click() {
  // After the last Next the wizard's page stays on preferences, so Finish there writes the
  // preferences; on the welcome page it writes nothing.
  SavePage();
  Unload();
}

}  // namespace kesrow
