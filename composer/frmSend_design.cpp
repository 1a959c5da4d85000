// The composer's design: its menus, controls with their places and design properties, and
// the hook-up of every event to its handler. The handlers live in frmSend.cpp and
// frmSend_spelling.cpp.
#include "composer/frmSend.h"
#include "platform/forms/toolbar_designs.h"

namespace kesrow {
namespace {

// Two colours shared by the whole design: kGreen fills the form behind the labels, and kWhite is
// their text.
constexpr uint32_t kWhite = 0x00FFFFFF, kGreen = 0x00008000;

// Toolbar1 in the order of ComposerButton; the load gives the string table's tool-tips.
constexpr forms::ToolbarEntry kToolbarRows[] = {
    {"Save", forms::tbrDefault, "document-save", nullptr},
    {"Open", forms::tbrDefault, "document-open", nullptr},
    {"Send", forms::tbrDefault, "mail-send", nullptr},
    {"Print", forms::tbrDefault, "document-print", nullptr},
    forms::kToolbarGap,
    {"Bold", forms::tbrCheck, "format-text-bold", nullptr},
    {"Italic", forms::tbrCheck, "format-text-italic", nullptr},
    {"Underline", forms::tbrCheck, "format-text-underline", nullptr},
    forms::kToolbarGap,
    {"Left", forms::tbrButtonGroup, "format-justify-left", nullptr},
    {"Center", forms::tbrButtonGroup, "format-justify-center", nullptr},
    {"Right", forms::tbrButtonGroup, "format-justify-right", nullptr},
    forms::kToolbarGap,
    {"Colour", forms::tbrDefault, "format-text-color", nullptr},
    forms::kToolbarGap,
    {"RTF", forms::tbrCheck, "kesrow-rich-text", nullptr},
    {"Signature", forms::tbrCheck, "kesrow-handwriting", nullptr},
    forms::kToolbarSeparator,
    {"Attach", forms::tbrDefault, "mail-attachment", "Attach file to email"},
    {"Flush", forms::tbrDefault, "edit-clear", "Flush all attachments"},
};

}  // namespace

// Each menu item is built from its parent menu, its caption and an optional shortcut. mnuSep2 is a
// menu array under mnuSuggest. Its element 0 is the placeholder entry that the body below captions
// and disables. The body then places every control and attaches every event.
frmSend::frmSend()
    : mnuMessage(*this, "&Message"),
      mnuSend(mnuMessage, "&Send Message", "Ctrl+S"),
      mnuQueue(mnuMessage, "S&end Queued", "Ctrl+Q"),
      mnuEncrypt(mnuMessage, "&Encrypt Message", "Ctrl+Ins"),
      mnuAttach(mnuMessage, "&Attach File", "Ctrl+A"),
      mnuSave(mnuMessage, "&Save to File", "Ctrl+F"),
      mnuOpen(mnuMessage, "&Open from File", "Ctrl+O"),
      mnuRTF(mnuMessage, "&Use Rich Text Format", "Ctrl+R"),
      mnuSig(mnuMessage, "&Use Signature", "Ctrl+U"),
      mnuAddr(mnuMessage, "&Open Address Book", "Ctrl+B"),
      mnuPrint(mnuMessage, "&Print", "Ctrl+P"),
      mnuSep(mnuMessage, "-"),
      mnuClose(mnuMessage, "&Close", "Ctrl+F4"),
      mnuSpell(*this, "&Spelling"),
      mnuCheckSpell(mnuSpell, "&Check Spelling", "Ctrl+T"),
      mnuAdd(mnuSpell, "&Add Selected Word", "Ctrl+Y"),
      mnuRemove(mnuSpell, "&Remove Selected Word", "Ctrl+E"),
      mnuReset(mnuSpell, "&Reset Colours", "Ctrl+D"),
      mnuSuggest(mnuSpell, "&Suggestions for Selected Word"),
      mnuSep2(mnuSuggest) {
  SetBorderStyle(forms::vbSizable);
  // Left, top, width and height, in the same units as every Move call below.
  Move(1740, 1980, 7380, 6360);
  SetBackColor(kGreen);

  // The toolbar: buttons by position, commands by key. Its twenty buttons stand left of the
  // address book button only when packed close.
  forms::FillToolbar(Toolbar1, imlToolbarIcons, kToolbarRows);
  forms::PackToolbarButtons(Toolbar1, 19, 20);
  Toolbar1.ButtonClick = [this](forms::ToolbarButton& b) { Toolbar1_ButtonClick(b); };
  cmdAddrBk.Move(6120, 35, 1215, 325);
  cmdAddrBk.SetTabIndex(1000);  // the window opens with the caret in the To box
  // The button and mnuAddr open the same window.
  cmdAddrBk.Click = [this] { OpenAddressBookWindow(); };

  // The rule at y 420 sits below the toolbar row (the address book button ends at 35 + 325 = 360)
  // and above the first field at 480.
  Line1.SetPoints(0, 420, 7320, 420);
  // The six labels share one look. A back style of 0 and a white fore colour put their text over
  // the green form. AutoSize means the Move calls below give them a position only.
  forms::Label* labels[] = {&Label2, &Label1, &Label3, &lblSize, &lblFont, &Label4};
  for (forms::Label* l : labels) {
    l->SetAutoSize(true);
    l->SetBackStyle(0);
    l->SetForeColor(kWhite);
    l->SetFontName("Arial");
    l->SetFontSize(9);
  }
  // Each label stands left of its field, about 45 units lower than the field's top, so that its
  // text lines up with the field's text.
  Label2.Move(490, 525);
  txtTo.Move(840, 480, 4095, 315);
  Label1.Move(490, 880);
  txtCC.Move(840, 840, 4095, 285);
  Label3.Move(120, 1230);
  txtSubject.Move(840, 1200, 4095, 285);
  lblSize.Move(390, 1600);
  Text1.Move(840, 1560, 390, 315);
  lblFont.Move(1440, 1605);
  cboFonts.Move(1920, 1560, 3015, 315);
  // A right-hand column at x 5160 holds the attachment caption, the attachment list and the
  // signature box.
  Label4.Move(5160, 480);
  Label4.SetFontBold(true);
  Label4.SetToolTipText("Drag and drop file attachments here");
  lstAttach.Move(5160, 720, 1695, 645);
  lstAttach.SetToolTipText(
      "Attachments are listed here. To add one, drag and drop it here. To delete one, select "
      "it and press Backspace.");
  cboSig.Move(5160, 1440, 1695, 315);
  cboSig.SetToolTipText("Select a Signature");
  // The body runs from 1920 down to 1920 + 4455 = 6375. The hidden Bar (6120 + 255 = 6375) ends at
  // the same bottom edge.
  txtRecv.Move(0, 1920, 7335, 4455);
  Bar.Move(0, 6120, 7320, 255);
  Bar.SetVisible(false);
  PrintBox.SetVisible(false);
  // lstSpell and PrintBox are hidden helpers; lstSpell keeps its items sorted.
  lstSpell.SetSorted(true);
  lstSpell.SetVisible(false);
  // Until the Spelling menu fills it, the suggestions submenu shows one disabled entry.
  mnuSep2[0].SetCaption("(No Suggestions)");
  mnuSep2[0].SetEnabled(false);

  // Events.
  txtTo.Change = [this] { UpdateCaption(); };
  txtTo.Click = [this] { UpdateCaption(); };  // a nickname chosen from the list
  txtSubject.Change = [this] { UpdateCaption(); };
  // With the manual drop mode, a drop raises OLEDragDrop and goes to the handler instead of being
  // handled by the box itself.
  txtTo.SetOLEDropMode(forms::vbOLEDropManual);
  txtTo.OLEDragDrop = [this](const forms::DropData& d) { txtTo_OLEDragDrop(d); };
  txtCC.SetOLEDropMode(forms::vbOLEDropManual);
  txtCC.OLEDragDrop = [this](const forms::DropData& d) { txtCC_OLEDragDrop(d); };
  // Drops go to two targets, the caption and the list. Both pass to one attachment handler.
  Label4Drop.OLEDragDrop = [this](const forms::DropData& d) { Attachments_OLEDragDrop(d); };
  lstAttachDrop.OLEDragDrop = [this](const forms::DropData& d) { Attachments_OLEDragDrop(d); };
  lstAttach.DblClick = [this] { lstAttach_DblClick(); };
  lstAttach.KeyPress = [this](int& k) { lstAttach_KeyPress(k); };
  txtRecv.SelChange = [this] { txtRecv_SelChange(); };
  txtRecv.MouseUp = [this](int b, int s, double x, double y) { txtRecv_MouseUp(b, s, x, y); };
  cboFonts.Click = [this] { cboFonts_Click(); };
  // Picking from the list and typing a name both apply the font.
  cboFonts.Change = [this] { cboFonts_Click(); };
  Text1.Change = [this] { Text1_Change(); };

  // These menu items run the toolbar command with the same key, so the menu and the toolbar cannot
  // drift apart. Send Queued calls SendMessage(true) directly.
  mnuSend.Click = [this] { RunButton("Send"); };
  mnuQueue.Click = [this] { SendMessage(true); };
  mnuEncrypt.Click = [this] { mnuEncrypt_Click(); };
  mnuAttach.Click = [this] { RunButton("Attach"); };
  mnuAttach.SetShortcutOverLineBox(true);  // Ctrl+A attaches, in the address boxes too
  mnuSave.Click = [this] { RunButton("Save"); };
  mnuOpen.Click = [this] { RunButton("Open"); };
  mnuRTF.Click = [this] { mnuRTF_Click(); };
  mnuSig.Click = [this] { mnuSig_Click(); };
  mnuAddr.Click = [this] { OpenAddressBookWindow(); };
  mnuPrint.Click = [this] { RunButton("Print"); };
  // Close unloads the form only when MayDiscard allows it.
  mnuClose.Click = [this] {
    if (MayDiscard()) Unload();
  };
  // The Spelling menu's items and the suggestion array get their handlers last.
  WireSpelling();
}

}  // namespace kesrow
