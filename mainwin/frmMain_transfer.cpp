// The main window's side of the mail transfer: the transfer's view of the window, the
// socket control Winsock1, the progress window, and the handlers that start, cancel and
// time the transfers. (The interval caption is the account list's.)
#include <algorithm>

#include "mainwin/frmMain.h"
#include "mainwin/window_openers.h"
#include "platform/core/progress.h"
#include "platform/forms/form.h"
#include "platform/forms/units.h"
#include "store/globals.h"
#include "transfer/feedback.h"
#include "transfer/mail_transfer.h"
#include "transfer/webmail.h"

namespace kesrow {

class frmMain::TransferWiring final : public TransferView, public ProgressView {
 public:
  explicit TransferWiring(frmMain& f) : f_(f), transfer(*this, f.Winsock1), webMail_(transfer.Services(), *this) {
    transfer.SetWebMailCheck(&webMail_);
    InstallTransfer(&transfer);
    SetStatusView(this);
    SetMainBar(this);
  }
  ~TransferWiring() override {
    SetMainBar(nullptr);
    SetStatusView(nullptr);
    InstallTransfer(nullptr);
    transfer.SetWebMailCheck(nullptr);
  }

  // TransferView.
  std::string ServerText() override { return f_.Text2.Text(); }
  std::string UserText() override { return f_.txtUser.Text(); }
  std::string PasswordText() override { return f_.txtPass.Text(); }
  int64_t SelectedAccount() override { return f_.List1.ListIndex(); }
  std::string SelectedAccountText() override {
    int i = f_.List1.ListIndex();
    return i < 0 ? std::string() : f_.List1.List(i);
  }
  int64_t MessageRowCount() override { return f_.lstEmails.Count(); }
  void SetCheckMailCaption(const std::string& c) override { f_.cmdCheckMail.SetCaption(c); }
  void SetCheckMailEnabled(bool e) override { f_.cmdCheckMail.SetEnabled(e); }
  void SetWaitCursor(bool wait) override { f_.SetMousePointer(wait ? forms::vbHourglass : 0); }
  void SetMainCaption(const std::string& c) override { f_.SetCaption(c); }
  void EnableAccountList() override { f_.List1.SetEnabled(true); }
  void FillMsgList() override { f_.FillMsgList(); }
  void MessagesStored(int64_t n, int64_t first, int64_t count) override {
    f_.ShowStoredMessages(n, first, count);
  }
  void ShowReplyDraft(const ReplyDraft& d) override {
    // A new composer with the draft, the caret at d.caret.
    OpenComposer({d.to, d.subject, d.body, d.account,
                  static_cast<size_t>(std::max<int64_t>(d.caret, 0))});
  }
  int IntervalValue() override { return f_.HScroll1.Value(); }
  void SetClockPanels(const std::string& clock, const std::string& date) override {
    f_.StatusBar1.Panels(1).SetText(clock);
    f_.StatusBar1.Panels(2).SetText(date);
  }
  void SetStatusCaption(const std::string& text) override { f_.Label7.SetCaption(text); }

  // ProgressView: the main window's bar (frmMain.Bar).
  void Set(int percent) override { f_.Bar.SetValue(std::clamp(percent, 0, 100)); }

 private:
  frmMain& f_;

 public:
  MailTransfer transfer;

 private:
  WebMailCheck webMail_;
};

MailTransfer& frmMain::Transfer() {
  if (!transfer_)
    transfer_ = {new TransferWiring(*this), [](TransferWiring* w) { delete w; }};
  return transfer_->transfer;
}

// Asking makes no transfer: none made yet is none running.
bool frmMain::TransferRunning() { return transfer_ && transfer_->transfer.Busy(); }

void frmMain::ShowStoredMessages(int64_t n, int64_t first, int64_t count) {
  if (n != List1.ListIndex() || count <= 0) return;
  const int64_t rows = lstEmails.Count();
  if (rows >= first + count) return;  // rebuilt since: the rows are there
  // Rows of other messages, or rows missing before these: the list is built afresh.
  if (rows != first) return FillMsgList();
  forms::ListItem* last = nullptr;
  int64_t i = first;
  for (const auto& values : ReadMessageListSource(n, first)) {
    if (forms::ListItem* row = AddMessageRow(i, values)) last = row;
    ++i;
  }
  ShowUnreadSummary();
  lstEmails.Refresh();
  if (last && lstEmails.Count() >= 2) last->EnsureVisible();
}

void frmMain::cmdCheckMail_Click() { Transfer().cmdCheckMail_Click(); }
void frmMain::mnuQueue_Click() { Transfer().mnuQueue_Click(); }
void frmMain::Timer1_Timer() { Transfer().Timer1_Timer(); }

}  // namespace kesrow
