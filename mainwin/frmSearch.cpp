#include "mainwin/frmSearch.h"

#include <string>
#include <vector>

#include "mail/header.h"
#include "mainwin/accounts.h"
#include "mainwin/frmMain.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/forms/pictures.h"
#include "store/mailbox_store.h"

namespace kesrow {

frmSearch::frmSearch()
    : lblToFind(*this, "Text to find:"),
      txtToFind(*this),
      lblUser(*this, "Search in:"),
      cboUser(*this, forms::vbComboDropDownList),
      lblMsg(*this, "Start at:"),
      cboMsg(*this, forms::vbComboDropDownList),
      chkCase(*this, "Ignore case"),
      cmdFind(*this, "&Find") {
  SetCaption("Search");
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbFixedToolWindow);
  SetMinButton(false);
  SetMaxButton(false);
  SetShowInTaskbar(false);
  SetWidth(4620);
  SetHeight(1590);

  lblToFind.Move(60, 75, 1035, 255);
  txtToFind.Move(1140, 30, 3390, 315);
  lblUser.Move(60, 435, 1035, 255);
  cboUser.Move(1140, 390, 3390, 315);
  lblMsg.Move(60, 795, 1035, 255);
  cboMsg.Move(1140, 750, 3390, 315);
  chkCase.Move(1140, 1140, 1815, 315);
  cmdFind.Move(3330, 1125, 1200, 345);
  txtToFind.SetTabIndex(0);
  cboUser.SetTabIndex(1);
  cboMsg.SetTabIndex(2);
  chkCase.SetTabIndex(3);
  cmdFind.SetTabIndex(4);

  cboUser.Click = [this] { cboUser_Click(); };
  cmdFind.Click = [this] { cmdFind_Click(); };
}

void frmSearch::Form_Load() {
  try {
    cboUser.Clear();
    // The account list's rows without the blank it puts before each name.
    for (const std::string& row : ReadAccountRows()) cboUser.AddItem(row.substr(1));
    frmMain* main = forms::IfLoaded<frmMain>();
    const int current = main ? main->List1.ListIndex() : -1;
    if (current >= 0 && current < cboUser.ListCount()) cboUser.SetListIndex(current);
    // Opens with "Start at:" blank: the search then starts at the first message.
    FillStartAt(current);
  } catch (const AppError& e) {
    LogError("frmSearch", "Form_Load", e);
  }
}

void frmSearch::FillStartAt(int64_t n) {
  cboMsg.Clear();
  if (n < 0) return;
  for (const std::vector<std::string>& keys : ReadTocList(n, {"Subject"})) {
    const std::string& subject = keys.at(0);
    cboMsg.AddItem(subject.empty() ? "No subject" : DecodedField(subject));  // as the list
  }
}

void frmSearch::cboUser_Click() {
  try {
    FillStartAt(cboUser.ListIndex());
    if (cboMsg.ListCount() > 0) cboMsg.SetListIndex(0);
  } catch (const AppError& e) {
    LogError("frmSearch", "cboUser_Click", e);
  }
}

void frmSearch::cmdFind_Click() {
  try {
    // The start row goes as a copy: the search's own adjustment of it stays there.
    const int64_t start = cboMsg.ListIndex();
    FindInMail(txtToFind.Text(), chkCase.Value() != 0, start, cboUser.ListIndex(), this);
  } catch (const AppError& e) {
    LogError("frmSearch", "cmdFind_Click", e);
  }
}

void frmSearch::Activate() {
  // The user may have closed the window while the viewer opened.
  if (IsLoaded()) SetFocus();
}

}  // namespace kesrow
