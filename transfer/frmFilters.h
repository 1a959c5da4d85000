// "Filtering": the filter editor. It shows one filter of the filter file at a time, number
// FilterNumber, in its controls; only Save Current and Delete Current change the file, and
// moving to another filter or closing drops what was not saved.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "transfer/filter_file.h"

namespace kesrow {

class frmFilters final : public forms::Form {
 public:
  frmFilters();

  forms::Frame Frame1{*this, "Conditions"};
  forms::Label lblKeyBody{Frame1, "Keywords in Body"};
  forms::Label Label1{Frame1, "Keywords in Subject"};
  forms::Label Label2{Frame1, "Keywords in From"};
  forms::Label Label3{Frame1, "Keywords in Entire Header"};
  forms::Label Label5{Frame1, "Keywords in To"};
  forms::Label Label4{Frame1, "Keyword to Add"};
  forms::ComboBox Combo1{Frame1, forms::vbComboDropDownList};  // body
  forms::CommandButton cmdBAdd{Frame1, "Add"};
  forms::CommandButton cmdBDel{Frame1, "Del"};
  forms::ComboBox Combo2{Frame1, forms::vbComboDropDownList};  // subject
  forms::CommandButton cmdSAdd{Frame1, "Add"};
  forms::CommandButton cmdSDel{Frame1, "Del"};
  forms::ComboBox Combo3{Frame1, forms::vbComboDropDownList};  // From
  forms::CommandButton cmdFAdd{Frame1, "Add"};
  forms::CommandButton cmdFDel{Frame1, "Del"};
  forms::ComboBox Combo4{Frame1, forms::vbComboDropDownList};  // entire header
  forms::CommandButton cmdEAdd{Frame1, "Add"};
  forms::CommandButton cmdEDel{Frame1, "Del"};
  forms::ComboBox Combo6{Frame1, forms::vbComboDropDownList};  // To
  forms::CommandButton cmdTAdd{Frame1, "Add"};
  forms::CommandButton cmdTDel{Frame1, "Del"};
  forms::TextBox txtAdd{Frame1};
  forms::OptionButton optAnd{Frame1, "AND"};
  forms::OptionButton optOr{Frame1, "OR"};
  forms::Line Line1{Frame1};  // a thick box around AND and OR
  forms::Line Line2{Frame1};
  forms::Line Line3{Frame1};
  forms::Line Line4{Frame1};
  forms::Line Line5{Frame1};

  forms::Frame Frame2{*this, "Actions"};
  // Each action box keeps its parameter in its Tag: sound file, alert text, target account.
  forms::CheckBox chkSound{Frame2, "Play a sound"};
  forms::CommandButton cmdBrowse{Frame2, "Browse"};
  forms::CommandButton cmdPlay{Frame2, "Play"};
  forms::CheckBox chkAReply{Frame2, "Auto Reply"};
  forms::CheckBox chkAlert{Frame2, "Display text alert"};
  forms::CommandButton cmdEdit{Frame2, "Edit"};
  forms::CommandButton cmdTry{Frame2, "View"};
  forms::CheckBox chkDelete{Frame2, "Delete message"};
  forms::CheckBox chkCopy{Frame2, "Copy message to :"};
  forms::ComboBox Combo5{Frame2, forms::vbComboDropDownList};
  forms::CheckBox chkMove{Frame2, "Copy message to:"};
  forms::ComboBox Combo7{Frame2, forms::vbComboDropDownList};

  forms::Image Image1{*this};  // the help icon, dragged onto a control for its help
  forms::CommandButton cmdSave{*this, "&Save Current"};
  forms::CommandButton cmdBack{*this, "<"};
  forms::CommandButton cmdForward{*this, ">"};
  forms::CommandButton Command1{*this, "&Delete Current"};
  forms::Label lblFilterNumber{*this, "Filter #0"};

  int64_t FilterNumber = 0;

  void SaveItem(int64_t n);  // the shown filter into filt<n>
  void LoadItem(int64_t n);  // the controls from filt<n>

 protected:
  void Form_Load() override;

 private:
  void AddKeyword(forms::ComboBox& list);
  void DelKeyword(forms::ComboBox& list);
  void cmdBrowse_Click();
  void cmdEdit_Click();
  void cmdTry_Click();
  void cmdBack_Click();
  void cmdForward_Click();
  void Command1_Click();
  void ShowNumber();
  FilterDef Shown() const;

  const std::array<forms::ComboBox*, kFilterLists> lists_{&Combo1, &Combo2, &Combo3, &Combo4,
                                                           &Combo6};
};

}  // namespace kesrow
