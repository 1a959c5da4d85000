#include "viewer/frmDisp.h"

#include <unistd.h>

#include <QApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "accessories/ui/stored_look.h"
#include "composer/address_book.h"
#include "composer/frmAddressBook.h"
#include "mainwin/window_openers.h"
#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/prompter.h"
#include "platform/core/shell.h"
#include "platform/core/string_table.h"
#include "platform/forms/toolbar_designs.h"
#include "resources/string_ids.h"
#include "platform/core/error_log.h"
#include "store/globals.h"
#include "store/mailbox_store.h"
#include "store/settings.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "transfer/filter_engine.h"
#include "transfer/mail_transfer.h"
#include "viewer/frmHeader.h"
#include "mail/mime.h"
#include "store/outbox_copy.h"
#include "viewer/reply_forward.h"
#include "viewer/viewer_commands.h"

namespace kesrow {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFF, kGreen = 0x00008000;
constexpr int64_t kMinSize = 3000;

// Toolbar1 in the order of ViewerButton. The tool-tips of Save, Reply, Print and Forward come
// from the string table at load and from View.
constexpr forms::ToolbarEntry kToolbarRows[] = {
    {"Save", forms::tbrDefault, "document-save", nullptr},
    {"Redo", forms::tbrDefault, "mail-reply-sender", nullptr},
    {"Forward", forms::tbrDefault, "mail-forward", nullptr},
    {"Print", forms::tbrDefault, "document-print", nullptr},
    {"Headers", forms::tbrDefault, "document-properties", "View Headers"},
    {"Add", forms::tbrDefault, "contact-new", "Add sender to address book"},
    forms::kToolbarSeparator,
    {"Prev", forms::tbrDefault, "go-up", "Open previous email"},
    {"Next", forms::tbrDefault, "go-down", "Open next email"},
    forms::kToolbarSeparator,
    {"GoBack", forms::tbrDefault, "go-previous", "Go Back"},
    {"GoForward", forms::tbrDefault, "go-next", "Go Forward"},
    {"Stop", forms::tbrDefault, "process-stop", nullptr},
    {"Go Home", forms::tbrDefault, "go-home", "Go Home"},
};
// Buttons of a web browser the viewer does not have: hidden, and nothing shows them.
constexpr ViewerButton kBrowserButtons[] = {ViewerButton::GoBack, ViewerButton::GoForward,
                                            ViewerButton::Stop, ViewerButton::GoHome};
// The commands that take the shown text: disabled while a big one goes into the box.
constexpr ViewerButton kBodyCommands[] = {ViewerButton::Save, ViewerButton::Reply,
                                          ViewerButton::Forward, ViewerButton::Print};

std::string HistoryPath() { return DataFolder + kUrlHistoryFile; }

// Reads the history file whole; a missing one is created empty. nullopt when unreadable.
std::optional<std::string> ReadHistoryFile() {
  std::string path = HistoryPath();
  if (!FileExists(path) && !WriteFileAtomic(path, "")) return std::nullopt;
  std::string text;
  if (!ReadWholeFile(path, text)) return std::nullopt;
  return text;
}

class FrmDispHost final : public ViewerHost {
 public:
  explicit FrmDispHost(std::function<int64_t()> account) : account_(std::move(account)) {}
  ViewerWindow* CreateViewer() override { return &forms::New<frmDisp>(); }
  int64_t CurrentAccountIndex() override { return account_ ? account_() : -1; }

 private:
  std::function<int64_t()> account_;
};

FrmDispHost* installedHost = nullptr;

// The main window's current account (frmMain.List1's ListIndex), -1 for none.
int64_t CurrentAccount() { return installedHost ? installedHost->CurrentAccountIndex() : -1; }

}  // namespace

// ------------------------------------------------------------------ frmDisp

void frmDisp::BarView::Show() { bar_.SetVisible(true); }
void frmDisp::BarView::Set(int percent) {
  SkipIfFails([&] { bar_.SetValue(std::clamp(percent, 0, 100)); });
}
void frmDisp::BarView::Hide() { bar_.SetVisible(false); }

frmDisp::frmDisp() {
  SetBorderStyle(forms::vbSizable);
  Move(2310, 2265, 8610, 6270);
  SetBackColor(kGreen);
  SetAcceptsDrops(true);

  // Buttons by position; commands are dispatched by key.
  forms::FillToolbar(Toolbar1, toolbarImages_, kToolbarRows);
  for (ViewerButton b : kBrowserButtons) Toolbar1.Button(b).SetVisible(false);
  Toolbar1.ButtonClick = [this](forms::ToolbarButton& b) { Toolbar1_ButtonClick(b); };

  Line1.SetPoints(0, 420, Width(), 420);
  forms::Label* labels[] = {&lblTo, &lblFrom, &lblSubject, &lblTime};
  int64_t top = 525;
  for (forms::Label* l : labels) {
    l->Move(25, top);
    l->SetAutoSize(true);
    l->SetBackStyle(0);
    l->SetForeColor(kWhite);
    top += 240;
  }
  cboMIME.Move(5040, 840, 3015, 315);
  cboMIME.SetVisible(false);
  cboMIME.Click = [this] { cboMIME_Click(); };
  cmdExtract.Move(5520, 1200, 2175, 255);
  cmdExtract.SetVisible(false);
  cmdExtract.Click = [this] { cmdExtract_Click(); };
  txtRecv.Move(0, 1560, 8610 - 105, 6270 - 2200);
  txtRecv.SetLocked(true);
  // A drag out of the body carries its selected text as plain text.
  txtRecv.OLEStartDrag = [this](std::string& data) { data = txtRecv.SelText(); };
  txtRecv.FillProgress = [this](int percent) { barView_.Set(percent); };
  txtRecv.FillDone = [this](bool whole) { BodyFilled(whole); };
  Bar.Move(15, 5760, 8520, 255);
  Bar.SetVisible(false);
  StatusBar1.AddPanel({}, 1440, forms::sbrText).SetAutoSize(forms::sbrSpring);
  PrintBox.SetVisible(false);
  txtURL.SetSorted(true);
  txtURL.Move(5040, 30, 3495, 315);
  txtURL.SetVisible(false);
}

frmDisp::~frmDisp() {
  StopReader();
  model_.Close();
}

struct frmDisp::ReadGate {
  std::mutex m;
  std::condition_variable opened;
  bool open = false;
};

namespace {
bool holdReads = false;
std::atomic<int> readsRunning{0};
}  // namespace

void HoldReadsAside(bool hold) { holdReads = hold; }
int ReadsAsideRunning() { return readsRunning; }

void frmDisp::ReadAside(std::function<void()> read, std::function<void()> then) {
  StopReader();
  *awaitsReader_ = true;
  reading_ = true;
  std::shared_ptr<bool> awaits = awaitsReader_;
  std::shared_ptr<ReadGate> gate = holdReads ? std::make_shared<ReadGate>() : nullptr;
  readGate_ = gate;
  ++readsRunning;
  reader_ = std::thread([this, read = std::move(read), then = std::move(then), awaits,
                         gate]() mutable {
    if (gate) {
      std::unique_lock<std::mutex> lock(gate->m);
      gate->opened.wait(lock, [&] { return gate->open; });
    }
    read();
    QMetaObject::invokeMethod(
        qApp, [this, then = std::move(then), awaits] {
          if (!*awaits) return;
          reading_ = false;
          then();
        },
        Qt::QueuedConnection);
    --readsRunning;
  });
}

// The window goes: a read still running is waited for (it writes the part files that go
// with the window), and what was to follow it does not run.
void frmDisp::StopReader() {
  *awaitsReader_ = false;
  reading_ = false;
  if (readGate_) {
    std::lock_guard<std::mutex> lock(readGate_->m);
    readGate_->open = true;
    readGate_->opened.notify_all();
  }
  readGate_.reset();
  if (reader_.joinable()) reader_.join();
}

void frmDisp::Form_Load() {
  ApplyLabelLook(*this, {&lblFrom, &lblSubject, &lblTo, &lblTime},
                 ReadLabelLook(NumberReading::CLibrary));
  ApplyStoredPlace(*this, ReadStoredPlace("DPos", true, NumberReading::CLibrary));
  lblTo.SetCaption(LoadResString(kStrTo));
  lblFrom.SetCaption(LoadResString(kStrFrom));
  lblSubject.SetCaption(LoadResString(kStrSubject));
  lblTime.SetCaption(LoadResString(kStrTime));
  Toolbar1.Button(ViewerButton::Save).SetToolTipText(LoadResString(kStrSaveToFile));
  Toolbar1.Button(ViewerButton::Reply).SetToolTipText(LoadResString(kStrReply));
  Toolbar1.Button(ViewerButton::Print).SetToolTipText(LoadResString(kStrPrintDocument));
  LoadUrlHistory();
  model_.SetProgressBar(&barView_);
}

void frmDisp::LoadUrlHistory() {
  if (DataFolder.empty()) return;
  std::optional<std::string> text = ReadHistoryFile();
  if (!text || text->empty()) return;
  for (const std::string& e : UrlHistoryEntries(*text)) txtURL.AddItem(e);
}

void frmDisp::SaveUrlHistory() {
  std::optional<std::string> text = ReadHistoryFile();
  if (!text) return;
  std::vector<std::string> entries;
  for (int i = 0; i < txtURL.ListCount(); ++i) entries.push_back(txtURL.List(i));
  std::string merged = MergeUrlHistory(*text, entries);
  if (merged != *text) WriteFileAtomic(HistoryPath(), merged);
}

void frmDisp::Form_Resize() {
  if (WindowState() == forms::vbMinimized) return;
  SkipIfFails([this] { if (Width() < kMinSize) SetWidth(kMinSize); });
  SkipIfFails([this] { if (Height() < kMinSize) SetHeight(kMinSize); });
  SkipIfFails([this] { txtRecv.SetWidth(std::max<int64_t>(0, Width() - 105)); });
  SkipIfFails([this] { txtRecv.SetHeight(std::max<int64_t>(0, Height() - 2200)); });
  SkipIfFails([this] { Line1.SetX2(Width()); });
  SkipIfFails([this] { Bar.SetTop(Height() - 915); });
  SkipIfFails([this] { Bar.SetWidth(txtRecv.Width()); });
}

void frmDisp::Form_Unload(int& cancel) {
  (void)cancel;
  // The part files go with the window whatever else happens.
  StopReader();
  model_.Close();
  if (DataFolder.empty() || discarded_) return;
  WriteSetting("DPosL", std::to_string(Left()));
  WriteSetting("DPosT", std::to_string(Top()));
  WriteSetting("DPosW", std::to_string(Width()));
  WriteSetting("DPosH", std::to_string(Height()));
  SaveUrlHistory();
}

void frmDisp::Form_OLEDragDrop(const std::string& text) {
  std::string target = DroppedTarget(text);
  if (!target.empty()) ShellExecute(target);
}

void frmDisp::Fill(MessageDisplay d) {
  lblReply = d.replyTo;
  lblHead = d.header;
  lblFile = d.partStem;
  lblMsgNumb = d.msgNumber;
  SetTag(d.tag);
  Toolbar1.Button(ViewerButton::Forward).SetToolTipText(d.forwardToolTip);
  if (d.outbox) {
    Toolbar1.Button(ViewerButton::Forward).SetTag("Resend");
    Toolbar1.Button(ViewerButton::Reply).SetEnabled(false);
    // Its reply-to field is the Outbox marker, not an address to keep.
    Toolbar1.Button(ViewerButton::Add).SetEnabled(false);
  }
  lblTo.SetCaption(d.toLabel);
  lblFrom.SetCaption(d.fromLabel);
  lblSubject.SetCaption(d.subjectLabel);
  lblTime.SetCaption(d.timeLabel);
  SetCaption(d.caption);

  fillingParts_ = true;
  cboMIME.Clear();
  for (const std::string& e : d.partEntries) cboMIME.AddItem(e);
  if (d.selectedPart >= 0 && d.selectedPart < cboMIME.ListCount())
    cboMIME.SetListIndex(d.selectedPart);
  fillingParts_ = false;
  cboMIME.SetVisible(d.showPartList);

  pendingFind_ = std::move(d.find);
  ShowBody(std::move(d.body));
  if (!txtRecv.Filling()) SelectFound();
}

// Found again in the text the box shows, whatever the stored body's encoding or type.
void frmDisp::SelectFound() {
  std::optional<FoundText> find = std::move(pendingFind_);
  pendingFind_.reset();
  if (!find) return;
  if (std::optional<TextSelection> hit = FindShownHit(txtRecv.TextView(), *find)) {
    txtRecv.SetSelStart(hit->start);
    txtRecv.SetSelLength(hit->length);
  }
}

void frmDisp::ShowBody(BodyDisplay body) {
  // An Outbox copy can be changed before it is sent again, unless the box holds only its
  // beginning.
  const bool lock = !model_.display().outbox || model_.WholeBody() != nullptr;
  // Unlocked, a big text in the plain view would first be laid out again in the editor.
  if (!lock && txtRecv.Locked() && txtRecv.ShowsPlainView()) txtRecv.SetText({});
  txtRecv.SetLocked(lock);
  // A big text, an Outbox copy's and an RTF document too, is read-only until it is all in.
  if (body.rtf)
    txtRecv.SetTextRTFInSteps(std::move(body.text));
  else
    txtRecv.SetTextInSteps(std::move(body.text));
  cmdExtract.SetVisible(body.showExtract);
  if (body.status) StatusBar1.Panels(1).SetText(*body.status);
  for (ViewerButton b : kBrowserButtons) Toolbar1.Button(b).SetVisible(false);
  // A big text goes in from the event loop: the commands that take the body wait for it.
  const bool filling = txtRecv.Filling();
  SetBodyCommandsEnabled(!filling);
  if (filling) {
    barView_.Set(0);
    barView_.Show();
  } else {
    barView_.Hide();
  }
}

void frmDisp::SetBodyCommandsEnabled(bool on) {
  for (ViewerButton b : kBodyCommands) {
    // An Outbox copy has no Reply.
    const bool enabled = on && !(b == ViewerButton::Reply && model_.display().outbox);
    Toolbar1.Button(b).SetEnabled(enabled);
  }
}

void frmDisp::BodyFilled(bool whole) {
  barView_.Hide();
  if (!whole) {
    // No memory for the text: nothing is shown of it; the message stays in its mailbox.
    ReportViewFailure(AppError(err::kOutOfMemory, "Out of memory"));
    Unload();
    return;
  }
  SetBodyCommandsEnabled(true);
  SelectFound();
}

bool frmDisp::BodyFilling() const { return reading_ || txtRecv.Filling(); }

void frmDisp::ShowAndFocus() {
  Show();
  SetFocus();
}

void frmDisp::Discard() {
  discarded_ = true;
  Unload();
}

void frmDisp::cboMIME_Click() {
  if (fillingParts_) return;
  pendingFind_.reset();  // the hit was in the text first shown
  if (std::optional<BodyDisplay> body = model_.ChoosePart(cboMIME.ListIndex()))
    ShowBody(std::move(*body));
}

void frmDisp::cmdExtract_Click() { model_.ExtractToFile(cboMIME.ListIndex()); }

void frmDisp::Toolbar1_ButtonClick(forms::ToolbarButton& button) {
  const std::string& key = button.Key();
  // They act on the whole text, which is not yet all in the box.
  if (txtRecv.Filling() && (key == "Save" || key == "Redo" || key == "Forward" || key == "Print"))
    return;
  if (key == "Save" || key == "Redo" || key == "Forward") {
    try {
      if (key == "Save")
        SaveMessage();
      else if (key == "Redo")
        Reply();
      else if (Toolbar1.Button(ViewerButton::Forward).Tag() == "Resend")
        Resend();
      else
        Forward();
    } catch (const AppError& e) {
      LogError("frmDisp", "tlbClick", e);
    }
  } else if (key == "Print") {
    PrintMessage();
  } else if (key == "Headers") {
    SkipIfFails([this] { frmHeader::ShowHeader(lblHead); });
  } else if (key == "Add") {
    AddSender();
  } else if (key == "Prev") {
    if (std::optional<int64_t> n = PrevMessageNumber(lblMsgNumb)) OpenNeighbour(*n, true);
  } else if (key == "Next") {
    std::optional<int64_t> tag = WholeNumberFromText(Tag());
    int64_t length = 0;
    SkipIfFails([&] { length = tag ? GetTocLength(*tag) : 0; });
    if (std::optional<int64_t> n = NextMessageNumber(lblMsgNumb, length)) OpenNeighbour(*n, false);
  }
  // GoBack, GoForward, Stop and Go Home have nothing behind them.
}

std::string frmDisp::BodyText() const {
  return model_.WholeBody() ? model_.WholePlainText() : txtRecv.Text();
}

std::string_view frmDisp::BodyTextView(std::string& rtfText) const {
  if (const BodyDisplay* whole = model_.WholeBody()) {
    if (!whole->rtf) return whole->text;
    rtfText = model_.WholePlainText();
    return rtfText;
  }
  return txtRecv.TextView();
}

void frmDisp::FillPrintBox(const std::string& banner) {
  if (const BodyDisplay* whole = model_.WholeBody()) {
    if (whole->rtf)
      PrintBox.SetTextRTF(whole->text);
    else
      PrintBox.SetText(whole->text);
  } else {
    PrintBox.SetTextRTF(txtRecv.TextRTF());
  }
  PrintBox.SetSelStart(0);
  PrintBox.SetSelText(banner);
}

void frmDisp::SaveMessage() {
  FileDialogRequest& dialog = model_.fileDialog();
  SetUpSaveDialog(dialog);
  std::optional<std::string> path = prompter().FileDialog(dialog);
  if (!path || path->empty()) return;
  dialog.fileName = *path;
  const MessageDisplay& shown = model_.display();
  std::string banner = SaveBanner(shown.subject, shown.from, clock().Now());
  if (IsRtfFileName(*path)) {
    FillPrintBox(banner);
    WriteSavedMessage(*path, PrintBox.TextRTF());
  } else {
    std::string rtfText;
    WritePlainSavedMessage(*path, banner, BodyTextView(rtfText));
  }
}

void frmDisp::PrintMessage() {
  const MessageDisplay& shown = model_.display();
  std::string banner = PrintBanner(shown.subject, shown.from, clock().Now());
  SkipIfFails([&] { FillPrintBox(banner); });
  // The banner in bold at 12 points; then no selection, so that the whole box prints.
  SkipIfFails([&] {
    PrintBox.SetSelStart(0);
    PrintBox.SetSelLength(banner.size());
    PrintBox.SetSelFontSize(12);
    PrintBox.SetSelBold(true);
  });
  SkipIfFails([&] { PrintBox.SetSelStart(0); });
  try {
    PrintBox.SelPrint(forms::CurrentPrintSink());
  } catch (const AppError& e) {
    prompter().MsgBox(e.description, MsgButtons::Ok, MsgIcon::Critical);
  }
}

void frmDisp::AddSender() {
  int64_t slot = 0;
  SkipIfFails([&] { slot = static_cast<int64_t>(ReadNicknames().size()); });
  MailAddress sender;
  SkipIfFails([&] { sender = AddSenderEntry(lblReply, model_.display().from); });
  std::optional<std::string> nick;
  SkipIfFails([&] { nick = prompter().InputBox(AddSenderPrompt(sender.address), kAddSenderTitle); });
  if (!nick || nick->empty()) return;
  SkipIfFails([&] { SaveEntry(slot, AddressEntry{*nick, sender.name, sender.address, "", ""}); });
  // A loaded address book lists it at once; one not loaded reads it from the file when it
  // next loads, so loading it here would only list it twice.
  SkipIfFails([&] {
    if (frmAddressBook* book = forms::IfLoaded<frmAddressBook>()) book->List1.AddItem(*nick);
  });
}

void frmDisp::OpenNeighbour(int64_t number, bool withSize) {
  // The viewer's own mailbox, whichever account the main window shows now.
  std::optional<int64_t> account = WholeNumberFromText(Tag());
  if (!account) return;
  MsgRecord msg;
  SkipIfFails([&] { GetMsg(*account, number, msg); });
  // View opens nothing for it: closing this viewer would leave none.
  if (IsWebMailPlaceholder(msg.Body)) {
    StatusBar1.Panels(1).SetText(withSize ? kPrevNotDownloadedText : kNextNotDownloadedText);
    return;
  }
  SkipIfFails([&] {
    WriteSetting("DPosL", std::to_string(Left()));
    WriteSetting("DPosT", std::to_string(Top()));
    if (withSize) {
      WriteSetting("DPosW", std::to_string(Width()));
      WriteSetting("DPosH", std::to_string(Height()));
    }
  });
  SkipIfFails([&] { View(std::move(msg), number, *account); });
  Unload();
}

void frmDisp::Reply() {
  const MessageDisplay& shown = model_.display();
  ReplyText d = BuildReply(lblReply, shown.from, shown.subject, BodyText());
  OpenComposer({d.to, d.subject, d.body, Tag(), d.caret});
  Unload();
}

std::string frmDisp::RichOrPlain(bool rich) const {
  if (const BodyDisplay* whole = model_.WholeBody())
    return rich ? whole->text : model_.WholePlainText();
  return rich ? txtRecv.TextRTF() : txtRecv.Text();
}

void frmDisp::Resend() {
  bool rich = OutboxCopyIsRich(lblReply);
  // The account the copy was sent from, as Send Queued takes it; one that no longer exists
  // gives the viewer's own (the Outbox: the program-wide sender).
  std::string account = Tag();
  const MessageDisplay& shown = model_.display();
  std::optional<int64_t> recorded = OutboxCopyAccount(shown.from);
  if (recorded && *recorded < AccountCount()) account = std::to_string(*recorded);
  ComposeRequest request(shown.to, shown.subject, RichOrPlain(rich), account);
  request.bodyIsRtf = rich;
  OpenComposer(request);
  Unload();
}

// Everything is checked and asked before the job is queued: a box or a cancel leaves the
// viewer, the queue and the transfer as they were.
void frmDisp::Forward() {
  // The viewer's own account, as Reply takes it, whichever row the main window shows now.
  int64_t n = WholeNumberFromText(Tag()).value_or(CurrentAccount());
  if (std::optional<std::string> box = ForwardSettingsProblem(n)) {
    prompter().MsgBox(*box);
    return;
  }
  std::optional<std::string> answer = prompter().InputBox(kForwardPrompt);
  if (!answer || answer->empty()) return;
  ForwardPlan plan = BuildForward(*answer, n, model_.display().subject, BodyText());
  if (plan.box) {
    prompter().MsgBox(*plan.box);
    return;
  }
  QueueSendJob(plan.job);
  StartSendSession(n);
  Unload();
}

void InstallViewerWindows(std::function<int64_t()> currentAccount) {
  delete installedHost;
  installedHost = new FrmDispHost(std::move(currentAccount));
  SetViewerHost(installedHost);
}

}  // namespace kesrow
