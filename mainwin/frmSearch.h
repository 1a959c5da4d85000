// The find window "Search": a text, an account, a start message and the case option,
// handed to the mailbox search; after a hit "Start at:" names the message after it.
#pragma once

#include <cstdint>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "store/mailbox_search.h"

namespace kesrow {

class frmSearch : public forms::Form, public SearchDialog {
 public:
  frmSearch();

  forms::Label lblToFind;
  forms::TextBox txtToFind;
  forms::Label lblUser;
  forms::ComboBox cboUser;
  forms::Label lblMsg;
  forms::ComboBox cboMsg;
  forms::CheckBox chkCase;
  forms::CommandButton cmdFind;

  // How the search reaches into the window.
  int64_t StartAtRowCount() override { return cboMsg.ListCount(); }
  void SelectStartAtRow(int64_t row) override { cboMsg.SetListIndex(static_cast<int>(row)); }
  void Activate() override;

 protected:
  void Form_Load() override;

 private:
  void cboUser_Click();
  void cmdFind_Click();
  // "Start at:" with the subjects of mailbox n, no row selected.
  void FillStartAt(int64_t n);
};

}  // namespace kesrow
