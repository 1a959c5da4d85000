/*
 * Edits the list of signatures. cboSig names them, Text1 holds the chosen one as rich text, and
 * the toolbar, the size box and the font box format Text1's selection. kept_ is the rich text as
 * last loaded or saved, and MayDiscard compares Text1 against it before anything replaces the
 * editor's text. shown_ is the index whose text Text1 holds, and choosing_ marks list choices made
 * by the code itself, so cboSig_Click loads them without asking. following_ stops the size and
 * font boxes from writing back while Text1_SelChange copies the selection's formatting into them.
 */
#include "composer/frmSignature.h"

#include <cmath>
#include <cstdio>

#include "accessories/ui/program_fonts.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "platform/core/file_io.h"
#include "platform/core/prompter.h"
#include "platform/core/string_table.h"
#include "platform/core/typed_work.h"
#include "platform/core/value_text.h"
#include "platform/forms/application.h"
#include "platform/forms/pictures.h"
#include "platform/forms/toolbar_designs.h"
#include "resources/string_ids.h"
#include "store/settings.h"
#include "store/signature_store.h"

namespace kesrow {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFF, kGreen = 0x00008000;

// tlbSig in the order of SignatureButton; the load gives the tool-tips.
constexpr forms::ToolbarEntry kToolbarRows[] = {
    {"Save", forms::tbrDefault, "document-save", nullptr},
    {"Open", forms::tbrDefault, "document-open", nullptr},
    {"Print", forms::tbrDefault, "document-print", nullptr},
    forms::kToolbarSeparator,
    {"Bold", forms::tbrCheck, "format-text-bold", nullptr},
    {"Italic", forms::tbrCheck, "format-text-italic", nullptr},
    {"Underline", forms::tbrCheck, "format-text-underline", nullptr},
    forms::kToolbarSeparator,
    {"Left", forms::tbrButtonGroup, "format-justify-left", nullptr},
    {"Center", forms::tbrButtonGroup, "format-justify-center", nullptr},
    {"Right", forms::tbrButtonGroup, "format-justify-right", nullptr},
    forms::kToolbarGap,
    {"Colour", forms::tbrDefault, "format-text-color", nullptr},
};
constexpr const char* kOpenFilter =
    "Text Files (*.txt)|*.txt|Rich Text Files (*.rtf)|*.rtf|All Files (*.*)|*.*";

// A font size as the size box shows it: "10", "8.5".
std::string SizeText(double points) {
  // %g gives the shortest form up to six significant digits: 10.0 becomes "10" and 8.25 becomes
  // "8.25". 32 bytes hold any such result.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", points);
  return buf;
}

}  // namespace

frmSignature::frmSignature() {
  SetIcon(ProgramIcon());
  SetCaption("Signature");
  // A fixed border and no maximize button keep the window at the size that the fixed positions
  // below assume.
  SetBorderStyle(forms::vbFixedSingle);
  SetMaxButton(false);
  Move(4575, 3765, 6000, 3075);
  SetBackColor(kGreen);

  forms::FillToolbar(tlbSig, toolbarImages_, kToolbarRows);
  tlbSig.ButtonClick = [this](forms::ToolbarButton& b) { tlbSig_ButtonClick(b); };
  Line1.SetPoints(0, 420, 6000, 420);

  for (forms::Label* l : {&lblSize, &lblName}) {
    l->SetAutoSize(true);
    l->SetBackStyle(0);
    l->SetForeColor(kWhite);
  }
  lblSize.Move(315, 525);
  Text2.Move(1080, 480, 375, 315);
  lblName.Move(2280, 525);
  cboFonts.Move(3240, 480, 2655, 315);
  // The font list is kept sorted, so the entry Form_Load selects first is the alphabetically first
  // font.
  cboFonts.SetSorted(true);
  Text1.Move(0, 840, 6015, 1935);
  cboSig.Move(0, 2760, 2085, 315);
  cmdAdd.Move(2160, 2800, 1095, 255);
  cmdRemove.Move(3480, 2800, 1095, 255);
  cmdRename.Move(4800, 2800, 1095, 255);

  cboSig.Click = [this] { cboSig_Click(); };
  cmdAdd.Click = [this] { cmdAdd_Click(); };
  cmdRemove.Click = [this] { cmdRemove_Click(); };
  cmdRename.Click = [this] { cmdRename_Click(); };
  Text1.SelChange = [this] { Text1_SelChange(); };
  Text2.Change = [this] { Text2_Change(); };
  cboFonts.Change = [this] { cboFonts_Change(); };
  cboFonts.Click = [this] { cboFonts_Change(); };
}

void frmSignature::Form_Load() {
  // A failure while loading is logged and the window still opens, possibly with an empty list.
  // Other standard exceptions are logged under kDeviceIo with their message.
  try {
    tlbSig.Button(SignatureButton::Colour).SetToolTipText(LoadResString(kStrColour));
    tlbSig.Button(SignatureButton::Save).SetToolTipText(LoadResString(kStrSaveToFile));
    tlbSig.Button(SignatureButton::Open).SetToolTipText(LoadResString(kStrOpenTextFile));
    tlbSig.Button(SignatureButton::Print).SetToolTipText(LoadResString(kStrPrintDocument));
    lblSize.SetCaption(LoadResString(kStrSizeCaption));
    lblName.SetCaption(LoadResString(kStrFontCaption));
    // The program's font list, which this box sorts; its first entry becomes the font.
    for (const std::string& font : ProgramFontList()) cboFonts.AddItem(font);
    if (cboFonts.ListCount() > 0) cboFonts.SetListIndex(0);
    FillSignatureList();
  } catch (const AppError& e) {
    LogError("frmSignature", "Form_Load", e);
  } catch (const std::exception& e) {
    LogError("frmSignature", "Form_Load", err::kDeviceIo, e.what());
  }
}

// Only the close box asks: Quit and the session's end close the editor as they always have.
void frmSignature::Form_QueryUnload(int& cancel, int unloadMode) {
  // Setting cancel to 1 keeps the window open.
  if (unloadMode == forms::vbFormControlMenu && !MayDiscard()) cancel = 1;
}

void frmSignature::KeepShown() { kept_ = Text1.TextRTF(); }

bool frmSignature::MayDiscard() {
  return MayDropTypedWork(kept_, Text1.TextRTF(), kDiscardSignatureText);
}

void frmSignature::FillSignatureList() {
  cboSig.Clear();
  // shown_ is reset first, so SelectSignature(0) loads signature 0 even when that one was shown
  // before the list was refilled.
  shown_ = -1;
  for (const std::string& name : SignatureNames()) cboSig.AddItem(name);
  SelectSignature(0);
}

void frmSignature::SelectSignature(int k) {
  // choosing_ lets any Click raised by setting the index load without the question. When the list
  // did not take k (for example, k = 0 on an empty list, where the failure is skipped and
  // ListIndex stays -1), nothing loads.
  choosing_ = true;
  SkipIfFails([&] { cboSig.SetListIndex(k); });
  choosing_ = false;
  if (cboSig.ListIndex() == k && shown_ != k) cboSig_Click();  // the list held that choice
}

void frmSignature::ShowFirstSignature(const std::string& richText) {
  // The list names the signature shown, so that Save cannot write signature 0's text over
  // another one.
  if (cboSig.ListCount() > 0) SelectSignature(0);
  // Whatever SelectSignature loaded is replaced by the given text, which KeepShown then makes the
  // baseline.
  Text1.SetTextRTF(richText);
  KeepShown();
}

void frmSignature::cboSig_Click() {
  const int k = cboSig.ListIndex();
  if (k < 0 || k == shown_) return;  // the one shown keeps its text, typed or not
  // The question is asked only for the user's own choice while a signature is shown. On No, the
  // list goes back to shown_, and the Click that this may raise returns at the check above.
  if (!choosing_ && shown_ >= 0 && !MayDiscard()) {
    choosing_ = true;
    SkipIfFails([&] { cboSig.SetListIndex(shown_); });  // back to the one with the text
    choosing_ = false;
    return;
  }
  // shown_ is set before the read. When the rich file cannot be read, the editor is emptied and
  // that empty text becomes the baseline.
  shown_ = k;
  std::optional<std::string> rich;
  SkipIfFails([&] { rich = ReadSignature(k, SignatureForm::Rich); });
  SkipIfFails([&] {
    if (rich)
      Text1.SetTextRTF(*rich);
    else
      Text1.SetText("");
  });
  KeepShown();
}

void frmSignature::cmdAdd_Click() {
  // The count is also the index of the new signature. With 3 signatures, the new name is written
  // as Sig3 and NSig becomes 4, the name before the count.
  const int n = cboSig.ListCount();
  // A count past the limit would read as one signature at the next load.
  if (n >= kMaxSignatures) {
    forms::Beep();
    return;
  }
  if (!MayDiscard()) return;
  std::optional<std::string> name = prompter().InputBox("Name for new signature?");
  if (!name || name->empty()) return;
  WriteSetting("Sig" + std::to_string(n), *name);
  cboSig.AddItem(*name);
  WriteSetting("NSig", n + 1);
  SelectSignature(n);  // no files yet: an empty editor
}

void frmSignature::cmdRename_Click() {
  const int k = cboSig.ListIndex();
  if (k < 0) {
    forms::Beep();
    return;
  }
  if (!MayDiscard()) return;
  std::optional<std::string> name = prompter().InputBox("Rename it to?");
  if (!name || name->empty()) return;
  WriteSetting("Sig" + std::to_string(k), *name);
  // Refilling loads signature 0. SelectSignature(k) then loads k, or keeps 0 when k is 0.
  FillSignatureList();
  SelectSignature(k);  // its stored text again, under the new name
}

void frmSignature::cmdRemove_Click() {
  const int k = cboSig.ListIndex();
  // Signature 0 cannot be removed; neither can anything when the list has no choice.
  if (k <= 0) {
    forms::Beep();
    return;
  }
  if (prompter().MsgBox("Are you sure you want to permanently remove this signature?",
                        MsgButtons::YesNo) == MsgResult::No)
    return;
  const int n = cboSig.ListCount();
  // RemoveSignature takes the index and the old count. A failure there is skipped and the list is
  // still updated.
  SkipIfFails([&] { RemoveSignature(k, n); });
  shown_ = -1;  // its text goes with it, as the user just agreed
  // A Click raised by the removal loads without the question, because shown_ was cleared.
  choosing_ = true;
  SkipIfFails([&] { cboSig.RemoveItem(k); });
  choosing_ = false;
  // The list may already have moved its choice there; the last one is loaded either way.
  SelectSignature(cboSig.ListCount() - 1);
}

void frmSignature::tlbSig_ButtonClick(forms::ToolbarButton& button) {
  const std::string& key = button.Key();
  if (key == "Bold") {
    // Value 1 means the check button is down, so the style follows the button's new state.
    Text1.SetSelBold(button.Value() == 1);
  } else if (key == "Italic") {
    Text1.SetSelItalic(button.Value() == 1);
  } else if (key == "Underline") {
    Text1.SetSelUnderline(button.Value() == 1);
  } else if (key == "Left" || key == "Center" || key == "Right") {
    // One of a group: the pressed one stays down, the others come up.
    for (const char* k : {"Left", "Center", "Right"}) tlbSig.Button(k).SetValue(key == k ? 1 : 0);
    Text1.SetSelAlignment(key == "Left" ? forms::vbLeftJustify
                          : key == "Center" ? forms::vbCenter
                                            : forms::vbRightJustify);
  } else if (key == "Save") {
    SaveSignature();
  } else if (key == "Print") {
    try {
      Text1.SelPrint();
    } catch (const AppError& e) {
      LogError("frmSignature", "tlbClick", e);
    }
  } else if (key == "Colour") {
    // colour_ keeps the last chosen colour. If the dialog is cancelled, the previous colour is
    // applied to the selection again.
    if (std::optional<uint32_t> c = prompter().ColorDialog(colour_)) colour_ = *c;
    Text1.SetSelColor(colour_);
  } else if (key == "Open") {
    OpenFile();
  }
}

void frmSignature::SaveSignature() {
  const int k = cboSig.ListIndex();
  if (k < 0) return;
  int e = 0;
  const std::string rich = Text1.TextRTF();
  // Plain is written before rich; if the plain write fails, rich is not attempted. e holds the
  // failing write's error number.
  if (!WriteSignature(k, SignatureForm::Plain, Text1.Text(), &e) ||
      !WriteSignature(k, SignatureForm::Rich, rich, &e)) {
    LogError("frmSignature", "cmdSave", ErrorFromErrno(e));
    return;
  }
  // The baseline moves only after both writes succeed, so after a failed save MayDiscard still
  // asks.
  kept_ = rich;
}

void frmSignature::OpenFile() {
  FileDialogRequest r;
  r.filter = kOpenFilter;
  r.filterIndex = 2;
  std::optional<std::string> path = prompter().FileDialog(r);
  if (!path || path->empty()) return;
  std::string text;
  int e = 0;
  if (!ReadWholeFile(*path, text, &e)) {
    // The editor keeps what it shows.
    prompter().MsgBox(*path + " could not be opened: " + ErrorFromErrno(e).description,
                      MsgButtons::Ok, MsgIcon::Exclamation);
    return;
  }
  // Any file is loaded as rich text. kept_ is left unchanged, so the opened text counts as
  // unsaved.
  Text1.SetTextRTF(text);
}

void frmSignature::Text1_SelChange() {
  // following_ keeps Text2_Change and cboFonts_Change from applying the values being copied in.
  following_ = true;
  SkipIfFails([&] {
    std::optional<bool> b = Text1.SelBold(), i = Text1.SelItalic(), u = Text1.SelUnderline();
    // A mixed selection gives nullopt, which leaves the button up.
    tlbSig.Button(SignatureButton::Bold).SetValue(b.value_or(false) ? 1 : 0);
    tlbSig.Button(SignatureButton::Italic).SetValue(i.value_or(false) ? 1 : 0);
    tlbSig.Button(SignatureButton::Underline).SetValue(u.value_or(false) ? 1 : 0);
    std::optional<int> a = Text1.SelAlignment();
    // Without a single alignment, all three alignment buttons come up.
    tlbSig.Button(SignatureButton::Left).SetValue(a == forms::vbLeftJustify ? 1 : 0);
    tlbSig.Button(SignatureButton::Center).SetValue(a == forms::vbCenter ? 1 : 0);
    tlbSig.Button(SignatureButton::Right).SetValue(a == forms::vbRightJustify ? 1 : 0);
    // The size and font boxes change only when the whole selection shares one value.
    if (std::optional<double> size = Text1.SelFontSize()) Text2.SetText(SizeText(*size));
    if (std::optional<std::string> font = Text1.SelFontName()) cboFonts.SetText(*font);
  });
  following_ = false;
}

void frmSignature::Text2_Change() {
  if (following_) return;
  const std::string text = Text2.Text();
  // An empty box or text that does not read as a number changes nothing.
  if (text.empty()) return;
  std::optional<double> size = RealFromText(text);
  if (!size) return;
  SkipIfFails([&] { Text1.SetSelFontSize(*size); });  // a size out of range is passed over
}

void frmSignature::cboFonts_Change() {
  if (following_) return;
  SkipIfFails([&] { Text1.SetSelFontName(cboFonts.Text()); });
}

void frmSignature::StyleLabelColor(uint32_t color) {
  // These Style methods restyle only the two labels (and, for the back colour, the form); the
  // other controls keep their look.
  for (forms::Label* l : {&lblName, &lblSize}) l->SetForeColor(color);
}

void frmSignature::StyleBackColor(uint32_t color) { SetBackColor(color); }

void frmSignature::StyleFontName(const std::string& name) {
  for (forms::Label* l : {&lblName, &lblSize}) l->SetFontName(name);
}

void frmSignature::StyleFontSize(double points) {
  for (forms::Label* l : {&lblName, &lblSize}) l->SetFontSize(points);
}

}  // namespace kesrow
