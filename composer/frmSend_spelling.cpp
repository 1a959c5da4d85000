// The composer's Spelling menu: check, add, remove, reset and the suggestions. The logic is
// composer/spelling.h; these handlers read the body, call it and show its result as marks
// over the body (RichTextBox::SetMarks), never as the body's formatting: the user's colours
// stay, and nothing of a check is sent or stored. Nothing here yields to the event loop:
// each command runs through in milliseconds, so the text cannot change under it.

#include "composer/frmSend.h"
#include "composer/spelling.h"
#include "platform/core/prompter.h"
#include "platform/forms/application.h"

namespace kesrow {

void frmSend::WireSpelling() {
  mnuCheckSpell.Click = [this] { mnuCheckSpell_Click(); };
  mnuAdd.Click = [this] { mnuAdd_Click(); };
  mnuRemove.Click = [this] { mnuRemove_Click(); };
  mnuReset.Click = [this] { mnuReset_Click(); };
  mnuSpell.Click = [this] { mnuSpell_Click(); };
  mnuSuggest.Click = [this] { mnuSuggest_Click(); };
  mnuSep2.SetUp([this](forms::Menu& m) { m.Click = [this, &m] { mnuSep2_Click(m.Index()); }; });
}

void frmSend::mnuCheckSpell_Click() {
  const CheckResult r = CheckSpelling(txtRecv.Text());
  if (r.noFile) {
    prompter().MsgBox(std::string(kWordFileAborting));
    return;
  }
  if (r.nothing) return;
  const size_t caret = txtRecv.SelStart();
  // Every checked word gets its mark anew (a word too long to look up loses its mark); a
  // mark that no checked word overlaps stays. Both lists are in text order.
  const std::vector<forms::RichTextBox::MarkRange> old = txtRecv.Marks();
  std::vector<forms::RichTextBox::MarkRange> marks;
  marks.reserve(r.spans.size());
  size_t o = 0;
  auto keepOldBefore = [&](size_t end) {
    for (; o < old.size() && old[o].start + old[o].length <= end; ++o) marks.push_back(old[o]);
  };
  for (const SpellSpan& s : r.spans) {
    keepOldBefore(s.start);
    while (o < old.size() && old[o].start < s.start + s.length) ++o;  // overlapped: checked anew
    if (s.color == SpanColor::Red) marks.push_back({s.start, s.length});
  }
  keepOldBefore(std::string::npos);
  txtRecv.SetMarks(marks);
  txtRecv.SetSelStart(caret);  // no selection, the caret where it stood
}

void frmSend::mnuReset_Click() {
  txtRecv.SetMarks({});
  txtRecv.SetSelStart(0);
}

void frmSend::mnuAdd_Click() {
  const AddResult r = AddSelectedWord(txtRecv.SelText());
  if (r.edit == WordEdit::Beep) {
    forms::Beep();
    return;
  }
  if (r.createdFile) prompter().MsgBox(std::string(kWordFileCreating));
  if (r.edit == WordEdit::Changed) txtRecv.ClearMarks(txtRecv.SelStart(), txtRecv.SelLength());
}

void frmSend::mnuRemove_Click() {
  const WordEdit r = RemoveSelectedWord(txtRecv.SelText());
  if (r == WordEdit::Beep) forms::Beep();
  else if (r == WordEdit::NoFile) prompter().MsgBox(std::string(kWordFileAborting));
}

// The Spelling menu opens (from the menu bar or as the body's pop-up): its suggestions are
// made anew for the selection.
void frmSend::mnuSpell_Click() {
  mnuSep2[0].SetVisible(true);
  for (int i = mnuSep2.UBound(); i >= 1; --i)
    if (mnuSep2.Exists(i)) mnuSep2.Unload(i);
  const SuggestResult r = SuggestForSelection(txtRecv.SelText());
  mnuSep2[0].SetCaption(r.placeholder);
  if (r.noFile) ShowBoxAfterMenu(std::string(kWordFileAborting));
  for (size_t i = 0; i < r.items.size(); ++i) {
    forms::Menu& item = mnuSep2.Load(static_cast<int>(i) + 1);
    item.SetCaption(r.items[i].Caption());
    item.SetEnabled(true);
    item.SetVisible(true);
  }
  if (!r.items.empty()) mnuSep2[0].SetVisible(false);
}

void frmSend::mnuSuggest_Click() {
  if (txtRecv.SelText().empty()) {
    mnuSep2[0].SetCaption(std::string(kNoTextSelected));
    forms::Beep();
  } else {
    mnuSep2[0].SetCaption(std::string(kNoSuggestions));
  }
}

// A suggestion replaces the selected word; blanks and line breaks at its ends stay.
void frmSend::mnuSep2_Click(int index) {
  const std::string& caption = mnuSep2[index].Caption();
  const size_t tab = caption.find('\t');
  const std::string word = tab == std::string::npos ? std::string() : caption.substr(tab + 1);
  const size_t start = txtRecv.SelStart();
  const auto [offset, length] = SuggestionTarget(txtRecv.SelText());
  txtRecv.SetSelStart(start + offset);
  txtRecv.SetSelLength(length);
  txtRecv.ClearMarks(start + offset, length);
  txtRecv.SetSelText(word);
}

// The box waits until the Spelling menu has closed.
void frmSend::ShowBoxAfterMenu(std::string text) {
  mnuSpell.RunWhenClosed(txtRecv, [text] { prompter().MsgBox(text); });
}

}  // namespace kesrow
