// "Signature": the one window where signatures are created, edited, renamed and removed.
// The selected signature is edited in Text1; Save writes both of its files.
#pragma once

#include <cstdint>
#include <string>

#include "accessories/ui/font_change.h"
#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/rich_text_box.h"

namespace kesrow {

// The question the editor asks before changes not saved go: at its close box, and before
// another signature, a new one or a renamed one replaces the text; Yes lets them go.
inline constexpr const char* kDiscardSignatureText = "Discard the changes to this signature?";

// tlbSig's buttons by position (separators at 4 and 8, a gap at 12); commands go by key.
enum class SignatureButton {
  Save = 1, Open, Print,
  Bold = 5, Italic, Underline,
  Left = 9, Center, Right,
  Colour = 13
};

class frmSignature : public forms::Form, public StyledWindow {
 public:
  frmSignature();

  forms::Toolbar tlbSig{*this};
  forms::Line Line1{*this};
  forms::Label lblSize{*this, "Font Size:"};
  forms::TextBox Text2{*this, "8.5"};
  forms::Label lblName{*this, "Font Name:"};
  forms::ComboBox cboFonts{*this, forms::vbComboDropDown};
  forms::RichTextBox Text1{*this};
  forms::ComboBox cboSig{*this, forms::vbComboDropDownList};
  forms::CommandButton cmdAdd{*this, "&Add"};
  forms::CommandButton cmdRemove{*this, "&Remove"};
  forms::CommandButton cmdRename{*this, "&Rename"};

  // What Edit Signatures does: signature 0 selected, showing `richText`.
  void ShowFirstSignature(const std::string& richText);
  // True when the text may go: nothing typed since it was loaded or saved, or the user
  // answered Yes.
  bool MayDiscard();

  // StyledWindow
  void StyleLabelColor(uint32_t color) override;
  void StyleBackColor(uint32_t color) override;
  void StyleFontName(const std::string& name) override;
  void StyleFontSize(double points) override;

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;

 private:
  // What the editor shows now counts as what is stored.
  void KeepShown();
  void FillSignatureList();
  // Selects signature k and loads it, without a question (the caller asked already).
  void SelectSignature(int k);
  void cboSig_Click();
  void cmdAdd_Click();
  void cmdRemove_Click();
  void cmdRename_Click();
  void tlbSig_ButtonClick(forms::ToolbarButton& button);
  void Text1_SelChange();
  void Text2_Change();
  void cboFonts_Change();
  void SaveSignature();
  void OpenFile();

  forms::ImageList toolbarImages_;
  std::string kept_;       // the rich text as loaded or saved last
  int shown_ = -1;         // the signature whose text the editor holds; -1 for none
  bool choosing_ = false;  // the list's choice is being set by the editor itself
  uint32_t colour_ = 0;    // what the colour dialog held last (black at first)
  bool following_ = false;  // the formatting controls are being set from the selection
};

}  // namespace kesrow
