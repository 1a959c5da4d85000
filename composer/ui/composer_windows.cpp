#include "composer/ui/composer_windows.h"

#include "composer/frmSend.h"
#include "mainwin/window_openers.h"

namespace kesrow {
namespace {

// The creator's steps: fields into the loaded, hidden window, then show and focus it, then
// the caret, then the account.
void OpenComposerWindow(const ComposeRequest& request) {
  frmSend& w = forms::New<frmSend>();
  if (!w.IsLoaded()) return;
  if (request.bodyIsRtf)
    w.txtRecv.SetTextRTF(request.body);
  else
    w.txtRecv.SetText(request.body);
  w.txtTo.SetText(request.to);
  w.txtSubject.SetText(request.subject);
  w.Show();
  w.SetFocus();
  w.txtTo.SetFocus();  // the window's first control
  if (request.caret) {
    w.txtRecv.SetSelStart(*request.caret);
    w.txtRecv.SetSelLength(0);
    w.txtRecv.SetFocus();
  }
  w.SetTag(request.tag);
  w.MarkOpened();
}

bool AnyComposerHoldsText() {
  for (forms::Form* f : forms::Forms())
    if (auto* w = dynamic_cast<frmSend*>(f); w && w->HoldsUnsentText()) return true;
  return false;
}

}  // namespace

void InstallComposerWindows(std::function<int64_t()> selectedAccount) {
  SetComposerAccountSource(std::move(selectedAccount));
  SetComposerOpener(OpenComposerWindow);
  SetUnsentComposersCheck(AnyComposerHoldsText);
}

}  // namespace kesrow
