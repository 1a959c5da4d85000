/*
 * Options dialog with two tabbed pages: picOptions, and pctMore, which is shown only while its tab
 * is selected. Form_Load fills the captions and the font list, shows the stored values and centres
 * the window. ShowStoredValues copies ReadOptionsShown into the controls, and Entered reads them
 * back into OptionsEntered. Apply and OK pass that result to ApplyOptions or SaveOptionsForOk
 * along with a MainWindowEffects, which touches the main window only while it is loaded.
 * Form_Unload puts the stored font back on the main window.
 */
#include "accessories/frmOptions.h"

#include "accessories/appearance.h"
#include "accessories/font_list.h"
#include "accessories/ui/font_change.h"
#include "platform/core/app_error.h"
#include "platform/core/ascii.h"
#include "platform/core/error_log.h"
#include "platform/core/prompter.h"
#include "platform/core/string_table.h"
#include "platform/core/value_text.h"
#include "platform/forms/screen_fonts.h"
#include "platform/forms/units.h"
#include "resources/string_ids.h"
#include "startup/first_run.h"
#include "store/settings.h"

namespace kesrow {
namespace {

// The second tab's caption, which tbsOptions_Click compares to show pctMore; Form_Load renames
// only tab 1, so this match holds.
constexpr const char* kMoreTab = "More Kesrow Options";
constexpr const char* kPictureFilter =
    "All Files (*.*)|*.*|Bitmap Images (*.bmp, *.dib)|*.bmp;*.dib|Gif Images (*.gif)|*.gif|"
    "JPEG Images (*.jpg)|*.jpg|Metafiles (*.wmf, *.emf)|*.wmf;*.emf|Icon Images (*.ico)|*.ico";
// Number of the AppError thrown when a background file does not load as a picture.
constexpr int32_t kInvalidPicture = 481;

// What Apply and OK do to the main window and the styled windows.
class MainWindowEffects final : public OptionsEffects {
 public:
  // An empty path leaves the default QPixmap and so clears the background. A failed load throws
  // before the main window is touched, and the load runs even with no main window loaded.
  void LoadBackgroundPicture(const std::string& path) override {
    QPixmap picture;
    if (!path.empty()) {
      std::optional<QPixmap> loaded = forms::LoadPicture(path);
      if (!loaded) throw AppError(kInvalidPicture, "Invalid picture");
      picture = *loaded;
    }
    if (const MainWindowParts* m = LoadedMainWindow()) m->background->SetPicture(picture);
  }
  void SetPasswordMask(const std::string& mask) override {
    if (const MainWindowParts* m = LoadedMainWindow()) m->password->SetPasswordChar(mask);
  }
  void ShowBackgroundPicture(bool shown) override {
    if (const MainWindowParts* m = LoadedMainWindow()) m->background->SetVisible(shown);
  }
  void FontChange(const std::string& fontName, const std::string& fontSize) override {
    // The qualified call reaches the free function; a bare FontChange here would name this member.
    // It is given a local copy of the name.
    if (!LoadedMainWindow()) return;
    std::string name = fontName;
    kesrow::FontChange(name, fontSize);
  }
};

}  // namespace

frmOptions::frmOptions()
    : tbsOptions(*this),
      picOptions(*this),
      fraSample1(picOptions, "Sending Mail"),
      Label1(fraSample1, "Server Address:"),
      Label2(fraSample1, "Reply-to Address:"),
      txtSmtp(fraSample1, PlaceholderServer),
      txtEmail(fraSample1, "you@mail.example.invalid"),
      fraMessage(picOptions, "Message Options"),
      Label3(fraMessage, "Max. Message Size in Bytes:"),
      txtMaxSize(fraMessage, "50000"),
      chkRTF(fraMessage, "Enable RTF as default"),
      chkDel(fraMessage, "Leave mail on server"),
      chkSig(fraMessage, "Use Signature as Default"),
      chkBack(fraMessage, "Disable Background"),
      Check2(fraMessage, "Check Mail on Start"),
      Check1(fraMessage, "Auto Retrieve New Msgs"),
      fraAppearance(picOptions, "Appearance"),
      Label4(fraAppearance, "Password Character:"),
      Label5(fraAppearance, "Font:"),
      Label6(fraAppearance, "Size:"),
      Label7(fraAppearance, "Appearance:"),
      Text1(fraAppearance, "*"),
      cboFonts(fraAppearance, forms::vbComboDropDown),
      txtFSize(fraAppearance, "8"),
      chkBold(fraAppearance, "Bold"),
      chkItalic(fraAppearance, "Italic"),
      chkUnderline(fraAppearance, "Underline"),
      lblFont(fraAppearance),
      Command1(fraAppearance, "&Choose Colour"),
      cmdBackGround(fraAppearance, "C&hoose Background"),
      pctMore(*this),
      frmStartup(pctMore, "Startup Options"),
      chkSplash(frmStartup, "Show Splash Screen"),
      lblSplash(frmStartup, "Duration of 3 seconds"),
      HScroll1(frmStartup),
      chkTips(frmStartup, "Show Tip of the Day"),
      frmOther(pctMore, "Other"),
      chkProg(frmOther, "Disable Progress Bar"),
      Label8(frmOther, "Name"),
      Label9(frmOther, "Background"),
      txtName(frmOther),
      Text2(frmOther),
      cmdOK(*this, "OK"),
      cmdCancel(*this, "Cancel"),
      cmdApply(*this, "Apply") {
  SetCaption("Options");
  SetBorderStyle(forms::vbFixedDialog);
  SetMinButton(false);
  SetMaxButton(false);
  SetShowInTaskbar(false);
  // Key preview lets Form_KeyDown see Ctrl+Tab before the focused control does.
  SetKeyPreview(true);
  SetWidth(6150);
  SetHeight(4920);

  tbsOptions.Move(60, 60, 6030, 4080);
  forms::Tab& first = tbsOptions.AddTab("Kesrow Options", "k1");
  first.SetToolTipText("Pindrake General Options");
  tbsOptions.AddTab(kMoreTab, "k2");

  picOptions.Move(120, 420, 5910, 3660);
  picOptions.SetBorderStyle(0);
  fraSample1.Move(0, 0, 5910, 975);
  Label1.Move(120, 270, 1695, 255);
  txtSmtp.Move(1860, 240, 3900, 285);
  Label2.Move(120, 615, 1695, 255);
  txtEmail.Move(1860, 585, 3900, 285);

  fraMessage.Move(0, 1020, 2775, 2595);
  Label3.Move(120, 270, 2535, 255);
  txtMaxSize.Move(120, 540, 2535, 285);
  chkRTF.Move(120, 930, 2535, 255);
  chkDel.Move(120, 1230, 2535, 255);
  chkSig.Move(120, 1530, 2535, 255);
  // The hidden boxes lie at chkDel's place: positions 1, 2 and 6 are kept, not edited.
  for (forms::CheckBox* hidden : {&chkBack, &Check2, &Check1}) {
    hidden->Move(120, 1230, 2535, 255);
    hidden->SetVisible(false);
  }

  fraAppearance.Move(2835, 1020, 3075, 2595);
  Label4.Move(120, 270, 1695, 255);
  Text1.Move(1860, 240, 375, 285);
  // The password mask is one character.
  Text1.SetMaxLength(1);
  Label5.Move(120, 615, 615, 255);
  cboFonts.Move(780, 585, 2175, 315);
  // The sorted box still keeps each row at the index FillFontList passes to AddItem.
  cboFonts.SetSorted(true);
  Label6.Move(120, 975, 615, 255);
  txtFSize.Move(780, 945, 495, 285);
  Label7.Move(120, 1320, 1095, 255);
  chkBold.Move(1260, 1290, 735, 255);
  chkBold.SetFontBold(true);
  chkItalic.Move(1995, 1290, 735, 255);
  chkItalic.SetFontItalic(true);
  chkUnderline.Move(1260, 1560, 1095, 255);
  chkUnderline.SetFontUnderline(true);
  lblFont.Move(120, 1860, 2835, 315);
  lblFont.SetAlignment(forms::vbCenter);
  lblFont.SetBackStyle(1);
  lblFont.SetBackColor(0x000000);
  lblFont.SetForeColor(0xFFFFFF);
  Command1.Move(120, 2220, 1215, 315);
  cmdBackGround.Move(1380, 2220, 1575, 315);

  pctMore.Move(120, 420, 5910, 3660);
  pctMore.SetBorderStyle(0);
  // pctMore covers picOptions at the same place and size, staying hidden until tbsOptions_Click
  // shows it.
  pctMore.SetVisible(false);
  frmStartup.Move(0, 0, 5910, 1575);
  chkSplash.Move(120, 270, 2535, 255);
  chkSplash.SetValue(1);
  lblSplash.Move(120, 615, 2535, 255);
  HScroll1.Move(2760, 585, 3000, 255);
  // Range of 1 to 30 seconds; the start value 3 matches lblSplash's design caption.
  HScroll1.SetMin(1);
  HScroll1.SetMax(30);
  HScroll1.SetLargeChange(5);
  HScroll1.SetValue(3);
  chkTips.Move(120, 1005, 2535, 255);
  chkTips.SetValue(1);
  frmOther.Move(0, 1620, 5910, 1575);
  chkProg.Move(120, 270, 2535, 255);
  Label8.Move(120, 645, 975, 255);
  txtName.Move(1140, 615, 4620, 285);
  Label9.Move(120, 1005, 975, 255);
  Text2.Move(1140, 975, 4620, 285);
  Text2.SetToolTipText("Double click to browse for a file");

  cmdOK.Move(2460, 4200, 1155, 375);
  cmdCancel.Move(3675, 4200, 1155, 375);
  cmdCancel.SetCancel(true);
  cmdApply.Move(4890, 4200, 1155, 375);

  cboFonts.Click = [this] { cboFonts_Click(); };
  txtFSize.Change = [this] { txtFSize_Change(); };
  // These three change only the preview label; nothing is stored until Apply or OK.
  chkBold.Click = [this] { lblFont.SetFontBold(chkBold.Value() == 1); };
  chkItalic.Click = [this] { lblFont.SetFontItalic(chkItalic.Value() == 1); };
  chkUnderline.Click = [this] { lblFont.SetFontUnderline(chkUnderline.Value() == 1); };
  Command1.Click = [this] {
    // A dialog that returns no colour keeps the label's current one.
    if (auto c = prompter().ColorDialog(lblFont.ForeColor())) lblFont.SetForeColor(*c);
  };
  cmdBackGround.Click = [this] {
    if (auto c = prompter().ColorDialog(lblFont.BackColor())) lblFont.SetBackColor(*c);
  };
  chkSplash.Click = [this] { chkSplash_Click(); };
  HScroll1.Change = [this] { HScroll1_Change(); };
  // Both events update the caption, so it follows a drag as well as a click or step.
  HScroll1.Scroll = [this] { HScroll1_Change(); };
  Text2.DblClick = [this] { Text2_DblClick(); };
  tbsOptions.Click = [this] { tbsOptions_Click(); };
  cmdApply.Click = [this] { cmdApply_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  // Cancel only unloads, and Form_Unload then restores the stored font on the main window.
  cmdCancel.Click = [this] { Unload(); };
}

// This order is the index order of s.boxes and e.boxes, so ShowStoredValues and Entered match box
// to stored position by index; reordering it would mix up the settings.
std::array<forms::CheckBox*, 10> frmOptions::OptionBoxes() {
  return {&Check1, &Check2, &chkBold, &chkItalic, &chkUnderline,
          &chkBack, &chkSig, &chkDel, &chkProg, &chkRTF};
}

void frmOptions::Form_Load() {
  // A step that fails keeps its controls as designed and the load goes on.
  SkipIfFails([&] {
    Label1.SetCaption(LoadResString(kStrServerAddress));
    Label2.SetCaption(LoadResString(kStrReplyToAddress));
    fraMessage.SetCaption(LoadResString(kStrMessageOptions));
    Label3.SetCaption(LoadResString(kStrMaxMessageSize));
    Check1.SetCaption(LoadResString(kStrAutoRetrieve));
    Check2.SetCaption(LoadResString(kStrCheckMailOnStart));
    chkSig.SetCaption(LoadResString(kStrSignatureAsDefault));
    fraAppearance.SetCaption(LoadResString(kStrAppearanceFrame));
    Label4.SetCaption(LoadResString(kStrPasswordCharacter));
    Label5.SetCaption(LoadResString(kStrFontCaption));
    Label6.SetCaption(LoadResString(kStrSizeCaption));
    Label7.SetCaption(LoadResString(kStrAppearanceLabel));
    Command1.SetCaption(LoadResString(kStrChooseColour));
    chkBack.SetCaption(LoadResString(kStrDisableBackground));
    cmdOK.SetCaption(LoadResString(kStrOK));
    cmdCancel.SetCaption(LoadResString(kStrCancelButton));
    cmdApply.SetCaption(LoadResString(kStrApply));
    SetCaption(LoadResString(kStrOptionsCaption));
    tbsOptions.Tabs(1).SetCaption(LoadResString(kStrKesrowOptions));
  });
  SkipIfFails([&] { FillFontList(); });
  ShowStoredValues();
  // Centres on the screen: a 19200-twip-wide screen and this 6150-twip width give a left of (19200
  // - 6150) / 2 = 6525.
  Move((forms::ScreenWidthTwips() - Width()) / 2, (forms::ScreenHeightTwips() - Height()) / 2);
}

void frmOptions::FillFontList() {
  cboFonts.Clear();
  // The stored font stands first, above the sorted rest: each row goes to its place, which
  // the sorted box keeps.
  // A stored font that is not installed (the first start's Arial on most Linux desktops)
  // is matched by the face the platform shows in its place.
  std::vector<std::string> screen = forms::ScreenFontFamilies();
  std::string stored = ReadSetting("FontName");
  std::vector<std::string> list = BuildFontList(screen, stored);
  // When any family matches, BuildFontList puts it first, so a first entry that differs from the
  // wanted name means no family matched; the list is then built again for the platform's
  // substitute face.
  if (!list.empty() && !EqualNoCase(list[0], stored == "False" ? "ms sans serif" : stored))
    list = BuildFontList(screen, forms::SubstituteFontFamily(stored == "False" ? "ms sans serif" : stored));
  // Each row goes in at its index, so the stored font stays on top despite SetSorted(true).
  for (size_t i = 0; i < list.size(); ++i) cboFonts.AddItem(list[i], static_cast<int>(i));
  if (cboFonts.ListCount() > 0) cboFonts.SetListIndex(0);
}

void frmOptions::ShowStoredValues() {
  OptionsShown s = ReadOptionsShown();
  // Each value has its own SkipIfFails, and an absent optional keeps the designed text.
  SkipIfFails([&] { if (s.bgi) Text2.SetText(*s.bgi); });
  SkipIfFails([&] { if (s.smtp) txtSmtp.SetText(*s.smtp); });
  SkipIfFails([&] { if (s.email) txtEmail.SetText(*s.email); });
  SkipIfFails([&] { if (s.maxSize) txtMaxSize.SetText(*s.maxSize); });
  SkipIfFails([&] { if (s.passwordChar) Text1.SetText(*s.passwordChar); });
  SkipIfFails([&] {
    if (!s.fontName) return;
    lblFont.SetFontName(*s.fontName);
    lblFont.SetCaption(*s.fontName);
  });
  std::array<forms::CheckBox*, 10> boxes = OptionBoxes();
  for (size_t i = 0; i < boxes.size(); ++i)
    SkipIfFails([&] { boxes[i]->SetValue(s.boxes[i] ? 1 : 0); });
  SkipIfFails([&] { if (s.fontSize) txtFSize.SetText(*s.fontSize); });
  SkipIfFails([&] { if (s.foreColor) lblFont.SetForeColor(*s.foreColor); });
  SkipIfFails([&] { if (s.backColor) lblFont.SetBackColor(*s.backColor); });
  SkipIfFails([&] { if (s.fontName) lblFont.SetCaption(*s.fontName); });
  SkipIfFails([&] {
    if (s.splashChecked) chkSplash.SetValue(*s.splashChecked ? 1 : 0);
    if (s.splashSeconds) HScroll1.SetValue(*s.splashSeconds);
  });
  SkipIfFails([&] { txtName.SetText(s.name); });
  // Called directly so lblSplash and HScroll1 follow chkSplash's value once the stored values are
  // in place.
  chkSplash_Click();
  chkTips.SetValue(s.tips ? 1 : 0);
}

void frmOptions::ShowOptions() {
  // Shown again while loaded (hidden since a window read the font list): the settings may
  // have changed since, by the setup wizard for one, and OK must not write older values.
  if (IsLoaded() && !Visible()) ShowStoredValues();
  Show();
}

void frmOptions::Form_Unload(int&) {
  // Reads the stored values rather than the dialog's, so leaving by Cancel drops an unsaved font;
  // "False" means no font is stored, and nothing happens without a main window.
  std::string fontName = ReadSetting("FontName");
  if (fontName != "False" && LoadedMainWindow()) FontChange(fontName, ReadSetting("FontSize"));
}

void frmOptions::Form_KeyDown(int& keyCode, int shift) {
  // Only Tab (9) with Ctrl alone acts; Ctrl+Shift+Tab does not, since shift must equal vbCtrlMask
  // exactly.
  if (keyCode != 9 || shift != forms::vbCtrlMask) return;
  int next = tbsOptions.SelectedItem() ? tbsOptions.SelectedItem()->Index() + 1 : 1;
  // Tabs count from 1 and wrap: with two tabs, index 2 gives 3, which exceeds the count and
  // becomes 1.
  if (next > tbsOptions.TabCount()) next = 1;
  tbsOptions.SetSelectedItem(next);
  // Clearing keyCode consumes the key, so the focused control does not get the Tab.
  keyCode = 0;
}

void frmOptions::cboFonts_Click() {
  // ListIndex is negative when no row is chosen; the name comes from the list row, not from typed
  // text.
  if (cboFonts.ListIndex() < 0) return;
  std::string name = cboFonts.List(cboFonts.ListIndex());
  lblFont.SetFontName(name);
  lblFont.SetCaption(name);
  // The check boxes' styles are applied again after the new face name is set.
  lblFont.SetFontBold(chkBold.Value() == 1);
  lblFont.SetFontItalic(chkItalic.Value() == 1);
  lblFont.SetFontUnderline(chkUnderline.Value() == 1);
}

void frmOptions::txtFSize_Change() {
  // Only a size the label takes changes the preview.
  if (std::optional<double> size = FontSizeFromText(txtFSize.Text()))
    SkipIfFails([&] { lblFont.SetFontSize(*size); });
}

void frmOptions::HScroll1_Change() { lblSplash.SetCaption(SplashDurationText(HScroll1.Value())); }

void frmOptions::chkSplash_Click() {
  bool on = chkSplash.Value() == 1;
  lblSplash.SetEnabled(on);
  HScroll1.SetEnabled(on);
}

void frmOptions::Text2_DblClick() {
  FileDialogRequest request;
  request.filter = kPictureFilter;
  request.filterIndex = 2;
  request.fileName = Text2.Text();
  // A cancelled dialog or an empty path keeps the current text.
  if (std::optional<std::string> path = prompter().FileDialog(request); path && !path->empty())
    Text2.SetText(*path);
}

void frmOptions::tbsOptions_Click() {
  forms::Tab* tab = tbsOptions.SelectedItem();
  // With no selected tab, pctMore is hidden.
  pctMore.SetVisible(tab && tab->Caption() == kMoreTab);
}

OptionsEntered frmOptions::Entered() {
  OptionsEntered e;
  e.bgi = Text2.Text();
  // fontName is the box's text, which may be typed, while selectedFont below is the chosen list
  // row; the two can differ.
  e.fontName = cboFonts.Text();
  e.passwordChar = Text1.Text();
  e.fontSize = txtFSize.Text();
  e.smtp = txtSmtp.Text();
  e.email = txtEmail.Text();
  e.maxSize = txtMaxSize.Text();
  e.name = txtName.Text();
  e.foreColor = lblFont.ForeColor();
  e.backColor = lblFont.BackColor();
  std::array<forms::CheckBox*, 10> boxes = OptionBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) e.boxes[i] = boxes[i]->Value() == 1;
  e.splashChecked = chkSplash.Value() == 1;
  e.splashSeconds = HScroll1.Value();
  e.tips = chkTips.Value() == 1;
  // An empty string stands for no list row chosen.
  e.selectedFont = cboFonts.ListIndex() >= 0 ? cboFonts.List(cboFonts.ListIndex()) : "";
  return e;
}

void frmOptions::cmdApply_Click() {
  MainWindowEffects effects;
  // Apply keeps the dialog open.
  ApplyOptions(Entered(), effects);
}

void frmOptions::cmdOK_Click() {
  MainWindowEffects effects;
  // The dialog closes only when the save succeeds, so a rejected save keeps what was entered.
  if (SaveOptionsForOk(Entered(), effects)) Unload();
}

}  // namespace kesrow
