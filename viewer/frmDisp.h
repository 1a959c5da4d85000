// The viewer window: one stored message, its header labels, its part list, the body and
// the hidden state the viewer's commands read. View (view.h) creates, fills and shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <string_view>

#include "platform/core/progress.h"
#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/rich_text_box.h"
#include "viewer/link_targets.h"
#include "viewer/message_display.h"
#include "viewer/view.h"

namespace kesrow {

// Toolbar1's buttons by position, as the viewer's code addresses them (separators stand at 7
// and 10); commands go by key.
enum class ViewerButton {
  Save = 1, Reply, Forward, Print, Headers, Add,
  Prev = 8, Next,
  GoBack = 11, GoForward, Stop, GoHome
};

class frmDisp : public forms::Form, public ViewerWindow {
 public:
  frmDisp();
  ~frmDisp() override;

  // ViewerWindow
  MessageView& model() override { return model_; }
  void Fill(MessageDisplay display) override;
  void ShowAndFocus() override;
  void Discard() override;
  // On a thread of its own; `then` is posted to the event loop.
  void ReadAside(std::function<void()> read, std::function<void()> then) override;
  // A big message is still being read aside (the window shows once it is), or its body is
  // still going into the box (from the event loop, the progress bar showing how far): Save,
  // Reply, Forward and Print are disabled until it is all in.
  bool BodyFilling() const;

  forms::Toolbar Toolbar1{*this};  // icons set in the constructor
  forms::Line Line1{*this};
  forms::Label lblTo{*this};
  forms::Label lblFrom{*this};
  forms::Label lblSubject{*this};
  forms::Label lblTime{*this};
  forms::ComboBox cboMIME{*this, forms::vbComboDropDownList};
  forms::CommandButton cmdExtract{*this, "&Extract to File"};
  forms::RichTextBox txtRecv{*this};
  forms::ProgressBar Bar{*this};
  forms::StatusBar StatusBar1{*this};
  forms::RichTextBox PrintBox{*this};
  forms::ComboBox txtURL{*this, forms::vbComboDropDown};

  // The state View writes and the viewer's commands read: the message's Reply-To field,
  // its whole header (Headers), the path stem of its part files ("" for a single part) and
  // its number in its mailbox (Prev, Next).
  std::string lblReply, lblHead, lblFile;
  int64_t lblMsgNumb = 0;

 protected:
  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& cancel) override;

 public:
  // Text dropped on the window (public so that a drop can be given without a mouse).
  void Form_OLEDragDrop(const std::string& text) override;

 private:
  class BarView : public ProgressView {
   public:
    explicit BarView(forms::ProgressBar& bar) : bar_(bar) {}
    void Show() override;
    void Set(int percent) override;
    void Hide() override;

   private:
    forms::ProgressBar& bar_;
  };

  void LoadUrlHistory();
  void SaveUrlHistory();
  void ShowBody(BodyDisplay body);
  void SetBodyCommandsEnabled(bool on);
  // The body is all in the box (`whole`), or there was no memory for it.
  void BodyFilled(bool whole);
  // Selects the pending search hit in the box's text.
  void SelectFound();
  // The shown text as the commands take it: the whole message's when the box shows only
  // its beginning.
  std::string BodyText() const;
  // The same without a copy, valid while the box and the model are unchanged; `rtfText` keeps
  // the text of a whole RTF body, which is made for the call.
  std::string_view BodyTextView(std::string& rtfText) const;
  // Resend's body: the rich text of the box, or its plain text; the whole message's when
  // the box shows only its beginning.
  std::string RichOrPlain(bool rich) const;
  void cboMIME_Click();
  void cmdExtract_Click();
  void Toolbar1_ButtonClick(forms::ToolbarButton& button);
  // The commands that hand the message on; each closes the viewer when it has.
  void Reply();
  void Resend();
  void Forward();
  // The commands that stay in the viewer's world.
  void SaveMessage();
  void PrintMessage();
  void AddSender();
  // Opens message `number` of the viewer's own mailbox in a new viewer in this one's place
  // and closes this one; `withSize` stores the width and height for it too.
  void OpenNeighbour(int64_t number, bool withSize);
  // PrintBox holds the shown part with `banner` in front of it, taking its formatting.
  void FillPrintBox(const std::string& banner);

  forms::ImageList toolbarImages_;
  MessageView model_;
  BarView barView_{Bar};
  bool fillingParts_ = false;  // setting the list from code runs no part display
  bool discarded_ = false;     // never shown: nothing of it is remembered
  std::optional<FoundText> pendingFind_;  // selected once the body is all in
  // A message being read aside, and whether its `then` may still run (the window is loaded).
  std::thread reader_;
  bool reading_ = false;
  std::shared_ptr<bool> awaitsReader_ = std::make_shared<bool>(true);
  // Where a held read waits until the window stops it (HoldReadsAside).
  struct ReadGate;
  std::shared_ptr<ReadGate> readGate_;
  void StopReader();
};

// Tests: a read aside that starts while this is on waits until its window stops it, so that
// a window can be closed while its message is being read; and how many reads aside are
// still running, held or not.
void HoldReadsAside(bool hold);
int ReadsAsideRunning();

// Makes View open its messages in frmDisp windows; `currentAccount` gives the main
// window's current account (frmMain.List1's ListIndex). The main window calls it at
// start-up.
void InstallViewerWindows(std::function<int64_t()> currentAccount);

}  // namespace kesrow
