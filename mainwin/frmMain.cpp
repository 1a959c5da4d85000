// The main window's own handlers: creation and load, resize, the layouts, hide and restore,
// the tray, Quit and the close box, the toolbar, the account list and the selected account's
// settings, the message list and the mark commands. Its design is frmMain_design.cpp.
#include "mainwin/frmMain.h"

#include <algorithm>

#include "accessories/ui/font_change.h"
#include "accessories/window_geometry.h"
#include "mail/message_record.h"
#include "mainwin/accounts.h"
#include "mainwin/mailto.h"
#include "mainwin/main_layout.h"
#include "mainwin/message_list.h"
#include "mainwin/window_openers.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/prompter.h"
#include "platform/core/string_table.h"
#include "platform/core/typed_work.h"
#include "platform/core/value_text.h"
#include "platform/forms/pictures.h"
#include "platform/forms/units.h"
#include "resources/string_ids.h"
#include "startup/first_run.h"
#include "startup/frmSetup.h"
#include "startup/startup.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/settings.h"
#include "transfer/feedback.h"  // PlaySound
#include "viewer/view.h"

namespace kesrow {

// What the first start needs of the windows.
class frmMain::FirstStart final : public FirstStartWindows {
 public:
  // Gives the first start its default look: Arial at size 8, through the same FontChange that
  // Form_Load uses for a stored font.
  void ApplyDefaultAppearance() override {
    std::string name = "Arial";
    FontChange(name, "8");
  }
  // The wizard is shown modally, so the first-start check goes on only after the wizard has
  // closed.
  void ShowSetupWizard() override { forms::Single<frmSetup>().Show(/*modal=*/true); }
};

// Lets the first-start check use the windows through FirstStart. endRequested_ is set before
// EndProgram(1) so that endRequested() reports it to any caller still looking. Quit and the close
// box end with 0 instead.
void frmMain::Form_Initialize() {
  FirstStart windows;
  if (RunFirstStartCheck(windows) == FirstStartResult::EndProgram) {
    endRequested_ = true;
    forms::EndProgram(1);
  }
}

// The label "10 minutes" set here is only interim: Form_Load calls HScroll1_Change right after
// this, which replaces it with the caption for the scroll bar's actual value.
void frmMain::SetCaptionsAndToolTips() {
  auto S = [](int id) { return LoadResString(id); };
  lblReplyTo.SetCaption(S(kStrReplyToAddress));
  Label6.SetCaption(S(kStrServerAddress));
  Label1.SetCaption(S(kStrUsername));
  Label2.SetCaption(S(kStrPassword));
  Label5.SetCaption(S(kStrSound));
  Label3.SetCaption("10 " + S(kStrMinutes));
  cmdMMBrowse.SetCaption(S(kStrBrowse));
  cmdMMPlay.SetCaption(S(kStrPlaySound));
  cmdMMNone.SetCaption(S(kStrNone));
  cmdCheckMail.SetCaption(S(kStrCheckMail));
  cmdHide.SetCaption(S(kStrHide));
  cmdAbout.SetCaption(S(kStrAbout));
  cmdSave.SetCaption(S(kStrSave));
  cmdSend.SetCaption(S(kStrSendEmail));
  cmdRename.SetCaption(S(kStrRename));
  cmdAdd.SetCaption(S(kStrAdd));
  cmdRemove.SetCaption(S(kStrRemove));
  mnuCheckMail.SetCaption(S(kStrCheckMail));
  mnuHide.SetCaption(S(kStrHide));
  mnuSend.SetCaption(S(kStrSendEmail));
  mnuFile.SetCaption(S(kStrFile));
  mnuAct.SetCaption(S(kStrActions));
  mnuHelp.SetCaption(S(kStrHelp));
  mnuSendLog.SetCaption(S(kStrSendErrorLog));
  mnuSendSuggestion.SetCaption(S(kStrSendSuggestion));
  mnuDelete.SetCaption(S(kStrDeleteSelected));
  mnuView.SetCaption(S(kStrViewSelected));
  mnuAddrBk.SetCaption(S(kStrAddressBook));
  mnuSig.SetCaption(S(kStrEditSignature));
  mnuSave.SetCaption(S(kStrSaveSettings));
  mnuRemove.SetCaption(S(kStrDisableTray));
  mnuSet.SetCaption(S(kStrSetAsDefault));
  mnuOptions.SetCaption(S(kStrOptions));
  mnuQuit.SetCaption(S(kStrQuit));

  Text2.SetToolTipText(S(kStrServerTip));
  txtUser.SetToolTipText(S(kStrUsernameTip));
  txtPass.SetToolTipText(S(kStrPasswordTip));
  cmdCheckMail.SetToolTipText(S(kStrCheckEmail));
  cmdHide.SetToolTipText(S(kStrMinimizeToTray));
  cmdAbout.SetToolTipText(S(kStrAboutKesrowMail));
  cmdSave.SetToolTipText(S(kStrSaveCurrentUser));
  cmdSend.SetToolTipText(S(kStrSendNewEmail));
  cmdRename.SetToolTipText(S(kStrRenameAccount));
  cmdAdd.SetToolTipText(S(kStrAddAccount));
  cmdRemove.SetToolTipText(S(kStrRemoveAccount));
  // Each key must match a key that tlbMain_ButtonClick tests, so that a button's tooltip describes
  // the command it runs.
  const std::pair<const char*, int> tips[] = {
      {"Delete", kStrDeleteSelected}, {"Check Mail", kStrCheckMail},
      {"Help", kStrHelp},             {"Save", kStrSaveCurrentUser},
      {"Send Mail", kStrSendNewEmail}, {"Play Sound", kStrPlaySound},
      {"About", kStrAbout},           {"Hide", kStrMinimizeToTray}};
  for (auto [key, id] : tips) tlbMain.Button(key).SetToolTipText(S(id));
}

// MailtoHandled is reset on every load so that OpenMailtoStart can act once per load. Each stored
// geometry and sort value is optional, and a missing one leaves the design value in place.
void frmMain::Form_Load() {
  ++loadCount_;
  MailtoHandled = false;

  MainWindowStored stored = ReadMainWindowStored();
  if (stored.height) SetHeight(*stored.height);
  if (stored.width) SetWidth(*stored.width);
  if (stored.state) SetWindowState(static_cast<int>(*stored.state));
  if (stored.sortKey) lstEmails.SetSortKey(*stored.sortKey);
  if (stored.sortOrder) lstEmails.SetSortOrder(*stored.sortOrder);
  if (stored.sorted) lstEmails.SetSorted(*stored.sorted);

  // The status line as SetStatus shows it on the main window.
  Label7.SetCaption(LoadResString(kStrWelcome));
  SetCaptionsAndToolTips();

  // A stored font name of "False" leaves the design font; otherwise the stored name and size are
  // applied together.
  std::string fontSize = ReadSetting("FontSize");
  std::string fontName = ReadSetting("FontName");
  if (fontName != "False") FontChange(fontName, fontSize);

  // Replaces the interim interval caption with the one for HScroll1's current value.
  HScroll1_Change();

  // The BGI setting names the background picture file, and IsSet decides whether one was stored.
  std::string bgi = ReadSetting("BGI");
  if (IsSet(bgi)) {
    // A picture that cannot be loaded leaves the window without one.
    if (auto picture = forms::LoadPicture(bgi)) Image1[0].SetPicture(*picture);
  }
}

// A minimised window has no layout to fit, so nothing moves. LayOutMainWindow works every size and
// place out of the current window and control sizes. When it reports laidOut as false, every
// control stays as it is.
void frmMain::Form_Resize() {
  if (WindowState() == forms::vbMinimized) return;
  MainResizeInput in;
  in.width = Width();
  in.height = Height();
  in.accountListLeft = List1.Left();
  in.accountListWidth = List1.Width();
  in.removeWidth = cmdRemove.Width();
  in.renameWidth = cmdRename.Width();
  MainResizeLayout l = LayOutMainWindow(in);
  if (!l.laidOut) return;
  // Each step stands alone: one that fails is skipped.
  if (l.snapWidth) SkipIfFails([&] { SetWidth(*l.snapWidth); });
  if (l.snapHeight) SkipIfFails([&] { SetHeight(*l.snapHeight); });
  SkipIfFails([&] { Bar.SetWidth(l.barWidth); });
  SkipIfFails([&] { lstEmails.SetWidth(l.messageListWidth); });
  SkipIfFails([&] {
    List1.SetVisible(l.accountListVisible);
    if (l.accountListWidth) List1.SetWidth(*l.accountListWidth);
  });
  SkipIfFails([&] { Bar.SetTop(l.barTop); });
  SkipIfFails([&] { lstEmails.SetHeight(l.messageListHeight); });
  SkipIfFails([&] { Line1.SetX2(l.lineRight); });
  // A present removeLeft stands for all three button positions: renameLeft and addLeft are
  // dereferenced on this test alone.
  if (l.removeLeft) {
    SkipIfFails([&] { cmdRemove.SetLeft(*l.removeLeft); });
    SkipIfFails([&] { cmdRename.SetLeft(*l.renameLeft); });
    SkipIfFails([&] { cmdAdd.SetLeft(*l.addLeft); });
  }
}

// SwitchMainLayout picks the other layout from the menu's current caption and returns the new
// caption. It also gives the widths of the window, the bar and the message list, and the text of
// status panel 3.
void frmMain::mnuExpand_Click() {
  // The width cannot be set while maximised or minimised: the window comes back first.
  if (WindowState() != forms::vbNormal) SetWindowState(forms::vbNormal);
  MainLayoutSwitch s = SwitchMainLayout(mnuExpand.Caption());
  mnuExpand.SetCaption(s.caption);
  SetWidth(s.width);
  Bar.SetWidth(s.barWidth);
  lstEmails.SetWidth(s.messageListWidth);
  StatusBar1.Panels(3).SetText(s.versionPanel);
}

// The caption is the state: kRestoreCaption means the window is in the tray. The mailbox password
// is cleared on every hide, even when no tray takes the window. The caption changes only when
// HideToTray succeeds.
void frmMain::mnuHide_Click() {
  if (mnuHide.Caption() != kRestoreCaption) {
    MailboxPassword.clear();
    // Without a tray to come back from, the window is minimised and stays "shown".
    if (forms::HideToTray(*this, Tray)) mnuHide.SetCaption(kRestoreCaption);
  } else {
    forms::RestoreFromTray(*this);
    SetFocus();
    mnuHide.SetCaption(LoadResString(kStrHide));
  }
}

// Any button other than the right one restores the window, exactly as mnuHide's restore branch
// does, and keeps the menu caption in step. The right button pops up the Actions menu instead.
void frmMain::Tray_Click(int button) {
  if (button != forms::vbRightButton) {
    mnuHide.SetCaption(LoadResString(kStrHide));
    forms::RestoreFromTray(*this);
    SetFocus();
    return;
  }
  // The position comes from the screen size in twips and the twips per pixel on each axis.
  PixelPoint p = TrayMenuPosition(forms::ScreenWidthTwips(), forms::ScreenHeightTwips(),
                                  forms::kTwipsPerPixel, forms::kTwipsPerPixel);
  PopupMenu(mnuAct, static_cast<int>(p.x), static_cast<int>(p.y));
}

// A caption equal to the "Disable Tray" text means the tray is on, so this click turns it off. Any
// other caption turns it back on. Hide is enabled and disabled in both the button and the menu, so
// tlbMain_ButtonClick's check on cmdHide follows too.
void frmMain::mnuRemove_Click() {
  if (mnuRemove.Caption() != LoadResString(kStrDisableTray)) {
    mnuRemove.SetCaption(LoadResString(kStrDisableTray));
    Tray.SetVisible(true);
    cmdHide.SetEnabled(true);
    mnuHide.SetEnabled(true);
  } else {
    mnuRemove.SetCaption(kEnableTrayCaption);
    cmdHide.SetEnabled(false);
    Tray.SetVisible(false);
    mnuHide.SetEnabled(false);
  }
}

// If MayEnd refuses, nothing happens. Otherwise the geometry is stored before the program ends, so
// that the next start can apply it.
void frmMain::mnuQuit_Click() {
  if (!MayEnd()) return;
  StoreGeometry();
  forms::EndProgram(0);
}

// Collects what ReadMainWindowStored brings back at the next Form_Load. The bar width and the
// list's sort state are kept along with the window's place.
void frmMain::StoreGeometry() {
  MainWindowGeometry g;
  g.left = Left();
  g.top = Top();
  g.width = Width();
  g.height = Height();
  g.state = static_cast<kesrow::WindowState>(WindowState());
  g.barWidth = Bar.Width();
  g.sortOrder = lstEmails.SortOrder();
  g.sortKey = lstEmails.SortKey();
  g.sorted = lstEmails.Sorted();
  StoreMainWindowGeometry(g);
}

void frmMain::Form_QueryUnload(int& cancel, int unloadMode) {
  // Only the close box asks: at the session's end nobody can answer, and the program's own
  // Unload has decided already.
  if (unloadMode == forms::vbFormControlMenu && !MayEnd()) {
    cancel = 1;
    return;
  }
  // The close box ends the program as Quit does, so it keeps the window's place and layout
  // too; at the session's end nothing is stored.
  if (unloadMode == forms::vbFormControlMenu) StoreGeometry();
  // Every unload that is not cancelled ends the whole program, not just this window.
  forms::EndProgram(0);
}

// A key that matches no command does nothing. Hide runs only while cmdHide is enabled, so the
// toolbar respects a disabled tray.
void frmMain::tlbMain_ButtonClick(forms::ToolbarButton& button) {
  const std::string key = button.Key();
  // An error inside the command ends only that command, and is logged so that it is seen.
  try {
    if (key == "Delete") mnuDelete_Click();
    else if (key == "Help") mnuHelp_Click();
    else if (key == "Save") mnuSave_Click();
    else if (key == "Check Mail") cmdCheckMail_Click();
    else if (key == "Send Mail") mnuSend_Click();
    else if (key == "Play Sound") cmdMMPlay_Click();
    else if (key == "About") cmdAbout_Click();
    else if (key == "Hide" && cmdHide.Enabled()) cmdHide_Click();
  } catch (const AppError& e) {
    LogError("frmMain", "tlbMain_ButtonClick", e);
  } catch (const std::exception& e) {
    // Any other standard exception is logged as an invalid procedure call, with its own message as
    // the text.
    LogError("frmMain", "tlbMain_ButtonClick", err::kInvalidProcedureCall, e.what());
  }
}

// --- the account list and the selected account's settings

void frmMain::List1_Click() {
  // A click on the row already shown returns at once. This keeps unsaved edits when SetListIndex
  // raises the click again, as it does below and in cmdRename_Click.
  const int n = List1.ListIndex();
  if (n < 0 || ShownAccount == n) return;
  // Asks only when an account is shown and its boxes differ from shownBoxes_. A refusal puts the
  // selection back on the edited row.
  if (ShownAccount &&
      !MayDropTypedWork(SwitchingLosesWork(shownBoxes_, BoxesNow()), kDiscardAccountText)) {
    List1.SetListIndex(*ShownAccount);  // back to the row of the edited account
    return;
  }
  ShownAccount = n;
  // Each step stands alone: a value a control cannot take skips only that step.
  SkipIfFails([&] {
    // The boxes are emptied first, so a failed read below shows blanks rather than the previous
    // account's values.
    txtUser.SetText("");
    txtPass.SetText("");
    txtName.SetText("");
    Text2.SetText("");
  });
  // Cleared for the same reason: a sound that cannot be read must not carry over from the previous
  // account.
  NewMailSound.clear();
  AccountBoxes b;
  // If the read fails, b keeps its default values, and the following steps show those.
  SkipIfFails([&] { b = ReadAccountBoxes(n); });
  SkipIfFails([&] { txtName.SetText(b.name); });
  SkipIfFails([&] { txtReplyTo.SetText(b.replyTo); });
  SkipIfFails([&] { txtUser.SetText(b.user); });
  SkipIfFails([&] { txtPass.SetText(b.password); });
  SkipIfFails([&] { HScroll1.SetValue(b.interval); });
  SkipIfFails([&] { Text2.SetText(b.server); });
  NewMailSound = b.sound;
  SkipIfFails([&] { mnuSet.SetChecked(b.isDefault); });
  // Brings the interval caption in line with the value just set.
  SkipIfFails([&] { HScroll1_Scroll(); });
  SkipIfFails([&] {
    // An Outbox row has no server to check, so the server, user, password and Check Mail controls
    // are disabled for it.
    const bool account = !IsOutboxRow(List1.List(n));
    for (forms::Control* c : {static_cast<forms::Control*>(&Text2), static_cast<forms::Control*>(&txtUser),
                              static_cast<forms::Control*>(&txtPass),
                              static_cast<forms::Control*>(&cmdCheckMail)}) {
      c->SetEnabled(account);
    }
    mnuCheckMail.SetEnabled(account);
  });
  // Taken from the controls rather than from b. A value that a control altered or refused is
  // therefore part of the baseline, and only later typing counts as an edit.
  shownBoxes_ = BoxesNow();
  SkipIfFails([&] { FillMsgList(); });
}

void frmMain::List1_DblClick() {
  // Disabled boxes mark the Outbox, so a double-click checks mail only for a real account.
  if (txtUser.Enabled()) cmdCheckMail_Click();
}

void frmMain::ShowAccountRows(const std::vector<std::string>& rows) {
  List1.Clear();
  for (const auto& row : rows) List1.AddItem(row);
}

// The new account gets the index equal to the current count: with rows 0 to 2, it is 3. AddAccount
// returns no row when nothing was added. Selecting the new row raises List1_Click, which shows the
// new account.
void frmMain::cmdAdd_Click() {
  try {
    const int k = List1.ListCount();
    auto row = AddAccount(k);
    if (!row) return;
    List1.AddItem(*row);
    List1.SetListIndex(k);
  } catch (const AppError& e) {
    LogError("frmMain", "cmdAdd", e);
  }
}

void frmMain::cmdRename_Click() {
  try {
    const int n = List1.ListIndex();
    if (n < 0) return;
    if (!RenameAccount(n, List1.List(n))) return;
    // Clear leaves no selection. List1_Click ignores -1, and because ShownAccount still equals n
    // it also ignores the reselection below, so the boxes are not reloaded. The clamp keeps the
    // index in range: with n = 4 and three rows left, row 2 is selected.
    ShowAccountRows(ReadAccountRows());
    // The renamed account stays selected and shown as it was, unsaved edits included.
    if (List1.ListCount() > 0) List1.SetListIndex(std::min(n, List1.ListCount() - 1));
  } catch (const AppError& e) {
    LogError("frmMain", "cmdRename", e);
  }
}

// RemoveAccount receives the row, the last row index, whether a transfer is running and a way to
// unlock a mailbox's message file. When it returns false, the list and the boxes stay unchanged.
void frmMain::cmdRemove_Click() {
  try {
    const int k = List1.ListIndex();
    if (k < 0) return;
    RemoveRequest r;
    r.k = k;
    r.last = List1.ListCount() - 1;
    r.transferRunning = TransferRunning();
    r.unlock = [](int mailbox) { return UnlockMessageFile(mailbox); };
    if (!RemoveAccount(r)) return;
    lstEmails.Clear();
    List1.RemoveItem(k);
    // With no shown account, the next selection loads its boxes without asking about lost edits.
    ShownAccount.reset();
    const int last = List1.ListCount() - 1;
    // The selection must change for the list to show the account now at that row.
    List1.SetListIndex(-1);
    // Removing row 1 of three leaves rows 0 and 1, and row 1 becomes selected.
    if (last >= 0) List1.SetListIndex(last);
  } catch (const AppError& e) {
    LogError("frmMain", "cmdRemove", e);
  }
}

// The saved values become the baseline only when the saved row is the one shown, so switching away
// no longer asks about them.
void frmMain::mnuSave_Click() {
  const int n = List1.ListIndex();
  if (n < 0) return;
  const AccountBoxes b = BoxesNow();
  SaveAccountBoxes(n, b);
  if (ShownAccount == n) shownBoxes_ = b;
}

// isDefault is left at its default value; the default account is stored separately by
// mnuSet_Click.
AccountBoxes frmMain::BoxesNow() const {
  AccountBoxes b;
  b.user = txtUser.Text();
  b.password = txtPass.Text();
  b.interval = HScroll1.Value();
  b.server = Text2.Text();
  b.sound = NewMailSound;
  b.replyTo = txtReplyTo.Text();
  b.name = txtName.Text();
  return b;
}

void frmMain::mnuSet_Click() {
  const int n = List1.ListIndex();
  if (n < 0) return;
  // Only the row position is written under Def.
  WriteSetting("Def", std::to_string(n));
  mnuSet.SetChecked(true);
}

void frmMain::cmdMMBrowse_Click() {
  FileDialogRequest r;
  r.title = "Select Sound File";
  r.filter = "All Files (*.*)|*.*|Sound Files (*.wav)|*.wav";
  // Index 2 preselects the second filter pair, the .wav files. The current sound is the starting
  // file name.
  r.filterIndex = 2;
  r.fileName = NewMailSound;
  auto chosen = prompter().FileDialog(r);
  // A cancelled dialog or an empty choice keeps the current sound.
  if (chosen && !chosen->empty()) NewMailSound = *chosen;
}

void frmMain::cmdMMNone_Click() { NewMailSound.clear(); }

void frmMain::cmdMMPlay_Click() {
  // NewMailSound is part of BoxesNow, so a change made here counts as an unsaved edit, like typing
  // in the boxes.
  if (!NewMailSound.empty()) PlaySound(NewMailSound);
}

void frmMain::txtPass_GotFocus() {
  // Selects the whole password on focus, so typing replaces it.
  txtPass.SetSelStart(0);
  txtPass.SetSelLength(txtPass.Text().size());
}

void frmMain::HScroll1_Change() { Label3.SetCaption(IntervalCaption(HScroll1.Value())); }
// Forwards to Change so the caption follows the thumb while it is being dragged.
void frmMain::HScroll1_Scroll() { HScroll1_Change(); }

// --- the message list

void frmMain::ShowUnreadSummary() {
  int64_t unread = 0;
  // Every row counts toward the total, and a row counts as unread when its Flags cell passes
  // IsUnreadFlag.
  auto rows = lstEmails.Items();
  // Counted from the rows, so the caption always agrees with the Flags column.
  for (forms::ListItem* row : rows) {
    if (IsUnreadFlag(row->SubItem(1))) ++unread;
  }
  // UnreadSummary turns the two counts into the window caption and the tray icon's image and
  // tooltip.
  UnreadSummaryText t = UnreadSummary(static_cast<int64_t>(rows.size()), unread);
  SetCaption(t.caption);
  Tray.SetImage(t.trayImage);
  Tray.SetToolTip(t.trayTip);
}

forms::ListItem* frmMain::AddMessageRow(int64_t i, const std::array<std::string, 5>& values) {
  try {
    // MakeRowCells builds the row key and the cell texts. Image 4 serves as both the large and the
    // small icon.
    ListRowCells c = MakeRowCells(i, values);
    forms::ListItem& row = lstEmails.Add(c.key, c.subject, 4, 4);
    row.SetSubItem(1, c.flag);
    row.SetSubItem(2, c.from);
    row.SetSubItem(3, c.date);
    row.SetSubItem(4, c.size);
    return &row;
  } catch (const AppError&) {
    // A row that cannot be built is left out, and the caller keeps going.
    return nullptr;
  }
}

void frmMain::FillMsgList() {
  const int n = List1.ListIndex();
  lstEmails.Clear();
  // ClickedKey is emptied here so that a double-click after a rebuild cannot open a row from the
  // old list.
  ClickedKey.clear();
  if (n >= 0) {
    std::vector<std::array<std::string, 5>> source;
    try {
      source = ReadMessageListSource(n);
    } catch (const AppError&) {
      // An index that cannot be read gives an empty list.
    }
    // i counts every source entry, including those whose row failed, so each row's index stays
    // equal to its message's position in the index.
    int64_t i = 0;
    forms::ListItem* last = nullptr;
    for (const auto& values : source) {
      if (forms::ListItem* row = AddMessageRow(i, values)) last = row;
      ++i;
    }
    ShowUnreadSummary();
    lstEmails.Refresh();
    // Scrolls to the last row added, but only when the list has at least two rows.
    if (last && lstEmails.Count() >= 2) last->EnsureVisible();
  } else {
    // With no account selected, the summary counts an empty list.
    ShowUnreadSummary();
  }
}

void frmMain::OpenMailtoStart() {
  if (MailtoHandled) return;
  // The flag is set before parsing, so even a command line that does not parse is handled only
  // once per load.
  MailtoHandled = true;
  if (auto m = ParseMailto(CommandLine)) {
    // The composer receives the selected row index as text, which is -1 when no account is
    // selected.
    OpenComposer({m->to, m->subject, m->body, std::to_string(List1.ListIndex())});
  }
}

void frmMain::Label4_Change() {
  // Label4 serves only as a signal: any caption other than this one is ignored.
  if (Label4.Caption() == std::string("KM\x05")) FillMsgList();
}

void frmMain::lstEmails_ItemClick(forms::ListItem& item) { ClickedKey = item.Key(); }

void frmMain::lstEmails_ColumnClick(forms::ColumnHeader& column) {
  // SortAfterColumnClick works out the next column and order from the current sort state and the
  // clicked column. The list is always left sorted.
  SortState now{lstEmails.SortKey(), lstEmails.SortOrder(), lstEmails.Sorted()};
  SortState next = SortAfterColumnClick(now, column.Index());
  lstEmails.SetSortOrder(next.order);
  lstEmails.SetSorted(true);
  lstEmails.SetSortKey(next.column);
}

void frmMain::lstEmails_DblClick() {
  // The empty area, or a row of a list since rebuilt, opens nothing.
  forms::ListItem* row = ClickedKey.empty() ? nullptr : lstEmails.Find(ClickedKey);
  if (!row) return;
  // A negative index means the key names no message.
  const int64_t i = RowIndex(ClickedKey);
  const int n = List1.ListIndex();
  if (i < 0 || n < 0) return;
  OpenMessage(n, i);
}

void frmMain::OpenMessage(int n, int64_t i) {
  MsgRecord record;
  // When the record cannot be read, nothing is marked and no viewer opens.
  if (!ReadMessageForView(n, i, record)) return;
  // Found after the read: reading marks the record, and the list may have been rebuilt.
  forms::ListItem* row = lstEmails.Find(RowKey(i));
  // Only an unread "U" flag becomes "R"; other flags stay as they are.
  if (row && row->SubItem(1) == "U") {
    row->SetSubItem(1, "R");
    ShowUnreadSummary();
  }
  View(std::move(record), i);
}

// The Send Queued Messages entry is shown only while the Outbox row is selected.
void frmMain::in_Click() { mnuQueue.SetVisible(IsOutboxRow(List1.Text())); }

// --- mark commands

std::vector<int64_t> frmMain::SelectedMessages() {
  // Taken before the first change, in message order, so a rebuild of the list while a
  // command runs cannot make it skip rows.
  std::vector<int64_t> selected;
  // Rows whose key gives no message index are skipped. Sorting puts the result in ascending
  // message order, whatever the list's current sort.
  for (forms::ListItem* row : lstEmails.Items()) {
    int64_t i = RowIndex(row->Key());
    if (i >= 0 && row->Selected()) selected.push_back(i);
  }
  std::sort(selected.begin(), selected.end());
  return selected;
}

// The progress bar is reset around Read and Unread marks but left alone for Queued. Each row is
// found again by key in case the list was rebuilt. MarkedFlag returns no flag when the mark would
// change nothing, and such rows are skipped.
void frmMain::MarkSelected(MarkKind kind) {
  const int n = List1.ListIndex();
  if (n < 0) return;
  if (kind != MarkKind::Queued) Bar.SetValue(0);
  const std::vector<int64_t> selected = SelectedMessages();
  for (int64_t i : selected) {
    try {
      forms::ListItem* row = lstEmails.Find(RowKey(i));
      if (!row) continue;
      auto flag = MarkedFlag(kind, row->SubItem(1));
      if (!flag) continue;
      // The index is written before the row, so the row shows only a flag that has been stored.
      WriteIndexFlag(n, i, *flag);
      row->SetSubItem(1, *flag);
      ShowUnreadSummary();
    } catch (const AppError& e) {
      // One row that fails does not stop the others.
      LogError("frmMain", "MarkSelected", e);
    }
  }
  if (kind != MarkKind::Queued) Bar.SetValue(0);
}

// Opens every selected message in turn; a failure is logged and the next message is still opened.
void frmMain::mnuView_Click() {
  const int n = List1.ListIndex();
  if (n < 0) return;
  const std::vector<int64_t> selected = SelectedMessages();
  for (int64_t i : selected) {
    try {
      OpenMessage(n, i);
    } catch (const AppError& e) {
      LogError("frmMain", "mnuView", e);
    }
  }
}

// The three pop-up mark commands differ only in the kind passed to MarkSelected.
void frmMain::mnuRgtMarkRead_Click() { MarkSelected(MarkKind::Read); }
void frmMain::mnuRgtUnr_Click() { MarkSelected(MarkKind::Unread); }
void frmMain::mnuRgtQueue_Click() { MarkSelected(MarkKind::Queued); }

}  // namespace kesrow
