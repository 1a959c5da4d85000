// The main window as the transfer and its sessions see it: the account boxes a check reads
// and what a transfer changes there. The main window implements it, tests fake it.
#pragma once

#include <cstdint>
#include <string>

#include "transfer/feedback.h"

namespace kesrow {

struct ReplyDraft;

class TransferView : public StatusView {
 public:
  // The account boxes and lists as they stand (a check uses unsaved edits).
  virtual std::string ServerText() = 0;           // frmMain.Text2
  virtual std::string UserText() = 0;             // frmMain.txtUser
  virtual std::string PasswordText() = 0;         // frmMain.txtPass
  virtual int64_t SelectedAccount() = 0;          // frmMain.List1.ListIndex, -1 for none
  virtual std::string SelectedAccountText() = 0;  // the selected row's text, "" for none
  virtual int64_t MessageRowCount() = 0;          // rows of frmMain.lstEmails
  // What a transfer changes.
  virtual void SetCheckMailCaption(const std::string& caption) = 0;
  virtual void SetCheckMailEnabled(bool enabled) = 0;
  virtual void SetWaitCursor(bool wait) = 0;
  virtual void SetMainCaption(const std::string& caption) = 0;
  virtual void EnableAccountList() = 0;
  virtual void FillMsgList() = 0;
  // A check stored messages first .. first + count - 1 of mailbox N (its list grows by
  // them, batch by batch, instead of being rebuilt after every message).
  virtual void MessagesStored(int64_t mailbox, int64_t first, int64_t count) = 0;
  // A new composer window filled with a filter's reply draft (shown, caret placed, Tag).
  virtual void ShowReplyDraft(const ReplyDraft& draft) = 0;
  // The automatic check timer's controls.
  virtual int IntervalValue() = 0;  // frmMain.HScroll1.Value, minutes
  virtual void SetClockPanels(const std::string& clock, const std::string& date) = 0;
};

}  // namespace kesrow
