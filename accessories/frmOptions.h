// The options dialog: the global settings with a live preview of the appearance. It holds
// the program's font list, which the composer and the signature editor copy.
#pragma once

#include "accessories/options_dialog.h"
#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace kesrow {

class frmOptions : public forms::Form {
 public:
  frmOptions();

  forms::TabStrip tbsOptions;
  forms::PictureBox picOptions;  // the first tab's page, always shown
  forms::Frame fraSample1;
  forms::Label Label1, Label2;
  forms::TextBox txtSmtp, txtEmail;
  forms::Frame fraMessage;
  forms::Label Label3;
  forms::TextBox txtMaxSize;
  forms::CheckBox chkRTF, chkDel, chkSig, chkBack, Check2, Check1;
  forms::Frame fraAppearance;
  forms::Label Label4, Label5, Label6, Label7;
  forms::TextBox Text1;
  forms::ComboBox cboFonts;
  forms::TextBox txtFSize;
  forms::CheckBox chkBold, chkItalic, chkUnderline;
  forms::Label lblFont;  // the preview
  forms::CommandButton Command1, cmdBackGround;
  forms::PictureBox pctMore;  // the second tab's page, over the first
  forms::Frame frmStartup;
  forms::CheckBox chkSplash;
  forms::Label lblSplash;
  forms::HScrollBar HScroll1;
  forms::CheckBox chkTips;
  forms::Frame frmOther;
  forms::CheckBox chkProg;
  forms::Label Label8, Label9;
  forms::TextBox txtName, Text2;
  forms::CommandButton cmdOK, cmdCancel, cmdApply;

  // The ten boxes of the option string, position 1 first.
  std::array<forms::CheckBox*, 10> OptionBoxes();
  // Shows the dialog; a dialog that is loaded already first shows the settings as they are
  // now (the font list stays as built).
  void ShowOptions();

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;
  void Form_KeyDown(int& keyCode, int shift) override;

 private:
  void FillFontList();
  void ShowStoredValues();
  OptionsEntered Entered();
  void cboFonts_Click();
  void txtFSize_Change();
  void HScroll1_Change();
  void chkSplash_Click();
  void Text2_DblClick();
  void tbsOptions_Click();
  void cmdApply_Click();
  void cmdOK_Click();
};

}  // namespace kesrow
