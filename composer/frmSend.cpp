/*
 * The composer window's handlers. Form_Load restores the stored look, position and option toggles,
 * and Form_Activate refills the To nicknames and the signature list each time the window comes
 * forward. txtRecv_SelChange copies the selection's formatting into the toolbar and font boxes,
 * and followingSelection_ keeps cboFonts_Click and Text1_Change from applying that back to the
 * body. The menu toggles and toolbar buttons mirror each other: a menu click flips its check and
 * the button's value, and the button's value decides the effect. SendMessage gathers a Draft,
 * builds a plan, stores an Outbox copy, and then hands the job over or queues it before unloading.
 */
#include "composer/frmSend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "accessories/appearance.h"
#include "accessories/ui/program_fonts.h"
#include "accessories/ui/stored_look.h"
#include "accessories/window_geometry.h"
#include "composer/address_book.h"
#include "composer/composer_window.h"
#include "composer/draft_commands.h"
#include "composer/send_command.h"
#include "mainwin/window_openers.h"
#include "platform/core/app_error.h"
#include "platform/core/clock.h"
#include "platform/core/error_log.h"
#include "platform/core/prompter.h"
#include "platform/core/string_table.h"
#include "platform/core/text_helpers.h"
#include "platform/core/typed_work.h"
#include "platform/core/value_text.h"
#include "resources/string_ids.h"
#include "store/globals.h"
#include "store/options.h"
#include "store/settings.h"
#include "store/signature_store.h"
#include "transfer/mail_transfer.h"

namespace kesrow {
namespace {

// Form_Resize grows the window back to these sizes whenever it is made smaller.
constexpr int64_t kMinWidth = 6500, kMinHeight = 3000;
// The key code lstAttach_KeyPress takes as Backspace.
constexpr int kBackspace = 8;
constexpr int kRightButton = 2;

const char* const kEncryptPrompt =
    "The text and all attachments of your message will be encrypted with the key you enter "
    "here before being sent.";

// A font size as the size box shows it: "10", "10.5".
std::string SizeText(double points) {
  // Whole sizes print with no decimals, so 10.0 gives "10"; any other size goes through %g, so
  // 10.5 gives "10.5".
  char buf[32];
  if (points == std::floor(points))
    std::snprintf(buf, sizeof buf, "%.0f", points);
  else
    std::snprintf(buf, sizeof buf, "%g", points);
  return buf;
}

}  // namespace

frmSend::~frmSend() = default;

// ------------------------------------------------------------------ load, activate, size

void frmSend::Form_Load() {
  ApplyLabelLook(*this, {&lblFont, &lblSize, &Label1, &Label2, &Label3},
                 ReadLabelLook(NumberReading::Decimal));
  // The attachment list and lstAttach start empty together; the rest of the window relies on them
  // staying the same length and order.
  FlushAttachments();
  ApplyStoredPlace(*this, ReadStoredPlace("SPos", false, NumberReading::Decimal));
  Label2.SetCaption(LoadResString(kStrTo));
  Label3.SetCaption(LoadResString(kStrSubject));
  Toolbar1.Button(ComposerButton::Colour).SetToolTipText(LoadResString(kStrColour));
  Toolbar1.Button(ComposerButton::Save).SetToolTipText(LoadResString(kStrSaveToFile));
  Toolbar1.Button(ComposerButton::Send).SetToolTipText(LoadResString(kStrSend));
  Toolbar1.Button(ComposerButton::Print).SetToolTipText(LoadResString(kStrPrintDocument));
  Toolbar1.Button(ComposerButton::Open).SetToolTipText(LoadResString(kStrOpenTextFile));
  lblSize.SetCaption(LoadResString(kStrSizeCaption));
  lblFont.SetCaption(LoadResString(kStrFontCaption));
  Toolbar1.Button(ComposerButton::Signature).SetToolTipText(LoadResString(kStrSignature));
  Toolbar1.Button(ComposerButton::Rtf).SetToolTipText(LoadResString(kStrEnableRichText));

  for (const std::string& font : ProgramFontList()) cboFonts.AddItem(font);
  if (cboFonts.ListCount() > 0) cboFonts.SetListIndex(0);  // new text starts in that font

  if (StoredOption(Option::Signature)) {
    Toolbar1.Button("Signature").SetValue(1);
    mnuSig.SetChecked(true);
    cboSig.SetEnabled(true);
  }
  // The font boxes are hidden first and shown only when the stored option turns rich text on, so a
  // window without it never shows them.
  ShowFontControls(false);
  if (StoredOption(Option::Rtf)) {
    Toolbar1.Button("RTF").SetValue(1);
    mnuRTF.SetChecked(true);
    ShowFontControls(true);
  }
}

void frmSend::Form_Activate() {
  // The To text the user typed is kept across the refill of the nickname list and set back after
  // it; the caption uses it before the refill.
  const std::string typed = txtTo.Text();
  UpdateCaption();
  txtTo.Clear();
  for (const std::string& nick : ReadNicknames()) txtTo.AddItem(nick);
  RefillSignatures();
  txtTo.SetText(typed);
}

// The list is refilled only when the signatures changed, so that coming back from another
// window keeps the user's choice; the chosen one stays chosen while it exists.
void frmSend::RefillSignatures() {
  std::vector<std::string> names = SignatureNames();
  std::vector<std::string> listed;
  for (int i = 0; i < cboSig.ListCount(); ++i) listed.push_back(cboSig.List(i));
  // Same names and a selection: nothing changes. For example, with "Work","Home" listed and "Home"
  // chosen at 1, new names "Home","Work" give names[1] == "Work", so the search finds "Home" at 0.
  // A vanished choice, or no selection, falls back to 0.
  if (names == listed && cboSig.ListIndex() >= 0) return;
  const int was = cboSig.ListIndex();
  const std::string chosen = was >= 0 ? cboSig.List(was) : std::string();
  int keep = 0;
  if (was >= 0 && was < static_cast<int>(names.size()) && names[was] == chosen) {
    keep = was;
  } else if (was >= 0) {
    auto it = std::find(names.begin(), names.end(), chosen);
    if (it != names.end()) keep = static_cast<int>(it - names.begin());
  }
  cboSig.Clear();
  for (const std::string& name : names) cboSig.AddItem(name);
  if (cboSig.ListCount() > 0) cboSig.SetListIndex(keep);
}

void frmSend::UpdateCaption() { SetCaption(ComposerCaption(txtSubject.Text(), txtTo.Text())); }

void frmSend::Form_Resize() {
  if (WindowState() == forms::vbMinimized) return;
  // Each step runs on its own, so one that fails does not stop the rest. The body is 2595 shorter
  // than the window and 105 narrower; for example, a height of 3000 leaves 405. Sizes that would
  // be negative are clamped to 0.
  SkipIfFails([this] { Bar.SetTop(Height() - Bar.Height() - 930); });
  SkipIfFails([this] { if (Width() < kMinWidth) SetWidth(kMinWidth); });
  SkipIfFails([this] { if (Height() < kMinHeight) SetHeight(kMinHeight); });
  SkipIfFails([this] { txtRecv.SetWidth(std::max<int64_t>(0, Width() - 105)); });
  SkipIfFails([this] { txtRecv.SetHeight(std::max<int64_t>(0, Height() - 2595)); });
  SkipIfFails([this] { Line1.SetX2(Width()); });
  SkipIfFails([this] { Bar.SetWidth(txtRecv.Width()); });
  SkipIfFails([this] { lstAttach.SetWidth(std::max<int64_t>(0, Width() - 5745)); });
}

// Only the close box asks here: Close asked already, Send has sent, Quit asks for every
// window at once, and at the session's end nobody can answer.
void frmSend::Form_QueryUnload(int& cancel, int unloadMode) {
  if (unloadMode == forms::vbFormControlMenu && !MayDiscard()) cancel = 1;
}

bool frmSend::MayDiscard() {
  // opened_ stays empty until MarkOpened, so a blank window asks only once something has been
  // typed or attached.
  return MayDropTypedWork(opened_, Content(), kDiscardMessageText);
}

void frmSend::Form_Unload(int& cancel) {
  (void)cancel;
  // Stored as decimal text under SPosL and SPosT; Form_Load reads them back through the "SPos"
  // place.
  WriteSetting("SPosL", std::to_string(Left()));
  WriteSetting("SPosT", std::to_string(Top()));
}

// ------------------------------------------------------------------ toggles and font boxes

void frmSend::ShowFontControls(bool on) {
  for (forms::Control* c : std::initializer_list<forms::Control*>{&cboFonts, &Text1, &lblFont, &lblSize})
    c->SetVisible(on);
}

void frmSend::mnuEncrypt_Click() {
  // Unchecking drops the key without asking. A Cancel or empty answer leaves the menu unchecked
  // with an empty key, which keeps the menu checked exactly while a key is set.
  if (mnuEncrypt.Checked()) {
    mnuEncrypt.SetChecked(false);
    encryptKey_.clear();
    return;
  }
  encryptKey_ = prompter().InputBox(kEncryptPrompt, kAppTitle, "").value_or("");
  mnuEncrypt.SetChecked(!encryptKey_.empty());
}

void frmSend::mnuSig_Click() {
  // The button's value follows the menu, and cboSig's enabled state follows the button.
  mnuSig.SetChecked(!mnuSig.Checked());
  Toolbar1.Button("Signature").SetValue(mnuSig.Checked() ? 1 : 0);
  cboSig.SetEnabled(Toolbar1.Button("Signature").Value() == 1);
}

void frmSend::mnuRTF_Click() {
  mnuRTF.SetChecked(!mnuRTF.Checked());
  Toolbar1.Button("RTF").SetValue(mnuRTF.Checked() ? 1 : 0);
  // Runs the RTF branch of Toolbar1_ButtonClick, which shows or hides the font boxes and sets
  // mnuRTF to the value it already has.
  RunButton("RTF");
}

void frmSend::OpenAddressBookWindow() { OpenAddressBook(); }

void frmSend::cboFonts_Click() {
  // While txtRecv_SelChange fills the boxes from the selection, nothing is applied back to the
  // body.
  if (followingSelection_) return;
  const int i = cboFonts.ListIndex();
  if (i < 0) return;
  const std::string font = cboFonts.List(i);
  // The font goes to the selection first; then, as a separate step, the combo shows itself in that
  // font, neither bold nor italic.
  SkipIfFails([&] { txtRecv.SetSelFontName(font); });
  SkipIfFails([&] {
    cboFonts.SetFontName(font);
    cboFonts.SetFontBold(false);
    cboFonts.SetFontItalic(false);
  });
}

void frmSend::Text1_Change() {
  if (followingSelection_) return;
  const std::string text = Text1.Text();
  // An empty box, or text NumberFromText gives no number for, leaves the selection's size as it
  // is.
  if (text.empty()) return;
  if (auto size = NumberFromText(text)) SkipIfFails([&] { txtRecv.SetSelFontSize(*size); });
}

void frmSend::txtRecv_SelChange() {
  // An unknown state, such as a selection that mixes bold and plain, shows the button unpressed.
  auto press = [this](const char* key, std::optional<bool> on) {
    SkipIfFails([&] { Toolbar1.Button(key).SetValue(on.value_or(false) ? 1 : 0); });
  };
  press("Underline", txtRecv.SelUnderline());
  press("Bold", txtRecv.SelBold());
  press("Italic", txtRecv.SelItalic());
  // Only a known alignment presses a button; any value other than right or centre presses Left.
  if (std::optional<int> a = txtRecv.SelAlignment()) {
    const char* key = *a == forms::vbRightJustify ? "Right"
                      : *a == forms::vbCenter     ? "Center"
                                                  : "Left";
    SkipIfFails([&] { Toolbar1.Button(key).SetValue(1); });
  }
  // Guards the two sets below, so that the change handlers they may trigger return early.
  followingSelection_ = true;
  if (auto size = txtRecv.SelFontSize()) SkipIfFails([&] { Text1.SetText(SizeText(*size)); });
  if (auto name = txtRecv.SelFontName()) SkipIfFails([&] { cboFonts.SetText(*name); });
  followingSelection_ = false;
}

// ------------------------------------------------------------------ drops and the pop-up

void frmSend::txtTo_OLEDragDrop(const forms::DropData& data) {
  txtTo.SetText(WithDroppedRecipients(txtTo.Text(), data.text));
}

void frmSend::txtCC_OLEDragDrop(const forms::DropData& data) {
  txtCC.SetText(WithDroppedRecipients(txtCC.Text(), data.text));
}

// The Spelling menu pops up where the right button was let go in the body.
void frmSend::txtRecv_MouseUp(int button, int shift, double x, double y) {
  (void)shift;
  // Only the right button opens the menu; the point is turned into screen pixels from the body's
  // coordinates.
  if (button != kRightButton) return;
  PopupMenu(mnuSpell, txtRecv.ScreenPixels(x, y));
}

// ------------------------------------------------------------------ toolbar

void frmSend::RunButton(const char* key) { Toolbar1_ButtonClick(Toolbar1.Button(key)); }

void frmSend::Toolbar1_ButtonClick(forms::ToolbarButton& button) {
  const std::string& key = button.Key();
  // Read once before branching; for the toggle buttons it is the state the press left them in.
  const bool pressed = button.Value() == 1;
  if (key == "Open") {
    OpenDraft();
  } else if (key == "Colour") {
    ChooseColour();
  } else if (key == "Save") {
    // A failed Save is logged and shows no box, unlike Open and Print, which show the error.
    try {
      SaveDraft();
    } catch (const AppError& e) {
      LogError("frmSend", "tlbClick", e);
    }
  } else if (key == "Send") {
    SendMessage(false);
  } else if (key == "Print") {
    PrintDraft();
  } else if (key == "Bold") {
    SkipIfFails([&] { txtRecv.SetSelBold(pressed); });
  } else if (key == "Italic") {
    SkipIfFails([&] { txtRecv.SetSelItalic(pressed); });
  } else if (key == "Underline") {
    SkipIfFails([&] { txtRecv.SetSelUnderline(pressed); });
  } else if (key == "Left") {
    SkipIfFails([&] { txtRecv.SetSelAlignment(forms::vbLeftJustify); });
  } else if (key == "Center") {
    SkipIfFails([&] { txtRecv.SetSelAlignment(forms::vbCenter); });
  } else if (key == "Right") {
    SkipIfFails([&] { txtRecv.SetSelAlignment(forms::vbRightJustify); });
  } else if (key == "RTF") {
    ShowFontControls(pressed);
    mnuRTF.SetChecked(pressed);
  } else if (key == "Signature") {
    mnuSig.SetChecked(pressed);
    cboSig.SetEnabled(pressed);
  } else if (key == "Attach") {
    FileDialogRequest request;
    request.filter = "All Files (*.*)|*.*";
    request.filterIndex = 1;
    // A Cancel or an empty path attaches nothing.
    if (auto path = prompter().FileDialog(request); path && !path->empty()) AddAttachment(*path);
  } else if (key == "Flush") {
    FlushAttachments();
  }
}

// A file that cannot be read leaves the body as it was.
void frmSend::OpenDraft() {
  std::optional<std::string> path = prompter().FileDialog(OpenDraftDialog());
  if (!path || path->empty()) return;
  std::string text;
  try {
    text = ReadDraftFile(*path);
  } catch (const AppError& e) {
    prompter().MsgBox(e.description, MsgButtons::Ok, MsgIcon::Critical);
    return;
  }
  SkipIfFails([&] { txtRecv.SetTextRTF(text); });
}

void frmSend::ChooseColour() {
  // A selection with one colour starts the dialog there; a mixed one starts from dialogColour_,
  // the last colour used in this window.
  if (std::optional<uint32_t> c = txtRecv.SelColor()) dialogColour_ = *c;
  std::optional<uint32_t> chosen = prompter().ColorDialog(dialogColour_);
  if (!chosen) return;
  // The chosen colour is remembered even when applying it to the selection fails.
  dialogColour_ = *chosen;
  SkipIfFails([&] { txtRecv.SetSelColor(*chosen); });
}

void frmSend::FillPrintBox(const std::string& banner) {
  // The banner is inserted at position 0 of a copy of the body, so it takes the formatting found
  // at the start.
  PrintBox.SetTextRTF(txtRecv.TextRTF());
  PrintBox.SetSelStart(0);
  PrintBox.SetSelText(banner);
}

void frmSend::SaveDraft() {
  FileDialogRequest dialog;
  SetUpSaveDialog(dialog);
  std::optional<std::string> path = prompter().FileDialog(dialog);
  if (!path || path->empty()) return;
  std::string banner = DraftSaveBanner(txtSubject.Text(), txtTo.Text(), clock().Now());
  // An .rtf path gets PrintBox's RTF with the banner; any other path gets the plain banner and the
  // body's text view. An AppError from either write reaches the Save branch's catch.
  if (IsRtfFileName(*path)) {
    FillPrintBox(banner);
    WriteSavedMessage(*path, PrintBox.TextRTF());
  } else {
    WritePlainSavedMessage(*path, banner, txtRecv.TextView());
  }
}

void frmSend::PrintDraft() {
  std::string banner = DraftPrintBanner(txtSubject.Text(), txtTo.Text(), clock().Now());
  SkipIfFails([&] { FillPrintBox(banner); });
  // The banner at 14 points, then bold; then no selection, so that the whole box prints.
  SkipIfFails([&] {
    PrintBox.SetSelStart(0);
    PrintBox.SetSelLength(banner.size());
    PrintBox.SetSelFontSize(kPrintBannerPoints);
    PrintBox.SetSelBold(true);
  });
  // With the caret at 0 and no selection, SelPrint prints the whole box.
  SkipIfFails([&] { PrintBox.SetSelStart(0); });
  try {
    // A print error is shown in a box; the window stays.
    PrintBox.SelPrint(forms::CurrentPrintSink());
  } catch (const AppError& e) {
    prompter().MsgBox(e.description, MsgButtons::Ok, MsgIcon::Critical);
  }
}

// ------------------------------------------------------------------ attachments and Send

void frmSend::Attachments_OLEDragDrop(const forms::DropData& data) {
  for (const std::string& path : data.files) AddAttachment(path);
}

void frmSend::AddAttachment(const std::string& path) {
  // The bar shows only while Add runs, and its progress callback moves the bar.
  Bar.SetVisible(true);
  AttachOutcome outcome = attachments_.Add(path, [this](int percent) {
    SkipIfFails([&] { Bar.SetValue(percent); });
  });
  Bar.SetVisible(false);
  // A refusal shows its text and lists nothing; on success outcome.text is the line listed, which
  // keeps lstAttach in step with attachments_.
  if (!outcome.attached) {
    prompter().MsgBox(outcome.text);
    return;
  }
  lstAttach.AddItem(outcome.text);
}

void frmSend::FlushAttachments() {
  attachments_.Clear();
  lstAttach.Clear();
}

void frmSend::lstAttach_DblClick() { prompter().MsgBox(AttachmentBoxText(attachments_)); }

// Backspace removes the selected entry and the part it lists, whatever its name.
void frmSend::lstAttach_KeyPress(int& keyAscii) {
  if (keyAscii != kBackspace) return;
  const int i = lstAttach.ListIndex();
  if (i < 0) return;
  // The list index is used as the attachment index, which holds because both lists are filled and
  // emptied together. A failed removal leaves the list entry.
  if (!attachments_.RemoveAt(static_cast<size_t>(i))) {
    prompter().MsgBox("Error");
    return;
  }
  lstAttach.RemoveItem(i);
}

namespace {

// Function-local statics: one hand-over and one account source are shared by every composer
// window, and each Set call replaces them.
SendHandOver& HandOver() {
  static SendHandOver handOver;
  return handOver;
}
std::function<int64_t()>& AccountSource() {
  static std::function<int64_t()> source;
  return source;
}

}  // namespace

void SetSendHandOver(SendHandOver handOver) { HandOver() = std::move(handOver); }
void SetComposerAccountSource(std::function<int64_t()> selectedAccount) {
  AccountSource() = std::move(selectedAccount);
}

// Runs to its end within this event: no other event is let in while it builds the message.
void frmSend::SendMessage(bool queue) {
  Draft d;
  d.to = txtTo.Text();
  d.cc = txtCC.Text();
  d.subject = txtSubject.Text();
  d.plainText = txtRecv.Text();
  d.richTextMode = Toolbar1.Button("RTF").Value() == 1;
  // The rich text is read only in rich mode. Signatures are read in both forms, and only when the
  // signature is on and one is selected.
  if (d.richTextMode) d.richText = txtRecv.TextRTF();
  d.signatureOn = Toolbar1.Button("Signature").Value() == 1;
  if (d.signatureOn && cboSig.ListIndex() >= 0) {
    d.plainSignature = ReadSignature(cboSig.ListIndex(), SignatureForm::Plain);
    d.richSignature = ReadSignature(cboSig.ListIndex(), SignatureForm::Rich);
  }
  // Points into this window; BuildSend and the rest of this call use it before the window unloads.
  d.attachments = &attachments_;
  d.encryptKey = encryptKey_;
  d.boundary = attachments_.Boundary();
  d.tag = Tag();
  // With no account source set, the account is -1.
  d.selectedAccount = AccountSource() ? AccountSource()() : -1;
  d.queueMode = queue;

  SendPlan plan = BuildSend(d, clock().Now());
  // A failed check shows its box; windowStays keeps the window open for correction, otherwise it
  // closes.
  if (plan.Stopped()) {
    prompter().MsgBox(plan.box->text);
    if (plan.box->windowStays) return;
    Unload();
    return;
  }
  // Both modes store the Outbox copy first, and a failure keeps the window open. Queue mode stops
  // after the copy, with nothing handed over.
  StoredCopy copy = StoreOutboxCopy(plan, d.selectedAccount);
  if (!copy.stored) {
    prompter().MsgBox(copy.errorText);
    return;
  }
  if (!queue) {
    // An empty hand-over, as left by SetSendHandOver(nullptr), falls to the default
    // queue-and-start path.
    if (HandOver()) {
      HandOver()(std::move(plan.job), copy.msgId, plan.account);
    } else {
      QueueSendJob(std::move(plan.job), copy.msgId, "U");
      StartSendSession(plan.account);
    }
  }
  Unload();
}

ComposerContent frmSend::Content() const {
  // Attachments are compared by the lines lstAttach shows, not by the stored parts.
  ComposerContent c{txtTo.Text(), txtCC.Text(), txtSubject.Text(), txtRecv.Text(), {}};
  for (int i = 0; i < lstAttach.ListCount(); ++i) c.attachments.push_back(lstAttach.List(i));
  return c;
}

bool frmSend::HoldsUnsentText() const {
  // The signature choice and the encryption key do not count as held text.
  return !txtTo.Text().empty() || !txtCC.Text().empty() || !txtSubject.Text().empty() ||
         !txtRecv.Text().empty() || lstAttach.ListCount() > 0;
}

}  // namespace kesrow
