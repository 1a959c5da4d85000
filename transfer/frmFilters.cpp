/*
 * The "Filtering" window shows one filter of the filter file, number FilterNumber, in its
 * controls. LoadItem fills the keyword lists, action boxes, tags and target lists from LoadFilter.
 * Shown gathers them back into a FilterDef, which SaveItem checks and hands to SaveFilter and
 * Command1_Click hands to DeleteFilter. The action boxes keep their parameters in their Tags, so
 * everything Shown reads lives in the controls and nothing else is stored between clicks. Any
 * control with a DragDrop handler shows its help text when the help icon is dropped on it.
 */
#include "transfer/frmFilters.h"

#include "platform/core/prompter.h"
#include "platform/core/text_helpers.h"
#include "platform/forms/application.h"
#include "platform/forms/pictures.h"
#include "transfer/feedback.h"
#include "transfer/filter_engine.h"
#include "transfer/transfer_texts.h"

namespace kesrow {
namespace {

constexpr const char* kHelpTitle = "Kesrow Mail Help";

// Every help box shares one title and an information icon with an OK button only.
void Help(const char* text) {
  prompter().MsgBox(text, MsgButtons::Ok, MsgIcon::Information, kHelpTitle);
}

// Each listed control is enabled exactly when the box is ticked (Value 1), and disabled again when
// it is cleared.
void Enable(const forms::CheckBox& box, std::initializer_list<forms::Control*> controls) {
  for (forms::Control* c : controls) c->SetEnabled(box.Value() == 1);
}

}  // namespace

frmFilters::frmFilters() {
  SetCaption("Filtering");
  SetIcon(ProgramIcon());
  SetBorderStyle(forms::vbFixedSingle);
  SetMinButton(false);
  SetMaxButton(false);
  SetWidth(5445);
  SetHeight(5190);

  Frame1.Move(0, 0, 5415, 2415);
  Frame1.SetToolTipText(
      "Any keywords you specify here must be met for the action(s) to be taken");
  forms::Label* labels[] = {&lblKeyBody, &Label1, &Label2, &Label3, &Label5, &Label4};
  forms::CommandButton* adds[] = {&cmdBAdd, &cmdSAdd, &cmdFAdd, &cmdEAdd, &cmdTAdd};
  forms::CommandButton* dels[] = {&cmdBDel, &cmdSDel, &cmdFDel, &cmdEDel, &cmdTDel};
  // Six labels stand in rows 360 apart, but there are only five keyword lists. Row 5, the "Keyword
  // to Add" label, lands at 240 + 5 * 360 = 2040, beside txtAdd and the AND/OR buttons.
  for (size_t row = 0; row < 6; ++row) {
    const int64_t top = 240 + 360 * static_cast<int64_t>(row);
    labels[row]->Move(120, top);
    labels[row]->SetAutoSize(true);
    if (row == 5) break;
    lists_[row]->Move(2160, top, 1935, 315);
    adds[row]->Move(4200, top, 495, 255);
    dels[row]->Move(4800, top, 495, 255);
    forms::ComboBox& list = *lists_[row];
    // Each pair of buttons is bound to its row's list by reference, so one handler serves all five
    // rows.
    adds[row]->Click = [this, &list] { AddKeyword(list); };
    dels[row]->Click = [this, &list] { DelKeyword(list); };
  }
  txtAdd.Move(2160, 2040, 1935, 285);
  optAnd.Move(4200, 2040, 495, 255);
  optOr.Move(4800, 2040, 495, 255);
  for (forms::OptionButton* o : {&optAnd, &optOr}) o->SetStyle(forms::vbButtonGraphical);
  optAnd.SetValue(true);
  Line1.SetPoints(4200, 2040, 5280, 2040);
  Line2.SetPoints(4200, 2280, 5280, 2280);
  Line3.SetPoints(4200, 2040, 4200, 2280);
  Line4.SetPoints(5280, 2040, 5280, 2280);
  Line5.SetPoints(4740, 2040, 4740, 2280);
  for (forms::Line* l : {&Line1, &Line2, &Line3, &Line4, &Line5}) l->SetBorderWidth(7);

  Frame2.Move(0, 2520, 5415, 1935);
  chkSound.Move(120, 240, 1695, 195);
  cmdBrowse.Move(1800, 240, 975, 255);
  cmdPlay.Move(2760, 240, 975, 255);
  chkAReply.Move(4080, 240, 1095, 195);
  // Wider than their captions need in the original font, so that they are not cut here.
  chkAlert.Move(120, 480, 1695, 195);
  cmdEdit.Move(1800, 480, 975, 255);
  cmdTry.Move(2760, 480, 975, 255);
  chkDelete.Move(120, 720, 1695, 195);
  chkCopy.Move(120, 1080, 1695, 195);
  Combo5.Move(1800, 1035, 3495, 315);
  chkMove.Move(120, 1440, 1695, 195);
  Combo7.Move(1800, 1410, 3495, 315);
  // These stay disabled until their box is ticked, through the box's click or through LoadItem
  // setting its value.
  for (forms::Control* c : std::initializer_list<forms::Control*>{&cmdBrowse, &cmdPlay, &cmdEdit,
                                                                  &cmdTry, &Combo5, &Combo7})
    c->SetEnabled(false);

  Image1.Move(120, 4560, 480, 480);
  Image1.SetPicture(QuestionPicture(32));
  Image1.SetDragIcon(HelpPicture(32));
  // With automatic drag mode, dragging the icon drops it on a control and fires that control's
  // DragDrop.
  Image1.SetDragMode(forms::vbAutomatic);
  cmdSave.Move(910, 4560, 1215, 255);
  cmdBack.Move(2115, 4560, 615, 255);
  cmdForward.Move(2715, 4560, 615, 255);
  Command1.Move(3320, 4560, 1215, 255);
  lblFilterNumber.Move(2475, 4920);
  lblFilterNumber.SetAutoSize(true);

  chkSound.Click = [this] { Enable(chkSound, {&cmdBrowse, &cmdPlay}); };
  chkAlert.Click = [this] { Enable(chkAlert, {&cmdEdit, &cmdTry}); };
  chkCopy.Click = [this] { Enable(chkCopy, {&Combo5}); };
  chkMove.Click = [this] { Enable(chkMove, {&Combo7}); };
  cmdBrowse.Click = [this] { cmdBrowse_Click(); };
  // Plays the stored sound file, the box's Tag, whether or not the box is ticked.
  cmdPlay.Click = [this] { PlaySound(chkSound.Tag()); };
  cmdEdit.Click = [this] { cmdEdit_Click(); };
  cmdTry.Click = [this] { cmdTry_Click(); };
  // The tool tips keep showing the loaded target until the next load.
  Combo5.Click = [this] { chkCopy.SetTag(std::to_string(Combo5.ListIndex())); };
  Combo7.Click = [this] { chkMove.SetTag(std::to_string(Combo7.ListIndex())); };
  cmdBack.Click = [this] { cmdBack_Click(); };
  cmdForward.Click = [this] { cmdForward_Click(); };
  cmdSave.Click = [this] { SaveItem(FilterNumber); };
  Command1.Click = [this] { Command1_Click(); };

  // Each help text is kept by the handler, so it must outlive the form; string literals do.
  auto help = [](forms::Control& target, const char* text) {
    target.DragDrop = [text](forms::Control&, double, double) { Help(text); };
  };
  help(cmdBack,
       "This button will move to the previous filter. If you are at filter number 0, you cannot "
       "move back anymore because you are at the first filter.");
  help(cmdForward,
       "This button moves forward to the next filter. There is no limit on how many filters you "
       "use.");
  help(cmdSave,
       "This button saves the current filter. If you click Next or Previous your changes will be "
       "lost unless you click this button first.");
  help(Command1, "Click this button to delete the currently displayed filter.");
  help(optAnd, "When selected, all keywords must appear at least once for actions to be taken.");
  help(optOr,
       "When selected, at least one keyword must appear at least once for actions to be taken.");
  help(Image1, "Drag and drop this icon to the area on the screen you want help with.");
}

void frmFilters::Form_Load() {
  Combo5.Clear();
  // Item k of both target lists is account k, which is what makes a list index a valid copy
  // target.
  for (const std::string& name : AccountNames()) {
    Combo5.AddItem(name);
    Combo7.AddItem(name);
  }
  FilterNumber = 0;
  LoadItem(0);
}

void frmFilters::AddKeyword(forms::ComboBox& list) {
  const std::string text = txtAdd.Text();
  if (text.empty()) {
    forms::Beep();
    return;
  }
  // Not trimmed, and a keyword may stand twice; the engine compares in lower case.
  list.AddItem(LowerCase(text));
  // The first keyword added becomes the selection, so Del has something to remove without a click
  // first.
  if (list.ListCount() == 1) list.SetListIndex(0);
  txtAdd.SetText("");
}

void frmFilters::DelKeyword(forms::ComboBox& list) {
  // A list with nothing selected (index -1) has nothing to delete.
  if (list.ListIndex() < 0) {
    forms::Beep();
    return;
  }
  list.RemoveItem(list.ListIndex());
}

void frmFilters::cmdBrowse_Click() {
  FileDialogRequest r;
  r.title = "Open";
  r.filter = "All Files (*.*)|*.*|Sound Files (*.wav)|*.wav";
  // Starts the dialog on the second filter, sound files.
  r.filterIndex = 2;
  r.fileName = chkSound.Tag();
  std::optional<std::string> chosen = prompter().FileDialog(r);
  // Cancelling or choosing nothing keeps the old sound file.
  if (chosen && !chosen->empty()) chkSound.SetTag(*chosen);
}

void frmFilters::cmdEdit_Click() {
  std::optional<std::string> text = prompter().InputBox(
      "Enter a text string for the alert message", "Text Alert", chkAlert.Tag());
  // An alert text cannot be emptied here: an empty answer keeps the old one.
  if (text && !text->empty()) chkAlert.SetTag(*text);
}

void frmFilters::cmdTry_Click() {
  // The box the engine shows when this filter matches.
  prompter().MsgBox("Filter Message: " + chkAlert.Tag(), MsgButtons::Ok, MsgIcon::Exclamation);
}

void frmFilters::ShowNumber() {
  lblFilterNumber.SetCaption("Filter #" + std::to_string(FilterNumber));
}

void frmFilters::cmdBack_Click() {
  if (FilterNumber == 0) {
    forms::Beep();
    return;
  }
  --FilterNumber;
  ShowNumber();
  LoadItem(FilterNumber);
}

void frmFilters::cmdForward_Click() {
  // Stops the increment from overflowing; there is no other upper limit on filter numbers.
  if (FilterNumber == INT64_MAX) {
    forms::Beep();
    return;
  }
  ++FilterNumber;
  ShowNumber();
  LoadItem(FilterNumber);
}

// Rebuilds the filter from the controls alone, in the keyword order the lists show.
FilterDef frmFilters::Shown() const {
  FilterDef f;
  for (size_t l = 0; l < kFilterLists; ++l)
    for (int i = 0; i < lists_[l]->ListCount(); ++i) f.keywords[l].push_back(lists_[l]->List(i));
  f.playen = chkSound.Value() == 1;
  f.txtalen = chkAlert.Value() == 1;
  f.deleteMessage = chkDelete.Value() == 1;
  f.moveen = chkMove.Value() == 1;
  f.copyen = chkCopy.Value() == 1;
  f.areply = chkAReply.Value() == 1;
  f.playfle = chkSound.Tag();
  f.txtaltxt = chkAlert.Tag();
  f.moveto = chkMove.Tag();
  f.copyto = chkCopy.Tag();
  // OR is simply "AND not selected", since the two option buttons exclude each other.
  f.andMode = optAnd.Value();
  return f;
}

void frmFilters::SaveItem(int64_t n) {
  const FilterDef f = Shown();
  // Saved so, the filter would copy nowhere, and with Delete ticked drop the message.
  const int64_t accounts = Combo5.ListCount();
  if ((f.copyen && CopyTargetAccount(f.copyto, accounts) < 0) ||
      (f.moveen && CopyTargetAccount(f.moveto, accounts) < 0)) {
    prompter().MsgBox(txt::kCopyWithoutMailbox, MsgButtons::Ok, MsgIcon::Exclamation);
    return;
  }
  // A failed write leaves the file and the controls as they were, so the user can try again.
  if (!SaveFilter(n, f))
    prompter().MsgBox("The filter could not be saved: the filter file " + FilterFile() +
                          " could not be written. It is unchanged.",
                      MsgButtons::Ok, MsgIcon::Exclamation);
}

void frmFilters::LoadItem(int64_t n) {
  const FilterDef f = LoadFilter(n);
  for (size_t l = 0; l < kFilterLists; ++l) {
    // Every list is cleared first, so a missing filter shows as empty instead of keeping the last
    // one's keywords.
    lists_[l]->Clear();
    for (const std::string& keyword : f.keywords[l]) lists_[l]->AddItem(keyword);
  }
  // Setting a box runs its click, which enables its buttons.
  chkSound.SetValue(f.playen ? 1 : 0);
  chkAlert.SetValue(f.txtalen ? 1 : 0);
  chkDelete.SetValue(f.deleteMessage ? 1 : 0);
  chkMove.SetValue(f.moveen ? 1 : 0);
  chkCopy.SetValue(f.copyen ? 1 : 0);
  chkAReply.SetValue(f.areply ? 1 : 0);
  (f.andMode ? optAnd : optOr).SetValue(true);
  // The target lists show the stored targets, nothing for one that names no account, so
  // that what the editor shows is what it saves. Choosing an item sets its box's tag, so
  // the stored tags are set after.
  for (auto [list, target] : {std::pair{&Combo5, &f.copyto}, std::pair{&Combo7, &f.moveto}})
    list->SetListIndex(static_cast<int>(CopyTargetAccount(*target, list->ListCount())));
  // Set after the target lists, since choosing an item overwrites its box's tag with the index.
  // The sound and alert tags are also emptied when the filter has none.
  chkSound.SetTag(f.playfle);
  chkAlert.SetTag(f.txtaltxt);
  chkMove.SetTag(f.moveto);
  chkCopy.SetTag(f.copyto);
  // Selects the first keyword of each non-empty list so Del works at once.
  for (forms::ComboBox* list : lists_)
    if (list->ListCount() > 0) list->SetListIndex(0);
  // Shows the stored target text, which stays until the next load even when another account is
  // chosen.
  chkCopy.SetToolTipText("Current Mailbox: " + chkCopy.Tag());
  chkMove.SetToolTipText("Current Mailbox: " + chkMove.Tag());
}

void frmFilters::Command1_Click() {
  // At once, without a question.
  if (!DeleteFilter(FilterNumber, Shown())) {
    prompter().MsgBox("The filter could not be deleted: the filter file " + FilterFile() +
                          " could not be rewritten. It is unchanged.",
                      MsgButtons::Ok, MsgIcon::Exclamation);
    return;
  }
  // Reloading the same number shows the filter that moved down into it, or the emptied section
  // when none followed.
  LoadItem(FilterNumber);
}

}  // namespace kesrow
