// The composer window: one outgoing message being written. Every draft gets a window of its
// own (forms::New<frmSend>()); OpenComposer (composer/ui/composer_windows.h) fills and
// shows it. Its design (menus, controls, places, event hook-up) is frmSend_design.cpp; the
// handlers are frmSend.cpp and frmSend_spelling.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "composer/attachments.h"
#include "composer/composer_window.h"

#include "platform/forms/common_controls.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/drop_target.h"
#include "platform/forms/form.h"
#include "platform/forms/menu.h"
#include "platform/forms/rich_text_box.h"
#include "store/send_job.h"

namespace kesrow {

// Where Send hands a message that goes out now: by default QueueSendJob(job, msgId, "U")
// and StartSendSession(account). The check program puts its own in place to see the job.
// The job is handed over by value, moved out of Send.
using SendHandOver = std::function<void(SendJob job, const std::string& msgId, int64_t account)>;
void SetSendHandOver(SendHandOver handOver);  // nullptr restores the default
// The main window's selected account row (-1 for none), read when Send runs.
void SetComposerAccountSource(std::function<int64_t()> selectedAccount);

// Toolbar1's buttons by position (gaps at 5, 9, 13 and 15, a separator at 18); commands go
// by key.
enum class ComposerButton {
  Save = 1, Open, Send, Print,
  Bold = 6, Italic, Underline,
  Left = 10, Center, Right,
  Colour = 14,
  Rtf = 16, Signature,
  Attach = 19, Flush
};

class frmSend : public forms::Form {
 public:
  frmSend();
  ~frmSend() override;

  forms::Toolbar Toolbar1{*this};
  forms::CommandButton cmdAddrBk{Toolbar1, "&Address Book"};
  forms::Line Line1{*this};
  forms::Label Label2{*this, "To:"};
  forms::ComboBox txtTo{*this, forms::vbComboDropDown};
  forms::Label Label1{*this, "Cc:"};
  forms::TextBox txtCC{*this};
  forms::Label Label3{*this, "Subject:"};
  forms::TextBox txtSubject{*this};
  forms::Label lblSize{*this, "Size:"};
  forms::TextBox Text1{*this, "10"};
  forms::Label lblFont{*this, "Font:"};
  forms::ComboBox cboFonts{*this, forms::vbComboDropDown};
  forms::Label Label4{*this, "Attachments"};
  forms::ListBox lstAttach{*this};
  forms::ComboBox cboSig{*this, forms::vbComboDropDownList};
  forms::RichTextBox txtRecv{*this};
  forms::ProgressBar Bar{*this};
  forms::RichTextBox PrintBox{*this};
  forms::ListBox lstSpell{*this};
  // Files dropped on the attachment label and list.
  forms::DropTarget Label4Drop{Label4}, lstAttachDrop{lstAttach};

  forms::Menu mnuMessage;
  forms::Menu mnuSend, mnuQueue, mnuEncrypt, mnuAttach, mnuSave, mnuOpen, mnuRTF, mnuSig,
      mnuAddr, mnuPrint, mnuSep, mnuClose;
  forms::Menu mnuSpell;
  forms::Menu mnuCheckSpell, mnuAdd, mnuRemove, mnuReset, mnuSuggest;
  forms::ControlArray<forms::Menu, forms::Menu> mnuSep2;  // the suggestions; 0 is "(No Suggestions)"

  // The key of the Encrypt command; empty: the message goes out in clear. mnuEncrypt is
  // checked exactly while it is not empty.
  const std::string& EncryptKey() const { return encryptKey_; }
  // The attached files, oldest first, as lstAttach lists them.
  const AttachmentList& Attachments() const { return attachments_; }

  // Runs the command of the button's key, as a press of it does.
  void Toolbar1_ButtonClick(forms::ToolbarButton& button);
  // Send, or in queue mode store the copy in the Outbox to go out with Send Queued. Stops
  // with a box and keeps the window when a check fails; else the window closes.
  void SendMessage(bool queue);

  // The draft holds something the user would lose with the window.
  bool HoldsUnsentText() const;
  // What the window holds now; MarkOpened takes it as what the window opened with, so that
  // closing asks only when the user changed something since.
  ComposerContent Content() const;
  void MarkOpened() { opened_ = Content(); }

  // Handlers, public so that tests can give the events without a mouse.
  void txtTo_OLEDragDrop(const forms::DropData& data);
  void txtCC_OLEDragDrop(const forms::DropData& data);
  void Attachments_OLEDragDrop(const forms::DropData& data);
  void lstAttach_DblClick();
  void lstAttach_KeyPress(int& keyAscii);
  void txtRecv_MouseUp(int button, int shift, double x, double y);

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Resize() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
  void Form_Unload(int& cancel) override;

 private:
  void UpdateCaption();
  void RefillSignatures();
  void ShowFontControls(bool on);
  void txtRecv_SelChange();
  void cboFonts_Click();
  void Text1_Change();
  void mnuEncrypt_Click();
  void mnuSig_Click();
  void mnuRTF_Click();
  void OpenAddressBookWindow();
  void RunButton(const char* key);
  // Close and the close box: true when nothing would be lost or the user agreed to lose it.
  bool MayDiscard();

 public:
  // Attaches one file; a folder or unreadable path gets a box and attaches nothing.
  void AddAttachment(const std::string& path);

 private:
  void FlushAttachments();
  // The document commands of the toolbar.
  void OpenDraft();
  void ChooseColour();
  void SaveDraft();
  void PrintDraft();
  // PrintBox holds the body with `banner` in front of it, taking its formatting.
  void FillPrintBox(const std::string& banner);

  // The Spelling menu (frmSend_spelling.cpp).
  void WireSpelling();
  void mnuCheckSpell_Click();
  void mnuAdd_Click();
  void mnuRemove_Click();
  void mnuReset_Click();
  void mnuSpell_Click();
  void mnuSuggest_Click();
  void mnuSep2_Click(int index);
  void ShowBoxAfterMenu(std::string text);

  forms::ImageList imlToolbarIcons;
  std::string encryptKey_;
  AttachmentList attachments_;  // with this window's own boundary
  ComposerContent opened_;      // empty until MarkOpened: a blank window
  bool followingSelection_ = false;  // the font boxes show the selection: apply nothing back
  // The colour the colour dialog starts from when the selection mixes colours: the last
  // one it started from or gave in this window.
  uint32_t dialogColour_ = 0;
};

}  // namespace kesrow
