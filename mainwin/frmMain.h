// The main window: toolbar, the selected account's settings, the account list, the message
// list, status line, progress bar, status bar, tray icon and menus. Its design (controls,
// places, menu table, event hook-up) is frmMain_design.cpp; the handlers are frmMain.cpp
// (frame, account list, message list, mark commands) and the frmMain_*.cpp files beside it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accessories/ui/font_change.h"  // MainWindowParts
#include "mainwin/accounts.h"
#include "mainwin/message_list.h"
#include "platform/forms/common_controls.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/menu.h"
#include "platform/forms/tray.h"
#include "platform/forms/winsock.h"

namespace kesrow {

class LoaderView;

class frmMain : public forms::Form {
 public:
  frmMain();
  ~frmMain() override;

  // --- controls, in the order they stand on the window
  forms::Toolbar tlbMain;
  forms::Line Line1;
  forms::ControlArray<forms::Image> Image1;  // element 0: the background picture
  forms::Label Label8;  // "Reply-to Name:", the caption of txtName
  forms::Label lblReplyTo, Label6, Label1, Label2, Label5;
  forms::Label Label3;  // the check interval caption, not a field label
  forms::TextBox txtName;  // the From name of the account's mails
  forms::TextBox txtReplyTo;
  forms::TextBox Text2;  // the server address
  forms::TextBox txtUser, txtPass;
  forms::CommandButton cmdMMBrowse, cmdMMNone, cmdMMPlay;  // the new-mail sound
  forms::HScrollBar HScroll1;  // the check interval in minutes
  forms::CommandButton cmdCheckMail, cmdHide, cmdAbout;
  forms::CommandButton cmdSave;  // saves the selected account's settings
  forms::CommandButton cmdSend;
  forms::Label Label7;  // the status line
  forms::ListBox List1;  // the account list; its selected row is the current account
  forms::CommandButton cmdRename, cmdAdd, cmdRemove;
  forms::ListView lstEmails;
  forms::ProgressBar Bar;
  forms::StatusBar StatusBar1;
  forms::Label Label4;  // never visible: the caption "KM" Chr(5) refills the message list
  forms::Timer Timer1;
  forms::ImageList ImageList1;       // tray images 1 to 4
  forms::ImageList imlToolbarIcons;  // toolbar images; 4 is also the message rows' icon
  forms::TrayIcon Tray;
  // The file dialog (Comm) is the prompter's.
  forms::Winsock Winsock1;  // carries every mail transfer

  // --- menus
  forms::Menu mnuFile;
  forms::Menu mnuExpand;  // "<--Simplify" or "Expand-->": switches the layout
  forms::Menu mnuAddrBk, mnuSig, mnuFilters, mnuSave;
  forms::Menu mnuRemove;  // "&Disable Tray" / "&Enable Tray", never visible
  forms::Menu mnuSet;  // "S&et As Default": the selected account becomes the default
  forms::Menu mnuAStart;
  forms::Menu mnuStart;  // "A&uto-Start Minimized"
  forms::Menu mnuAMax;
  forms::Menu mnuDEC;  // "&Default Email Client"
  forms::Menu mnuASep, mnuANo;
  forms::Menu mnuOptions, mnuSep, mnuQuit;
  forms::Menu mnuAct;
  forms::Menu mnuSendLog, mnuSendSuggestion, mnuUpdate, mnuTime, mnuSticky, mnuProtect,
      mnuSearch, mnuCheckMail, mnuSend, mnuDelete, mnuView;
  forms::Menu mnuMoveSel;  // "&Move Selected", parent of mnuSep3
  forms::ControlArray<forms::Menu, forms::Menu> mnuSep3;  // Move to: one item per account
  forms::Menu mnuMove;  // "&Copy Selected", parent of mnuSep2
  forms::ControlArray<forms::Menu, forms::Menu> mnuSep2;  // Copy to: one item per account
  forms::Menu mnuSepAc, mnuHide;
  forms::Menu mnuHelp;
  forms::Menu in;  // the captionless entry that holds the message menu
  forms::Menu mnuMsgRght;  // "Message Options", the message pop-up
  forms::Menu mnuRgtOpen, mnuRgtSep, mnuRgtDel, mnuRgtUnr;
  forms::Menu mnuRgtMarkRead;  // "&Mark as Read/Unqueued"
  forms::Menu mnuRgtQueue, mnuRgtHead, mnuRgtInfo;
  forms::Menu mnuQueue;  // "&Send Queued Messages", shown for the Outbox only
  forms::Menu mnuRgtMve;  // "Mo&ve Selected", parent of mnuRgtSep2
  forms::ControlArray<forms::Menu, forms::Menu> mnuRgtSep2;  // Move to: one item per account
  forms::Menu mnuRgtCpy;  // "&Copy Selected", parent of mnuRgtSep1
  forms::ControlArray<forms::Menu, forms::Menu> mnuRgtSep1;  // Copy to: one item per account

  // The mail transfer on Winsock1 (frmMain_transfer.cpp), made on first use.
  class MailTransfer& Transfer();

  // The main window as the start-up's loader fills it.
  LoaderView& loaderView();
  // True when the first start could not create the settings and the program must end.
  bool endRequested() const { return endRequested_; }
  int loadCount() const { return loadCount_; }
  // The row whose account the boxes show; none until the first selection and after Remove.
  std::optional<int> ShownAccount;
  // The key of the row last clicked; emptied at every rebuild of the message list.
  std::string ClickedKey;

  // --- the frame's handlers
  void mnuExpand_Click();
  void mnuHide_Click();
  void cmdHide_Click() { mnuHide_Click(); }
  void cmdSave_Click() { mnuSave_Click(); }
  void cmdSend_Click() { mnuSend_Click(); }
  void mnuRemove_Click();
  void Tray_Click(int button);
  void mnuQuit_Click();
  void tlbMain_ButtonClick(forms::ToolbarButton& button);

  // --- handlers that the account, message-list, command and transfer modules fill
  void List1_Click();
  void List1_DblClick();
  void FillMsgList();
  // Messages first .. first + count - 1 of mailbox n were stored by a check: the list of
  // that mailbox grows by their rows (or is rebuilt when it no longer matches the index).
  void ShowStoredMessages(int64_t n, int64_t first, int64_t count);
  // Once per load, run by the start-up after the first fill: a "mailto:" command line
  // opens a composer for the selected account.
  void OpenMailtoStart();
  void Label4_Change();
  void mnuSave_Click();
  void mnuSend_Click();
  void mnuDelete_Click();
  void mnuHelp_Click();
  void cmdCheckMail_Click();
  void cmdAbout_Click();
  void cmdMMPlay_Click();
  void HScroll1_Change();
  void HScroll1_Scroll();
  void Timer1_Timer();
  void txtPass_GotFocus();
  void cmdAdd_Click();
  void cmdRename_Click();
  void cmdRemove_Click();
  void cmdMMBrowse_Click();
  void cmdMMNone_Click();
  void mnuSet_Click();
  void lstEmails_ItemClick(forms::ListItem& item);
  void lstEmails_ColumnClick(forms::ColumnHeader& column);
  void lstEmails_DblClick();
  void lstEmails_MouseUp(int button, int shift, double x, double y);
  void in_Click();
  void mnuAct_Click();
  void mnuAddrBk_Click();
  void mnuSig_Click();
  void mnuFilters_Click();
  void mnuOptions_Click();
  void mnuStart_Click();
  void mnuAMax_Click();
  void mnuANo_Click();
  void mnuDEC_Click();
  void mnuSendLog_Click();
  void mnuSendSuggestion_Click();
  void mnuUpdate_Click();
  void mnuTime_Click();
  void mnuSticky_Click();
  void mnuProtect_Click();
  void mnuSearch_Click();
  void mnuView_Click();
  void mnuRgtMarkRead_Click();
  void mnuRgtUnr_Click();
  void mnuRgtQueue_Click();
  void mnuRgtHead_Click();
  void mnuRgtInfo_Click();
  void mnuQueue_Click();
  void mnuRgtDel_Click();
  void mnuRgtOpen_Click();
  void mnuMove_Click();  // opens the Copy Selected submenu; does nothing itself
  void mnuRgtSep1_Click(int Index);  // Copy to the account of the element
  void mnuSep2_Click(int Index);     // Copy to the account of the element
  void mnuRgtSep2_Click(int Index);  // Move to the account of the element
  void mnuSep3_Click(int Index);     // Move to the account of the element

 protected:
  void Form_Initialize() override;
  void Form_Load() override;
  void Form_Resize() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;

 private:
  class Loader;
  class FirstStart;
  class TransferWiring;
  MainWindowParts styledParts_;
  void SetCaptionsAndToolTips();
  // Before the program ends: asks when mail is being moved, waits to be sent or is being
  // written; false when the user keeps the program running.
  bool MayEnd();
  // The window's place, size, layout and the list's sort order, as the next start applies them.
  void StoreGeometry();
  void ShowAccountRows(const std::vector<std::string>& rows);
  // The account boxes as they stand (and the sound chosen).
  AccountBoxes BoxesNow() const;
  void ShowUnreadSummary();
  // Adds the row of message i from the values of kListIndexKeys; nullptr when it failed.
  forms::ListItem* AddMessageRow(int64_t i, const std::array<std::string, 5>& values);
  void MarkSelected(MarkKind kind);
  std::vector<int64_t> SelectedMessages();
  // Reads message i of mailbox n for the viewer, marks its row read and shows it; a record
  // that cannot be read is neither marked nor shown.
  void OpenMessage(int n, int64_t i);
  // A check or send is under way (the transfer's own flag).
  bool TransferRunning();
  // The message commands (frmMain_commands.cpp).
  void RebuildAccountMenus(forms::ControlArray<forms::Menu, forms::Menu>& first,
                           forms::ControlArray<forms::Menu, forms::Menu>& second);
  void CopySelected(int target);
  void MoveSelected(int target);

  std::unique_ptr<Loader> loader_;
  // Deleted by frmMain_transfer.cpp, where the wiring is complete.
  std::unique_ptr<TransferWiring, void (*)(TransferWiring*)> transfer_{nullptr, nullptr};
  bool endRequested_ = false;
  int loadCount_ = 0;
  // The boxes as the shown account was shown or saved last: what an edit is measured from.
  AccountBoxes shownBoxes_;
};

}  // namespace kesrow
