#include "mainwin/frmMain.h"

#include <algorithm>

#include "accessories/ui/font_change.h"
#include "accessories/window_geometry.h"
#include "mainwin/accounts.h"
#include "mainwin/mailto.h"
#include "mainwin/main_layout.h"
#include "mainwin/message_list.h"
#include "mainwin/pending_services.h"
#include "platform/core/prompter.h"
#include "platform/core/string_table.h"
#include "platform/forms/pictures.h"
#include "platform/forms/units.h"
#include "startup/first_run.h"
#include "startup/frmSetup.h"
#include "startup/startup.h"
#include "store/app_error.h"
#include "store/error_log.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/msg_record.h"
#include "store/settings.h"
#include "store/value_text.h"
#include "transfer/feedback.h"  // PlaySound
#include "viewer/view.h"

namespace kesrow {
namespace {

using forms::Menu;

constexpr uint32_t kDarkGreen = 0x008000;
constexpr uint32_t kWhite = 0xFFFFFF;

void Place(forms::Control& c, int64_t left, int64_t top, int64_t width, int64_t height) {
  c.Move(left, top, width, height);
}

void LabelAt(forms::Label& l, int64_t top, const std::string& text) {
  l.SetCaption(text);
  l.SetAlignment(forms::vbRightJustify);
  l.SetForeColor(kWhite);
  l.SetBackStyle(0);
  l.Move(0, top + 30, 1500, 255);
}

}  // namespace

// The main window as the loader fills it.
class frmMain::Loader final : public LoaderView {
 public:
  explicit Loader(frmMain& f) : f_(f) {}
  int AccountRowCount() override { return f_.List1.ListCount(); }
  void AddAccountRow(const std::string& text) override { f_.List1.AddItem(text); }
  void SelectAccountRow(int row) override { f_.List1.SetListIndex(row); }
  void TickDefaultAccount() override { f_.mnuSet.SetChecked(true); }
  void SetTrayToolTip(const std::string& text) override { f_.Tray.SetToolTip(text); }
  void ShowTrayIcon() override { f_.Tray.SetVisible(true); }
  void SetStatusPanel(int panel, const std::string& text) override {
    f_.StatusBar1.Panels(panel).SetText(text);
  }
  void SetStatusBarToolTip(const std::string& text) override { f_.StatusBar1.SetToolTipText(text); }
  void SetLeft(int64_t twips) override { f_.SetLeft(twips); }
  void SetTop(int64_t twips) override { f_.SetTop(twips); }
  void SetWidth(int64_t twips) override { f_.SetWidth(twips); }
  int64_t Width() override { return f_.Width(); }
  void SetAutoStartTicks(AutoStartMode mode) override {
    f_.mnuStart.SetChecked(mode == AutoStartMode::Minimized);
    f_.mnuAMax.SetChecked(mode == AutoStartMode::Maximized);
    f_.mnuANo.SetChecked(mode == AutoStartMode::None);
  }
  void SetDefaultClientTick(bool ticked) override { f_.mnuDEC.SetChecked(ticked); }
  void SetLayoutCaption(bool simplified) override {
    f_.mnuExpand.SetCaption(LoadResString(simplified ? 30 : 29));
  }
  void SetProgressBarWidth(int64_t twips) override { f_.Bar.SetWidth(twips); }
  void HideBackgroundPicture() override { f_.Image1[0].SetVisible(false); }
  void SetPasswordChar(const std::string& mask) override { f_.txtPass.SetPasswordChar(mask); }
  void ShowAndFocus() override {
    f_.Show();
    f_.SetFocus();
  }
  void StartHidden() override { forms::HideToTray(f_, f_.Tray); }

 private:
  frmMain& f_;
};

// What the first start needs of the windows.
class frmMain::FirstStart final : public FirstStartWindows {
 public:
  void ApplyDefaultAppearance() override {
    std::string name = "Arial";
    FontChange(name, "8");
  }
  void ShowSetupWizard() override { forms::Single<frmSetup>().Show(/*modal=*/true); }
};

frmMain::frmMain()
    : tlbMain(*this),
      Line1(*this),
      Image1(*this),
      Label8(*this), lblReplyTo(*this), Label6(*this), Label1(*this), Label2(*this),
      Label5(*this), Label3(*this),
      txtName(*this), txtReplyTo(*this), Text2(*this), txtUser(*this), txtPass(*this),
      cmdMMBrowse(*this), cmdMMNone(*this), cmdMMPlay(*this),
      HScroll1(*this),
      cmdCheckMail(*this), cmdHide(*this), cmdAbout(*this), cmdSave(*this), cmdSend(*this),
      Label7(*this, "Welcome to Kesrow Mail"),
      List1(*this),
      cmdRename(*this), cmdAdd(*this), cmdRemove(*this),
      lstEmails(*this),
      Bar(*this),
      StatusBar1(*this),
      Label4(*this),
      Timer1(*this, 1000, true),
      Tray(*this),
      mnuFile(*this, "&File"),
      mnuExpand(mnuFile, LoadResString(29)),
      mnuAddrBk(mnuFile, "&Address Book", "Ctrl+A"),
      mnuSig(mnuFile, "&Edit Signature", "Ctrl+S"),
      mnuFilters(mnuFile, "O&pen Filters", "Ctrl+W"),
      mnuSave(mnuFile, "&Save Settings", "Ctrl+T"),
      mnuRemove(mnuFile, "&Disable Tray", "Ctrl+Y"),
      mnuSet(mnuFile, "S&et As Default", "Ctrl+D"),
      mnuAStart(mnuFile, "&Auto-Start"),
      mnuStart(mnuAStart, "A&uto-Start Minimized"),
      mnuAMax(mnuAStart, "Auto-Start &Maximized"),
      mnuDEC(mnuAStart, "&Default Email Client"),
      mnuASep(mnuAStart, "-"),
      mnuANo(mnuAStart, "&No Auto-Start"),
      mnuOptions(mnuFile, "&Options", "Ctrl+O"),
      mnuSep(mnuFile, "-"),
      mnuQuit(mnuFile, "&Quit", "Ctrl+F4"),
      mnuAct(*this, "&Actions"),
      mnuSendLog(mnuAct, "&Send Error Log", "F6"),
      mnuSendSuggestion(mnuAct, "S&end Suggestion", "F4"),
      mnuUpdate(mnuAct, "&Check for Update"),
      mnuTime(mnuAct, "&Internet Time Synch", "F12"),
      mnuSticky(mnuAct, "&New Sticky", "Ctrl+K"),
      mnuProtect(mnuAct, "&Protect Mailbox", "Ctrl+P"),
      mnuSearch(mnuAct, "&Find in Emails", "F3"),
      mnuCheckMail(mnuAct, "&Check Mail", "Ctrl+B"),
      mnuSend(mnuAct, "S&end Email", "Ctrl+Q"),
      mnuDelete(mnuAct, "&Delete Selected", "Ctrl+L"),
      mnuView(mnuAct, "&View Selected", "F2"),
      mnuMoveSel(mnuAct, "&Move Selected"),
      mnuSep3(mnuMoveSel),
      mnuMove(mnuAct, "&Copy Selected"),
      mnuSep2(mnuMove),
      mnuSepAc(mnuAct, "-"),
      mnuHide(mnuAct, "&Hide", "Ctrl+J"),
      mnuHelp(*this, "Help"),
      in(*this, ""),
      mnuMsgRght(in, "Message Options"),
      mnuRgtOpen(mnuMsgRght, "&Open Selected"),
      mnuRgtSep(mnuMsgRght, "-"),
      mnuRgtDel(mnuMsgRght, "&Delete Selected", "Del"),
      mnuRgtUnr(mnuMsgRght, "M&ark as Unread", "Ctrl+U"),
      mnuRgtMarkRead(mnuMsgRght, "&Mark as Read/Unqueued", "Ctrl+R"),
      mnuRgtQueue(mnuMsgRght, "Ma&rk as Queued", "Alt+Backspace"),
      mnuRgtHead(mnuMsgRght, "&View Header", "Ctrl+H"),
      mnuRgtInfo(mnuMsgRght, "V&iew Message Info", "Ctrl+I"),
      mnuQueue(mnuMsgRght, "&Send Queued Messages"),
      mnuRgtMve(mnuMsgRght, "Mo&ve Selected"),
      mnuRgtSep2(mnuRgtMve),
      mnuRgtCpy(mnuMsgRght, "&Copy Selected"),
      mnuRgtSep1(mnuRgtCpy),
      loader_(std::make_unique<Loader>(*this)) {
  SetCaption("Kesrow Mail v.80");
  SetIcon(ProgramIcon());
  SetBackColor(kDarkGreen);
  Move(1005, 1200, 7845, 7455);

  for (int i = 1; i <= 4; ++i) ImageList1.Add(TrayImage(i));
  ImageList1.SetImageSize(32, 32);
  Tray.SetImageList(&ImageList1);
  Tray.SetImage(1);

  // Toolbar: keys and images from the design; tool-tips are set at load.
  imlToolbarIcons.SetImageSize(24, 24);
  tlbMain.SetImageList(&imlToolbarIcons);
  for (const char* key :
       {"Delete", "Check Mail", "Help", "Save", "Send Mail", "Play Sound", "About", "Hide"}) {
    tlbMain.AddButton(key, forms::tbrDefault, imlToolbarIcons.Add(ToolbarImage(key), key));
  }
  tlbMain.ButtonClick = [this](forms::ToolbarButton& b) { tlbMain_ButtonClick(b); };

  Line1.SetPoints(0, 420, 7360, 420);
  Line1.SetBorderColor(0);
  Image1[0].Move(0, 420, 495, 435);
  Image1[0].ZOrder(1);

  LabelAt(Label8, 540, "Reply-to Name:");
  LabelAt(lblReplyTo, 870, "Reply-to Address:");
  LabelAt(Label6, 1200, "Server Address:");
  LabelAt(Label1, 1530, "Username:");
  LabelAt(Label2, 1860, "Password:");
  LabelAt(Label5, 2190, "Sound:");
  LabelAt(Label3, 2820, "");
  Place(txtName, 1560, 540, 2055, 285);
  Place(txtReplyTo, 1560, 870, 2055, 285);
  Place(Text2, 1560, 1200, 2055, 285);
  Place(txtUser, 1560, 1530, 2055, 285);
  Place(txtPass, 1560, 1860, 2055, 285);
  txtPass.SetPasswordChar("*");
  Place(cmdMMBrowse, 1560, 2325, 1020, 225);
  Place(cmdMMNone, 2595, 2325, 1020, 225);
  Place(cmdMMPlay, 1560, 2565, 2055, 225);
  Place(HScroll1, 1560, 2850, 2055, 210);
  HScroll1.SetMin(0);
  HScroll1.SetMax(60);
  HScroll1.SetLargeChange(10);
  Place(cmdCheckMail, 190, 3120, 1095, 255);
  Place(cmdHide, 1270, 3120, 1095, 255);
  Place(cmdAbout, 2350, 3120, 1095, 255);
  Place(cmdSave, 720, 3360, 1095, 255);
  Place(cmdSend, 1800, 3360, 1095, 255);
  Place(Label7, 720, 3600, 2175, 210);
  Label7.SetForeColor(kWhite);
  Label7.SetBackStyle(0);

  Place(List1, 3720, 480, 3600, 2400);
  List1.SetBackColor(kDarkGreen);
  List1.SetForeColor(kWhite);
  Place(cmdRename, 4440, 3120, 1095, 255);
  Place(cmdAdd, 5520, 3120, 1095, 255);
  Place(cmdRemove, 5040, 3360, 975, 255);

  Place(lstEmails, 45, 3840, 7755, 3015);
  lstEmails.SetMultiSelect(true);
  lstEmails.SetIcons(&imlToolbarIcons);
  lstEmails.SetSmallIcons(&imlToolbarIcons);
  lstEmails.AddColumn("Subject", 2880, "Subject");
  lstEmails.AddColumn("Flags", 600, "Flags");
  lstEmails.AddColumn("From", 2160, "From");
  lstEmails.AddColumn("Date", 1440, "Date");
  lstEmails.AddColumn("Size", 720, "Length");
  // The size column sorts by its number (2KB before 10KB).
  lstEmails.SortCompare = [](int column, const std::string& a, const std::string& b) {
    return CompareCells(column, a, b);
  };

  Place(Bar, 120, 6915, 7095, 135);
  StatusBar1.AddPanel("", 1440);
  StatusBar1.AddPanel("", 1200);
  StatusBar1.AddPanel("", 1800).SetAutoSize(forms::sbrSpring);
  Label4.Move(6000, 3720, 100, 100);
  Label4.SetVisible(false);

  for (auto* array : {&mnuSep3, &mnuSep2, &mnuRgtSep2, &mnuRgtSep1}) (*array)[0].SetCaption("-");
  mnuRemove.SetVisible(false);
  mnuANo.SetChecked(true);

  // The frame's own events.
  mnuExpand.Click = [this] { mnuExpand_Click(); };
  mnuHide.Click = [this] { mnuHide_Click(); };
  cmdHide.Click = [this] { cmdHide_Click(); };
  cmdSave.Click = [this] { cmdSave_Click(); };
  cmdSend.Click = [this] { cmdSend_Click(); };
  mnuRemove.Click = [this] { mnuRemove_Click(); };
  mnuQuit.Click = [this] { mnuQuit_Click(); };
  Tray.Click = [this](int button) { Tray_Click(button); };
  // Events whose handlers their own modules fill.
  List1.Click = [this] { List1_Click(); };
  List1.DblClick = [this] { List1_DblClick(); };
  Label4.Change = [this] { Label4_Change(); };
  // The store's MailboxChanged signal: every raising rebuilds the list once, also when the
  // caption already held the signal.
  SetMailboxChangedHandler([this] {
    Label4.SetCaption("");
    Label4.SetCaption(std::string("KM\x05"));
  });
  mnuSave.Click = [this] { mnuSave_Click(); };
  mnuSend.Click = [this] { mnuSend_Click(); };
  mnuDelete.Click = [this] { mnuDelete_Click(); };
  mnuHelp.Click = [this] { mnuHelp_Click(); };
  mnuCheckMail.Click = [this] { cmdCheckMail_Click(); };
  cmdCheckMail.Click = [this] { cmdCheckMail_Click(); };
  cmdAbout.Click = [this] { cmdAbout_Click(); };
  cmdMMPlay.Click = [this] { cmdMMPlay_Click(); };
  HScroll1.Change = [this] { HScroll1_Change(); };
  HScroll1.Scroll = [this] { HScroll1_Scroll(); };
  Timer1.Tick = [this] { Timer1_Timer(); };
  txtPass.GotFocus = [this] { txtPass_GotFocus(); };
  cmdAdd.Click = [this] { cmdAdd_Click(); };
  cmdRename.Click = [this] { cmdRename_Click(); };
  cmdRemove.Click = [this] { cmdRemove_Click(); };
  cmdMMBrowse.Click = [this] { cmdMMBrowse_Click(); };
  cmdMMNone.Click = [this] { cmdMMNone_Click(); };
  mnuSet.Click = [this] { mnuSet_Click(); };
  lstEmails.ItemClick = [this](forms::ListItem& item) { lstEmails_ItemClick(item); };
  lstEmails.ColumnClick = [this](forms::ColumnHeader& c) { lstEmails_ColumnClick(c); };
  lstEmails.DblClick = [this] { lstEmails_DblClick(); };
  lstEmails.MouseUp = [this](int b, int s, double x, double y) { lstEmails_MouseUp(b, s, x, y); };
  in.Click = [this] { in_Click(); };
  mnuAct.Click = [this] { mnuAct_Click(); };
  const std::pair<Menu*, void (frmMain::*)()> items[] = {
      {&mnuAddrBk, &frmMain::mnuAddrBk_Click}, {&mnuSig, &frmMain::mnuSig_Click},
      {&mnuFilters, &frmMain::mnuFilters_Click}, {&mnuOptions, &frmMain::mnuOptions_Click},
      {&mnuStart, &frmMain::mnuStart_Click}, {&mnuAMax, &frmMain::mnuAMax_Click},
      {&mnuANo, &frmMain::mnuANo_Click}, {&mnuDEC, &frmMain::mnuDEC_Click},
      {&mnuSendLog, &frmMain::mnuSendLog_Click},
      {&mnuSendSuggestion, &frmMain::mnuSendSuggestion_Click},
      {&mnuUpdate, &frmMain::mnuUpdate_Click}, {&mnuTime, &frmMain::mnuTime_Click},
      {&mnuSticky, &frmMain::mnuSticky_Click}, {&mnuProtect, &frmMain::mnuProtect_Click},
      {&mnuSearch, &frmMain::mnuSearch_Click}, {&mnuView, &frmMain::mnuView_Click},
      {&mnuRgtMarkRead, &frmMain::mnuRgtMarkRead_Click},
      {&mnuRgtUnr, &frmMain::mnuRgtUnr_Click}, {&mnuRgtQueue, &frmMain::mnuRgtQueue_Click},
      {&mnuRgtHead, &frmMain::mnuRgtHead_Click}, {&mnuRgtInfo, &frmMain::mnuRgtInfo_Click},
      {&mnuQueue, &frmMain::mnuQueue_Click}};
  for (auto [menu, handler] : items) menu->Click = [this, handler = handler] { (this->*handler)(); };
  WireMessageCommands();
}

frmMain::~frmMain() { SetMailboxChangedHandler(nullptr); }

LoaderView& frmMain::loaderView() { return *loader_; }

void frmMain::Form_Initialize() {
  FirstStart windows;
  if (RunFirstStartCheck(windows) == FirstStartResult::EndProgram) {
    endRequested_ = true;
    forms::EndProgram(1);
  }
}

void frmMain::SetCaptionsAndToolTips() {
  auto S = [](int id) { return LoadResString(id); };
  lblReplyTo.SetCaption(S(50));
  Label6.SetCaption(S(2));
  Label1.SetCaption(S(3));
  Label2.SetCaption(S(4));
  Label5.SetCaption(S(5));
  Label3.SetCaption("10 " + S(6));
  cmdMMBrowse.SetCaption(S(7));
  cmdMMPlay.SetCaption(S(8));
  cmdMMNone.SetCaption(S(9));
  cmdCheckMail.SetCaption(S(10));
  cmdHide.SetCaption(S(11));
  cmdAbout.SetCaption(S(12));
  cmdSave.SetCaption(S(13));
  cmdSend.SetCaption(S(14));
  cmdRename.SetCaption(S(17));
  cmdAdd.SetCaption(S(18));
  cmdRemove.SetCaption(S(19));
  mnuCheckMail.SetCaption(S(10));
  mnuHide.SetCaption(S(11));
  mnuSend.SetCaption(S(14));
  mnuFile.SetCaption(S(21));
  mnuAct.SetCaption(S(22));
  mnuHelp.SetCaption(S(23));
  mnuSendLog.SetCaption(S(24));
  mnuSendSuggestion.SetCaption(S(25));
  mnuDelete.SetCaption(S(26));
  mnuView.SetCaption(S(28));
  mnuAddrBk.SetCaption(S(31));
  mnuSig.SetCaption(S(32));
  mnuSave.SetCaption(S(33));
  mnuRemove.SetCaption(S(34));
  mnuSet.SetCaption(S(35));
  mnuOptions.SetCaption(S(37));
  mnuQuit.SetCaption(S(38));

  Text2.SetToolTipText(S(79));
  txtUser.SetToolTipText(S(80));
  txtPass.SetToolTipText(S(81));
  cmdCheckMail.SetToolTipText(S(82));
  cmdHide.SetToolTipText(S(83));
  cmdAbout.SetToolTipText(S(84));
  cmdSave.SetToolTipText(S(85));
  cmdSend.SetToolTipText(S(86));
  cmdRename.SetToolTipText(S(88));
  cmdAdd.SetToolTipText(S(89));
  cmdRemove.SetToolTipText(S(90));
  const std::pair<const char*, int> tips[] = {{"Delete", 26}, {"Check Mail", 10}, {"Help", 23},
                                              {"Save", 85},   {"Send Mail", 86}, {"Play Sound", 8},
                                              {"About", 12},  {"Hide", 83}};
  for (auto [key, id] : tips) tlbMain.Button(key).SetToolTipText(S(id));
}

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
  Label7.SetCaption(LoadResString(1));
  SetCaptionsAndToolTips();

  std::string fontSize = ReadSetting("FontSize");
  std::string fontName = ReadSetting("FontName");
  if (fontName != "False") FontChange(fontName, fontSize);

  HScroll1_Change();

  std::string bgi = ReadSetting("BGI");
  if (IsSet(bgi)) {
    // A picture that cannot be loaded leaves the window without one.
    if (auto picture = forms::LoadPicture(bgi)) Image1[0].SetPicture(*picture);
  }
}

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
  if (l.removeLeft) {
    SkipIfFails([&] { cmdRemove.SetLeft(*l.removeLeft); });
    SkipIfFails([&] { cmdRename.SetLeft(*l.renameLeft); });
    SkipIfFails([&] { cmdAdd.SetLeft(*l.addLeft); });
  }
}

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

void frmMain::mnuHide_Click() {
  if (mnuHide.Caption() != kRestoreCaption) {
    MailboxPassword.clear();
    // Without a tray to come back from, the window is minimised and stays "shown".
    if (forms::HideToTray(*this, Tray)) mnuHide.SetCaption(kRestoreCaption);
  } else {
    forms::RestoreFromTray(*this);
    SetFocus();
    mnuHide.SetCaption(LoadResString(11));
  }
}

void frmMain::Tray_Click(int button) {
  if (button != forms::vbRightButton) {
    mnuHide.SetCaption(LoadResString(11));
    forms::RestoreFromTray(*this);
    SetFocus();
    return;
  }
  PixelPoint p = TrayMenuPosition(forms::ScreenWidthTwips(), forms::ScreenHeightTwips(),
                                  forms::kTwipsPerPixel, forms::kTwipsPerPixel);
  PopupMenu(mnuAct, QPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
}

void frmMain::mnuRemove_Click() {
  if (mnuRemove.Caption() != LoadResString(34)) {
    mnuRemove.SetCaption(LoadResString(34));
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

void frmMain::mnuQuit_Click() {
  if (!MayEnd()) return;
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
  forms::EndProgram(0);
}

void frmMain::Form_QueryUnload(int& cancel, int unloadMode) {
  // Only the close box asks: at the session's end nobody can answer, and the program's own
  // Unload has decided already.
  if (unloadMode == forms::vbFormControlMenu && !MayEnd()) {
    cancel = 1;
    return;
  }
  // Closing the main window ends the program; only Quit stores the geometry.
  forms::EndProgram(0);
}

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
    LogError("frmMain", "tlbMain_ButtonClick", err::kInvalidProcedureCall, e.what());
  }
}

// --- the account list and the selected account's settings

void frmMain::List1_Click() {
  const int n = List1.ListIndex();
  if (n < 0 || ShownAccount == n) return;
  ShownAccount = n;
  // Each step stands alone: a value a control cannot take skips only that step.
  SkipIfFails([&] {
    txtUser.SetText("");
    txtPass.SetText("");
    txtName.SetText("");
    Text2.SetText("");
  });
  NewMailSound.clear();
  AccountBoxes b;
  SkipIfFails([&] { b = ReadAccountBoxes(n); });
  SkipIfFails([&] { txtName.SetText(b.name); });
  SkipIfFails([&] { txtReplyTo.SetText(b.replyTo); });
  SkipIfFails([&] { txtUser.SetText(b.user); });
  SkipIfFails([&] { txtPass.SetText(b.password); });
  SkipIfFails([&] { HScroll1.SetValue(b.interval); });
  SkipIfFails([&] { Text2.SetText(b.server); });
  NewMailSound = b.sound;
  SkipIfFails([&] { mnuSet.SetChecked(b.isDefault); });
  SkipIfFails([&] { HScroll1_Scroll(); });
  SkipIfFails([&] {
    const bool account = !IsOutboxRow(List1.List(n));
    for (forms::Control* c : {static_cast<forms::Control*>(&Text2), static_cast<forms::Control*>(&txtUser),
                              static_cast<forms::Control*>(&txtPass),
                              static_cast<forms::Control*>(&cmdCheckMail)}) {
      c->SetEnabled(account);
    }
    mnuCheckMail.SetEnabled(account);
  });
  SkipIfFails([&] { FillMsgList(); });
}

void frmMain::List1_DblClick() {
  if (txtUser.Enabled()) cmdCheckMail_Click();
}

void frmMain::ShowAccountRows(const std::vector<std::string>& rows) {
  List1.Clear();
  for (const auto& row : rows) List1.AddItem(row);
}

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
    ShowAccountRows(ReadAccountRows());
    if (List1.ListCount() > 0) List1.SetListIndex(List1.ListCount() - 1);
  } catch (const AppError& e) {
    LogError("frmMain", "cmdRename", e);
  }
}

bool frmMain::TransferRunning() { return cmdCheckMail.Caption() != LoadResString(10); }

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
    ShownAccount.reset();
    const int last = List1.ListCount() - 1;
    // The selection must change for the list to show the account now at that row.
    List1.SetListIndex(-1);
    if (last >= 0) List1.SetListIndex(last);
  } catch (const AppError& e) {
    LogError("frmMain", "cmdRemove", e);
  }
}

void frmMain::mnuSave_Click() {
  const int n = List1.ListIndex();
  if (n < 0) return;
  AccountBoxes b;
  b.user = txtUser.Text();
  b.password = txtPass.Text();
  b.interval = HScroll1.Value();
  b.server = Text2.Text();
  b.sound = NewMailSound;
  b.replyTo = txtReplyTo.Text();
  b.name = txtName.Text();
  SaveAccountBoxes(n, b);
}

void frmMain::mnuSet_Click() {
  const int n = List1.ListIndex();
  if (n < 0) return;
  WriteSetting("Def", std::to_string(n));
  mnuSet.SetChecked(true);
}

void frmMain::cmdMMBrowse_Click() {
  FileDialogRequest r;
  r.title = "Select Sound File";
  r.filter = "All Files (*.*)|*.*|Sound Files (*.wav)|*.wav";
  r.filterIndex = 2;
  r.fileName = NewMailSound;
  auto chosen = prompter().FileDialog(r);
  if (chosen && !chosen->empty()) NewMailSound = *chosen;
}

void frmMain::cmdMMNone_Click() { NewMailSound.clear(); }

void frmMain::cmdMMPlay_Click() {
  if (!NewMailSound.empty()) PlaySound(NewMailSound);
}

void frmMain::txtPass_GotFocus() {
  txtPass.SetSelStart(0);
  txtPass.SetSelLength(txtPass.Text().size());
}

void frmMain::HScroll1_Change() { Label3.SetCaption(IntervalCaption(HScroll1.Value())); }
void frmMain::HScroll1_Scroll() { HScroll1_Change(); }

// --- the message list

void frmMain::ShowUnreadSummary() {
  int64_t unread = 0;
  auto rows = lstEmails.Items();
  // Counted from the rows, so the caption always agrees with the Flags column.
  for (forms::ListItem* row : rows) {
    if (IsUnreadFlag(row->SubItem(1))) ++unread;
  }
  UnreadSummaryText t = UnreadSummary(static_cast<int64_t>(rows.size()), unread);
  SetCaption(t.caption);
  Tray.SetImage(t.trayImage);
  Tray.SetToolTip(t.trayTip);
}

void frmMain::FillMsgList() {
  const int n = List1.ListIndex();
  lstEmails.Clear();
  ClickedKey.clear();
  if (n >= 0) {
    std::vector<std::array<std::string, 5>> source;
    try {
      source = ReadMessageListSource(n);
    } catch (const AppError&) {
      // An index that cannot be read gives an empty list.
    }
    int64_t i = 0;
    forms::ListItem* last = nullptr;
    for (const auto& values : source) {
      try {
        ListRowCells c = MakeRowCells(i, values);
        forms::ListItem& row = lstEmails.Add(c.key, c.subject, 4, 4);
        row.SetSubItem(1, c.flag);
        row.SetSubItem(2, c.from);
        row.SetSubItem(3, c.date);
        row.SetSubItem(4, c.size);
        last = &row;
      } catch (const AppError&) {
      }
      ++i;
    }
    ShowUnreadSummary();
    lstEmails.Refresh();
    if (last && lstEmails.Count() >= 2) last->EnsureVisible();
  } else {
    ShowUnreadSummary();
  }
  if (!MailtoHandled) {
    MailtoHandled = true;
    if (auto m = ParseMailto(CommandLine)) {
      OpenComposer({m->to, m->subject, m->body, std::to_string(n)});
    }
  }
}

void frmMain::Label4_Change() {
  if (Label4.Caption() == std::string("KM\x05")) FillMsgList();
}

void frmMain::lstEmails_ItemClick(forms::ListItem& item) { ClickedKey = item.Key(); }

void frmMain::lstEmails_ColumnClick(forms::ColumnHeader& column) {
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
  const int64_t i = RowIndex(ClickedKey);
  const int n = List1.ListIndex();
  if (i < 0 || n < 0) return;
  OpenMessage(n, i);
}

void frmMain::OpenMessage(int n, int64_t i) {
  MsgRecord record;
  if (!ReadMessageForView(n, i, record)) return;
  // Found after the read: reading marks the record, and the list may have been rebuilt.
  forms::ListItem* row = lstEmails.Find(RowKey(i));
  if (row && row->SubItem(1) == "U") {
    row->SetSubItem(1, "R");
    ShowUnreadSummary();
  }
  View(record, i);
}

void frmMain::in_Click() { mnuQueue.SetVisible(IsOutboxRow(List1.Text())); }

// --- mark commands

std::vector<int64_t> frmMain::SelectedMessages() {
  // Taken before the first change, in message order, so a rebuild of the list while a
  // command runs cannot make it skip rows.
  std::vector<int64_t> selected;
  for (forms::ListItem* row : lstEmails.Items()) {
    int64_t i = RowIndex(row->Key());
    if (i >= 0 && row->Selected()) selected.push_back(i);
  }
  std::sort(selected.begin(), selected.end());
  return selected;
}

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

void frmMain::mnuRgtMarkRead_Click() { MarkSelected(MarkKind::Read); }
void frmMain::mnuRgtUnr_Click() { MarkSelected(MarkKind::Unread); }
void frmMain::mnuRgtQueue_Click() { MarkSelected(MarkKind::Queued); }

}  // namespace kesrow
