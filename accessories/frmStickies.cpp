/*
 * A sticky-note window with no border. The constructor lays out the controls at design size and
 * wires their handlers. Form_Load applies the stored place, size and on-top state, and Form_Unload
 * stores them again. Dragging the title moves the window, and the grip on the toolbar resizes it.
 * Moving the mouse over the bottom strip shows the toolbar, while moving it over the title, the
 * close box or the body hides it. keptTitle_ and keptBody_ hold the note as last saved or opened.
 * MayDiscard compares them with the current text before the close box or the control menu closes
 * the note.
 */
#include "accessories/frmStickies.h"

#include "platform/core/prompter.h"
#include "platform/core/typed_work.h"
#include "platform/forms/pictures.h"
#include "platform/forms/toolbar_designs.h"
#include "platform/forms/units.h"
#include "platform/core/app_error.h"

namespace kesrow {
namespace {

// The form and the body box both use this colour, so the body blends into the window.
constexpr uint32_t kNoteYellow = 0x0080FFFF;

// tlbFormat: four groups, a separator before each.
constexpr forms::ToolbarEntry kToolbarRows[] = {
    forms::kToolbarSeparator,
    {"Save", forms::tbrDefault, "document-save", "Save this sticky"},
    {"Open", forms::tbrDefault, "document-open", "Open an existing sticky"},
    {"Print", forms::tbrDefault, "document-print", "Print this sticky"},
    forms::kToolbarSeparator,
    {"Bold", forms::tbrCheck, "format-text-bold", "Bold the selected text"},
    {"Italic", forms::tbrCheck, "format-text-italic", "Italicize the selected text"},
    {"Underline", forms::tbrCheck, "format-text-underline", "Underline the selected text"},
    forms::kToolbarSeparator,
    {"Left", forms::tbrButtonGroup, "format-justify-left", "Left justify the selected text"},
    {"Center", forms::tbrButtonGroup, "format-justify-center", "Center the selected text"},
    {"Right", forms::tbrButtonGroup, "format-justify-right", "Right justify the selected text"},
    forms::kToolbarSeparator,
    {"Colour", forms::tbrDefault, "format-text-color", "Change the colour of the selected text"},
};

// Converts each platform screen area, in the same order, into the TwipsRect list that
// ReadStickyPlacement takes.
std::vector<TwipsRect> ScreenAreas() {
  std::vector<TwipsRect> out;
  for (const forms::ScreenArea& s : forms::ScreenAreas())
    out.push_back({s.left, s.top, s.width, s.height});
  return out;
}

}  // namespace

frmStickies::frmStickies()
    : shpBorder(*this),
      shpTop(*this),
      lblTrap(*this),
      lblTitle(*this),
      Image1(*this),
      txtTitle(*this),
      txtStick(*this),
      tlbFormat(*this),
      lblNW(tlbFormat, "\xE2\x97\xA2") {  // a small triangle in the corner
  SetBorderStyle(forms::vbBSNone);
  SetControlBox(false);
  SetMinButton(false);
  SetMaxButton(false);
  SetShowInTaskbar(false);
  // Together with the hidden taskbar entry, a new note appears without taking the focus away from
  // the window the user is in.
  SetShowWithoutActivating(true);
  SetIcon(ProgramIcon());
  SetBackColor(kNoteYellow);
  SetWidth(kStickyDesignWidth);
  SetHeight(kStickyDesignHeight);

  lblTitle.Move(45, 15, 4335, 255);
  lblTitle.SetFontName("Arial");
  lblTitle.SetFontSize(8.25);
  lblTitle.SetFontBold(true);
  txtTitle.Move(10, 10, 4320, 225);
  txtTitle.SetFontName("Small Fonts");
  txtTitle.SetFontSize(6);
  txtTitle.SetVisible(false);
  txtStick.Move(120, 360, 4335, 2655);
  txtStick.SetBackColor(kNoteYellow);
  txtStick.SetFontName("Arial");
  txtStick.SetFontSize(10);
  Image1.SetStretch(true);
  Image1.SetPicture(CloseBoxPicture());
  Image1.SetBorderStyle(1);
  Image1.Move(4400, 60, 135, 135);
  shpTop.Move(0, 0, 4575, 255);
  shpBorder.Move(0, 0, kStickyDesignWidth, kStickyDesignHeight);
  lblTrap.Move(0, 2760, 4575, 375);

  // Builds the buttons and separators from kToolbarRows, with their icons taken from
  // imlToolbarIcons.
  forms::FillToolbar(tlbFormat, imlToolbarIcons, kToolbarRows);
  // Ten buttons and four separators fit the design width only when packed close.
  forms::PackToolbarTight(tlbFormat, 5);
  // Presses one button of the Left/Center/Right group so that the group starts with a choice
  // shown.
  tlbFormat.Button("Left").SetValue(1);
  tlbFormat.SetAlign(forms::vbAlignBottom);
  // The toolbar stays hidden until the mouse passes over lblTrap.
  tlbFormat.SetVisible(false);
  lblNW.Move(0, 0, 255, 255);
  lblNW.SetMousePointer(8);  // the diagonal sizing arrow
  lblNW.SetAlignment(forms::vbRightJustify);

  // The strip, the title, the close box and the body follow the mouse without a button
  // held: they show and hide the toolbar.
  for (forms::Control* c :
       std::initializer_list<forms::Control*>{&lblTrap, &lblTitle, &Image1, &txtStick})
    c->SetMouseTracking(true);

  lblTitle.MouseDown = [this](int, int, double x, double y) { lblTitle_MouseDown(x, y); };
  lblTitle.MouseMove = [this](int, int, double x, double y) { lblTitle_MouseMove(x, y); };
  // Releasing the button ends the drag, so later moves over the title no longer move the window.
  lblTitle.MouseUp = [this](int, int, double, double) { Dragging = false; };
  lblTitle.DblClick = [this] { lblTitle_DblClick(); };
  txtTitle.KeyPress = [this](int& key) {
    // Key code 13 (Enter) commits the new title.
    if (key == 13) EndTitleEdit();
  };
  txtTitle.LostFocus = [this] {
    // A box that Enter has already hidden is not committed a second time.
    if (txtTitle.Visible()) EndTitleEdit();
  };
  // Resizing is true only between a press and a release on the grip, and lblNW_MouseMove checks
  // it.
  lblNW.MouseDown = [this](int, int, double, double) { Resizing = true; };
  lblNW.MouseMove = [this](int button, int, double x, double y) { lblNW_MouseMove(button, x, y); };
  lblNW.MouseUp = [this](int, int, double, double) { Resizing = false; };
  Image1.MouseUp = [this](int button, int, double, double) { Image1_MouseUp(button); };
  // The close box and the body hide the toolbar, and only the strip shows it.
  Image1.MouseMove = [this](int, int, double, double) { ShowToolbar(false); };
  txtStick.MouseMove = [this](int, int, double, double) { ShowToolbar(false); };
  lblTrap.MouseMove = [this](int, int, double, double) { ShowToolbar(true); };
  tlbFormat.ButtonClick = [this](forms::ToolbarButton& b) { tlbFormat_ButtonClick(b); };
  txtStick.SelChange = [this] { txtStick_SelChange(); };
}

void frmStickies::Form_Load() {
  // Each field of the placement is optional, and only the fields present are applied, so a missing
  // value keeps the design value.
  StickyPlacement p = ReadStickyPlacement({Left(), Top(), Width(), Height()}, ScreenAreas());
  // The stored place and size go on before the note first shows, so that it does not jump.
  if (p.left) SetLeft(*p.left);
  if (p.top) SetTop(*p.top);
  if (p.height) SetHeight(*p.height);
  if (p.width) SetWidth(*p.width);
  // Sets the opposite of the stored state so that ToggleOnTop flips it back. For example, a stored
  // onTop of true gives false here, and the toggle makes it true and calls SetAlwaysOnTop(true).
  OnTop = !p.onTop;
  ToggleOnTop();  // shows the note, on top or not, without taking the focus
  // Fits the controls to the restored size.
  LayOut();
}

void frmStickies::Form_Resize() { LayOut(); }

// The close box asks; Quit and the session's end close every note as before.
void frmStickies::Form_QueryUnload(int& cancel, int unloadMode) {
  // Only a close from the control menu asks first; every other unload mode passes unchecked.
  if (unloadMode == forms::vbFormControlMenu && !MayDiscard()) cancel = 1;
}

StickyFile frmStickies::Kept() const {
  // Until the first title edit, the current caption counts as kept, so an unedited title never
  // reads as a change. The body is compared with keptBody_, which is "" at creation, so any typed
  // text counts as new.
  return {keptTitle_.value_or(lblTitle.Caption()), keptBody_};
}

bool frmStickies::MayDiscard() {
  // Compares the kept note with what the window holds now.
  return MayDropTypedWork(Kept(), StickyFile{lblTitle.Caption(), txtStick.Text()},
                          kDiscardStickyText);
}

void frmStickies::Form_Unload(int&) {
  // Stores the place, the size and OnTop for the next note's Form_Load.
  StoreStickyPlacement({Left(), Top(), Width(), Height()}, OnTop);
}

// Each step is wrapped separately, so a step that fails leaves the others to run. For example, at
// a width of 4575 the close box sits at 4400 and the body is 4335 wide, the same as the
// constructor's values.
void frmStickies::LayOut() {
  const int64_t w = Width(), h = Height();
  SkipIfFails([&] { lblNW.Move(w - 255, tlbFormat.Height() - 180); });
  SkipIfFails([&] { Image1.SetLeft(w - 175); });
  SkipIfFails([&] { shpBorder.Move(0, 0, w, h); });
  SkipIfFails([&] { shpTop.SetWidth(w); });
  SkipIfFails([&] { txtTitle.SetWidth(w - 255); });
  SkipIfFails([&] { txtStick.Move(txtStick.Left(), txtStick.Top(), w - 240, h - 480); });
  SkipIfFails([&] { lblTrap.Move(0, h - 375, w, lblTrap.Height()); });
}

void frmStickies::ToggleOnTop() {
  // Flips the flag, applies it, and shows the window; Form_Load relies on this to show the note
  // for the first time.
  OnTop = !OnTop;
  SetAlwaysOnTop(OnTop);
  Show();
}

void frmStickies::ShowToolbar(bool shown) {
  // Sets the visibility only when it differs, because this runs on every mouse move.
  if (tlbFormat.Visible() != shown) tlbFormat.SetVisible(shown);
}

// The grab point is kept in the label's own coordinates.
void frmStickies::lblTitle_MouseDown(double x, double y) {
  Dragging = true;
  GrabX = x;
  GrabY = y;
}

void frmStickies::lblTitle_MouseMove(double x, double y) {
  ShowToolbar(false);
  if (!Dragging) return;
  // The window moves by the pointer's offset from the grab point, and the label moves with it. A
  // grab at x = 100 with the pointer now at 130 moves the window 30 to the right.
  Move(Left() + static_cast<int64_t>(x - GrabX), Top() + static_cast<int64_t>(y - GrabY));
}

void frmStickies::lblTitle_DblClick() {
  txtTitle.SetText(lblTitle.Caption());
  txtTitle.SetVisible(true);
  txtTitle.SetFocus();
}

void frmStickies::EndTitleEdit() {
  // Keeps the caption from before the first edit since the last save or open; later edits leave it
  // alone, so Kept still compares against the title the note had before.
  if (!keptTitle_) keptTitle_ = lblTitle.Caption();
  lblTitle.SetCaption(txtTitle.Text());
  txtTitle.SetVisible(false);
}

void frmStickies::lblNW_MouseMove(int button, double x, double y) {
  // Resizes only while the left button is held after a press on the grip.
  if (!(button & forms::vbLeftButton) || !Resizing) return;
  // ResizedNote gives nullopt when no resize applies, and the size is left alone then.
  if (auto size = ResizedNote(Width(), Height(), x, y)) {
    SetWidth(size->first);
    SetHeight(size->second);
  }
}

void frmStickies::Image1_MouseUp(int button) {
  // A left click asks before closing; a right click toggles whether the note stays on top.
  if (button == forms::vbLeftButton) {
    if (MayDiscard()) Unload();
  } else if (button == forms::vbRightButton) {
    ToggleOnTop();
  }
}

void frmStickies::tlbFormat_ButtonClick(forms::ToolbarButton& button) {
  const std::string& key = button.Key();
  const bool pressed = button.Value() == 1;
  if (key == "Save") {
    // The kept values move only when the save succeeds, so after a cancelled save the note still
    // counts as unsaved.
    if (AskAndSaveSticky(lblTitle.Caption(), txtStick.Text())) {
      keptTitle_ = lblTitle.Caption();
      keptBody_ = txtStick.Text();
    }
  } else if (key == "Open") {
    if (std::optional<StickyFile> file = AskAndOpenSticky()) {
      lblTitle.SetCaption(file->title);
      txtStick.SetText("");
      txtStick.SetTextRTF(file->body);
      keptTitle_ = file->title;
      keptBody_ = txtStick.Text();  // as the box reads what it was given
    }
  } else if (key == "Print") {
    try {
      // A printing error is shown in a message box instead of leaving the handler.
      txtStick.SelPrint();
    } catch (const AppError& e) {
      prompter().MsgBox(e.description, MsgButtons::Ok, MsgIcon::Critical);
    }
  } else if (key == "Bold") {
    txtStick.SetSelBold(pressed);
  } else if (key == "Italic") {
    txtStick.SetSelItalic(pressed);
  } else if (key == "Underline") {
    txtStick.SetSelUnderline(pressed);
  } else if (key == "Left") {
    // The alignment codes are 0 left, 2 center and 1 right, the same mapping txtStick_SelChange
    // reads back.
    txtStick.SetSelAlignment(0);
  } else if (key == "Center") {
    txtStick.SetSelAlignment(2);
  } else if (key == "Right") {
    txtStick.SetSelAlignment(1);
  } else if (key == "Colour") {
    // A selection of several colours starts the dialog from black.
    uint32_t start = txtStick.SelColor().value_or(0);
    // A cancelled dialog gives nullopt and leaves the colour as it is.
    if (std::optional<uint32_t> c = prompter().ColorDialog(start, "Select a Colour"))
      txtStick.SetSelColor(*c);
  }
}

void frmStickies::txtStick_SelChange() {
  // A button shows pressed only when the reading equals true; any other reading shows it
  // unpressed.
  SkipIfFails([&] { tlbFormat.Button("Underline").SetValue(txtStick.SelUnderline() == true); });
  SkipIfFails([&] { tlbFormat.Button("Bold").SetValue(txtStick.SelBold() == true); });
  SkipIfFails([&] { tlbFormat.Button("Italic").SetValue(txtStick.SelItalic() == true); });
  SkipIfFails([&] {
    std::optional<int> a = txtStick.SelAlignment();
    if (!a) return;  // mixed: the alignment buttons stay as they are
    tlbFormat.Button(*a == 2 ? "Center" : *a == 1 ? "Right" : "Left").SetValue(1);
  });
}

}  // namespace kesrow
