// The main window's design: its controls with their places and design properties, the menu
// table, and the hook-up of every event to its handler. The handlers live in frmMain.cpp and
// the frmMain_*.cpp files beside it.
#include "mainwin/frmMain.h"

#include "mainwin/message_list.h"
#include "platform/core/string_table.h"
#include "resources/string_ids.h"
#include "store/mailbox_store.h"
#include "startup/startup.h"
#include "platform/forms/pictures.h"
#include "platform/forms/toolbar_designs.h"

namespace kesrow {
namespace {

using forms::Menu;

// Background of the window and of the account list, under the white label and list text set below.
constexpr uint32_t kDarkGreen = 0x008000;
constexpr uint32_t kWhite = 0xFFFFFF;

// tlbMain in its design order; the load gives the tool-tips by key.
constexpr forms::ToolbarEntry kToolbarRows[] = {
    {"Delete", forms::tbrDefault, "edit-delete", nullptr},
    {"Check Mail", forms::tbrDefault, "mail-send-receive", nullptr},
    {"Help", forms::tbrDefault, "help-contents", nullptr},
    {"Save", forms::tbrDefault, "document-save", nullptr},
    {"Send Mail", forms::tbrDefault, "mail-message-new", nullptr},
    {"Play Sound", forms::tbrDefault, "media-playback-start", nullptr},
    {"About", forms::tbrDefault, "help-about", nullptr},
    {"Hide", forms::tbrDefault, "kesrow-hide", nullptr},
};

// Only forwards to Move, so every placement below reads as left, top, width, height in the
// window's units.
void Place(forms::Control& c, int64_t left, int64_t top, int64_t width, int64_t height) {
  c.Move(left, top, width, height);
}

// Each caption sits right-justified in a strip 1500 wide at the left edge, 30 below the given top,
// so it lines up with a text box placed at that top: Label8 at 540 is drawn at 570 beside txtName
// at 540.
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
  // Holds only a reference to the window; the window owns it through loader_, so it never outlives
  // the window.
  explicit Loader(frmMain& f) : f_(f) {}
  int AccountRowCount() override { return f_.List1.ListCount(); }
  void AddAccountRow(const std::string& text) override { f_.List1.AddItem(text); }
  void SelectAccountRow(int row) override { f_.List1.SetListIndex(row); }
  void TickDefaultAccount() override { f_.mnuSet.SetChecked(true); }
  void SetTrayToolTip(const std::string& text) override { f_.Tray.SetToolTip(text); }
  void ShowTrayIcon() override { f_.Tray.SetVisible(true); }
  // The panel number goes to Panels unchanged; SetClockPanels in the transfer wiring writes panels
  // 1 and 2 the same way.
  void SetStatusPanel(int panel, const std::string& text) override {
    f_.StatusBar1.Panels(panel).SetText(text);
  }
  void SetStatusBarToolTip(const std::string& text) override { f_.StatusBar1.SetToolTipText(text); }
  void SetLeft(int64_t twips) override { f_.SetLeft(twips); }
  void SetTop(int64_t twips) override { f_.SetTop(twips); }
  void SetWidth(int64_t twips) override { f_.SetWidth(twips); }
  int64_t Width() override { return f_.Width(); }
  // The three compares are exclusive, so exactly one of the three auto-start entries ends ticked;
  // mnuDEC in the same submenu keeps its own tick through SetDefaultClientTick.
  void SetAutoStartTicks(AutoStartMode mode) override {
    f_.mnuStart.SetChecked(mode == AutoStartMode::Minimized);
    f_.mnuAMax.SetChecked(mode == AutoStartMode::Maximized);
    f_.mnuANo.SetChecked(mode == AutoStartMode::None);
  }
  void SetDefaultClientTick(bool ticked) override { f_.mnuDEC.SetChecked(ticked); }
  // The caption names the other layout: while simplified it offers kStrExpand, otherwise
  // kStrSimplify, which is also the caption the constructor gives at start.
  void SetLayoutCaption(bool simplified) override {
    f_.mnuExpand.SetCaption(LoadResString(simplified ? kStrExpand : kStrSimplify));
  }
  void SetProgressBarWidth(int64_t twips) override { f_.Bar.SetWidth(twips); }
  // Only element 0 of Image1 is hidden, the same element the styling parts name as background.
  void HideBackgroundPicture() override { f_.Image1[0].SetVisible(false); }
  void SetPasswordChar(const std::string& mask) override { f_.txtPass.SetPasswordChar(mask); }
  void ShowAndFocus() override {
    f_.Show();
    f_.SetFocus();
  }
  // Unlike ShowAndFocus this never calls Show; the window goes straight to the tray icon.
  void StartHidden() override { forms::HideToTray(f_, f_.Tray); }
  void OpenMailtoStart() override { f_.OpenMailtoStart(); }

 private:
  frmMain& f_;
};

// Every control takes the window as parent and every menu entry takes the menu it hangs under, so
// mnuStart through mnuANo form the Auto-Start submenu and mnuMsgRght with its entries hangs under
// the blank-captioned top entry; mnuSep3, mnuSep2, mnuRgtSep2 and mnuRgtSep1 take only their
// parent and are used as arrays below.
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
      mnuExpand(mnuFile, LoadResString(kStrSimplify)),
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
  // Position and size are set here, before the loader may move or widen the window through
  // SetLeft, SetTop and SetWidth.
  SetCaption("Kesrow Mail v.80");
  SetIcon(ProgramIcon());
  SetBackColor(kDarkGreen);
  Move(1005, 1200, 7845, 7455);

  // Four tray images go into ImageList1 before the tray is given the list, and the tray starts on
  // image 1.
  for (int i = 1; i <= 4; ++i) ImageList1.Add(TrayImage(i));
  ImageList1.SetImageSize(32, 32);
  Tray.SetImageList(&ImageList1);
  Tray.SetImage(1);

  // Toolbar: keys and images from the design; tool-tips are set at load.
  forms::FillToolbar(tlbMain, imlToolbarIcons, kToolbarRows, 24);
  // FillToolbar has just created the buttons from kToolbarRows, so each button passed to
  // tlbMain_ButtonClick is one made from that table.
  tlbMain.ButtonClick = [this](forms::ToolbarButton& b) { tlbMain_ButtonClick(b); };

  Line1.SetPoints(0, 420, 7360, 420);
  Line1.SetBorderColor(0);
  // Image1[0] starts on the same 420 line as the rule; it is the picture the loader may hide and
  // the styling treats as background.
  Image1[0].Move(0, 420, 495, 435);
  Image1[0].ZOrder(1);

  // Rows step by 330: 540, 870, 1200, 1530, 1860, 2190; Label3 at 2820 is drawn at 2850, level
  // with HScroll1, and starts with no caption.
  LabelAt(Label8, 540, "Reply-to Name:");
  LabelAt(lblReplyTo, 870, "Reply-to Address:");
  LabelAt(Label6, 1200, "Server Address:");
  LabelAt(Label1, 1530, "Username:");
  LabelAt(Label2, 1860, "Password:");
  LabelAt(Label5, 2190, "Sound:");
  LabelAt(Label3, 2820, "");
  // The text boxes share left 1560 and width 2055, ending at 3615, short of the account list at
  // 3720.
  Place(txtName, 1560, 540, 2055, 285);
  txtName.SetToolTipText("The name you want in the From field of emails");
  Place(txtReplyTo, 1560, 870, 2055, 285);
  txtReplyTo.SetToolTipText("Your email address");
  Place(Text2, 1560, 1200, 2055, 285);
  Place(txtUser, 1560, 1530, 2055, 285);
  Place(txtPass, 1560, 1860, 2055, 285);
  // This is the design mask; the loader's SetPasswordChar may replace it.
  txtPass.SetPasswordChar("*");
  // Browse and None split the 2055 column, 1560 to 2580 and 2595 to 3615, and Play spans the whole
  // column below them.
  Place(cmdMMBrowse, 1560, 2325, 1020, 225);
  Place(cmdMMNone, 2595, 2325, 1020, 225);
  Place(cmdMMPlay, 1560, 2565, 2055, 225);
  Place(HScroll1, 1560, 2850, 2055, 210);
  // TransferWiring::IntervalValue reads this bar's value, so the interval it hands the transfer
  // stays within 0 to 60.
  HScroll1.SetMin(0);
  HScroll1.SetMax(60);
  HScroll1.SetLargeChange(10);
  // Two rows of buttons, the second offset to sit between those above.
  Place(cmdCheckMail, 190, 3120, 1095, 255);
  Place(cmdHide, 1270, 3120, 1095, 255);
  Place(cmdAbout, 2350, 3120, 1095, 255);
  Place(cmdSave, 720, 3360, 1095, 255);
  Place(cmdSend, 1800, 3360, 1095, 255);
  // As wide as the column allows: a long status ("Getting Message 2641 of 3000") shows whole.
  Place(Label7, 190, 3600, 3410, 210);
  Label7.SetForeColor(kWhite);
  Label7.SetBackStyle(0);

  // The account list fills the right column from 3720 to 7320, in the window's colours.
  Place(List1, 3720, 480, 3600, 2400);
  List1.SetBackColor(kDarkGreen);
  List1.SetForeColor(kWhite);
  Place(cmdRename, 4440, 3120, 1095, 255);
  Place(cmdAdd, 5520, 3120, 1095, 255);
  Place(cmdRemove, 5040, 3360, 975, 255);

  // The message list takes the whole width under both columns; FillMsgList builds its rows and
  // ShowStoredMessages extends them.
  Place(lstEmails, 45, 3840, 7755, 3015);
  lstEmails.SetMultiSelect(true);
  lstEmails.SetIcons(&imlToolbarIcons);
  lstEmails.SetSmallIcons(&imlToolbarIcons);
  // The order of these five columns fixes the column numbers SortCompare receives.
  lstEmails.AddColumn("Subject", 2880, "Subject");
  lstEmails.AddColumn("Flags", 600, "Flags");
  lstEmails.AddColumn("From", 2160, "From");
  lstEmails.AddColumn("Date", 1440, "Date");
  lstEmails.AddColumn("Size", 720, "Length");
  // The size column sorts by its number (2KB before 10KB); the others case-blind as shown.
  lstEmails.SortCompare = [](int column, const std::string& a, const std::string& b) {
    return CompareCells(column, a, b);
  };

  // The transfer wiring's Set drives this bar with the percentage clamped to 0 to 100.
  Place(Bar, 120, 6915, 7095, 135);
  StatusBar1.AddPanel("", 1440);
  StatusBar1.AddPanel("", 1200);
  // The third panel stretches to take the rest of the status bar's width.
  StatusBar1.AddPanel("", 1800).SetAutoSize(forms::sbrSpring);
  // Label4 stays hidden and tiny; it serves only through its Change event, wired below.
  Label4.Move(6000, 3720, 100, 100);
  Label4.SetVisible(false);

  // The first element of each of the four menu arrays is a separator; further elements get their
  // Click from the SetUp calls below.
  for (auto* array : {&mnuSep3, &mnuSep2, &mnuRgtSep2, &mnuRgtSep1}) (*array)[0].SetCaption("-");
  // Hidden from the start, though its Click is still wired below.
  mnuRemove.SetVisible(false);
  // No Auto-Start stays ticked until the loader's SetAutoStartTicks reports the actual mode.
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
  // The store's MailboxChanged signal: every raising rebuilds the list once. The hidden
  // label still answers its own caption for whoever sets it.
  SetMailboxChangedHandler([this] { FillMsgList(); });
  mnuSave.Click = [this] { mnuSave_Click(); };
  mnuSend.Click = [this] { mnuSend_Click(); };
  mnuDelete.Click = [this] { mnuDelete_Click(); };
  mnuHelp.Click = [this] { mnuHelp_Click(); };
  // The menu entry and the button share one handler, which goes through Transfer(); that first
  // call creates the transfer wiring, as does the first Timer1 tick.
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
  // Entries whose handlers take no arguments are bound from this table rather than one line each.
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
  // The handler is copied into an init-capture because a C++17 lambda cannot capture a structured
  // binding; this is captured so every lambda calls into this window.
  for (auto [menu, handler] : items) menu->Click = [this, handler = handler] { (this->*handler)(); };
  // The message commands.
  mnuRgtDel.Click = [this] { mnuRgtDel_Click(); };
  mnuRgtOpen.Click = [this] { mnuRgtOpen_Click(); };
  mnuMove.Click = [this] { mnuMove_Click(); };
  // Each element's Click passes its own Index, so one handler serves the whole array; the lambda
  // keeps a reference to the element, which must outlive its Click.
  mnuRgtSep1.SetUp([this](Menu& m) { m.Click = [this, &m] { mnuRgtSep1_Click(m.Index()); }; });
  mnuSep2.SetUp([this](Menu& m) { m.Click = [this, &m] { mnuSep2_Click(m.Index()); }; });
  mnuRgtSep2.SetUp([this](Menu& m) { m.Click = [this, &m] { mnuRgtSep2_Click(m.Index()); }; });
  mnuSep3.SetUp([this](Menu& m) { m.Click = [this, &m] { mnuSep3_Click(m.Index()); }; });
  // These keys act on the message list; typed in a text box they edit its text.
  for (Menu* m : mnuMsgRght.Items()) m->SetShortcutOutsideText(true);

  // What the options, the about box and FontChange change here, in the order they do it.
  styledParts_.window = this;
  styledParts_.captions = {&Label1, &Label2, &Label3, &Label5, &Label6, &Label7, &lblReplyTo};
  styledParts_.buttons = {&cmdSend,   &cmdSave,  &cmdRemove,   &cmdRename, &cmdAdd,   &cmdCheckMail,
                          &cmdHide,   &cmdAbout, &cmdMMBrowse, &cmdMMNone, &cmdMMPlay};
  styledParts_.replyToNameCaption = &Label8;
  styledParts_.fontOnly = {&Text2, &txtUser, &txtPass, &txtReplyTo, &List1, &lstEmails};
  styledParts_.accountList = &List1;
  styledParts_.messageList = &lstEmails;
  styledParts_.password = &txtPass;
  styledParts_.background = &Image1[0];
  SetMainWindowParts(&styledParts_);
}

// Both registrations point into this window, the parts by pointer and the mailbox handler through
// this, so they are dropped first; a later MailboxChanged would otherwise call FillMsgList on a
// destroyed window.
frmMain::~frmMain() {
  ForgetMainWindowParts(&styledParts_);
  SetMailboxChangedHandler(nullptr);
}

// The menu handlers reach the Loader through this, as mnuStart_Click does to retick the auto-start
// entries.
LoaderView& frmMain::loaderView() { return *loader_; }

}  // namespace kesrow
