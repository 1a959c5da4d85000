// The options dialog offscreen: what it shows of the stored settings, its font list, the
// preview and splash controls, the tabs, and what Apply, OK and Cancel leave behind.
#include "accessories/frmOptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "accessories/font_list.h"
#include "mainwin/frmMain.h"
#include "platform/forms/screen_fonts.h"
#include "store/settings.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

class FrmOptionsTest : public test::FormsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    WriteSetting("Opt", "1000001011");
    WriteSetting("smtp", "mail.example.test");
    WriteSetting("email", "me@example.test");
    WriteSetting("Splash", "8000");
    WriteSetting("ShowTips", "1");
  }
  test::FreshFolders folders;
  test::FakePrompter prompter;
};

TEST_F(FrmOptionsTest, LoadShowsTheSettingsAndApplyWritesThemBack) {
  frmOptions& w = forms::Single<frmOptions>();
  EXPECT_EQ(w.Caption(), "Options");
  EXPECT_EQ(w.tbsOptions.Tabs(1).Caption(), "Kesrow Options");
  EXPECT_EQ(w.Label3.Caption(), "Max. Message Size in Bytes:");
  EXPECT_EQ(w.txtSmtp.Text(), "mail.example.test");
  EXPECT_EQ(w.txtMaxSize.Text(), "50000");  // not stored: as designed
  EXPECT_EQ(w.Check1.Value(), 1);           // hidden, but kept
  EXPECT_FALSE(w.Check1.Visible());
  EXPECT_EQ(w.chkSig.Value(), 1);
  EXPECT_EQ(w.chkDel.Value(), 0);
  EXPECT_EQ(w.chkProg.Value(), 1);
  EXPECT_EQ(w.chkRTF.Value(), 1);
  EXPECT_EQ(w.HScroll1.Value(), 8);
  EXPECT_EQ(w.lblSplash.Caption(), "Duration of 8 seconds");
  EXPECT_EQ(w.chkTips.Value(), 1);

  // The font list: the screen's fonts, entry 0 chosen and previewed; with no FontName the
  // face shown for "ms sans serif" stands first.
  std::vector<std::string> fonts =
      BuildFontList(forms::ScreenFontFamilies(), forms::SubstituteFontFamily("ms sans serif"));
  ASSERT_EQ(w.cboFonts.ListCount(), static_cast<int>(fonts.size()));
  EXPECT_EQ(w.cboFonts.ListIndex(), 0);
  EXPECT_EQ(w.cboFonts.List(0), fonts[0]);
  EXPECT_EQ(w.lblFont.Caption(), fonts[0]);

  w.chkBold.SetValue(1);
  EXPECT_TRUE(w.lblFont.FontBold());
  w.txtFSize.SetText("big");  // no number: the preview keeps its size
  double size = w.lblFont.FontSize();
  w.txtFSize.SetText("");
  EXPECT_EQ(w.lblFont.FontSize(), size);
  w.txtFSize.SetText("14");
  EXPECT_EQ(w.lblFont.FontSize(), 14.0);

  w.chkSplash.SetValue(0);
  EXPECT_FALSE(w.HScroll1.Enabled());
  w.chkSplash.SetValue(1);
  w.HScroll1.SetValue(1);
  EXPECT_EQ(w.lblSplash.Caption(), "Duration of 1 second");

  w.cmdApply.PerformClick();
  EXPECT_TRUE(w.Visible() || w.IsLoaded());  // Apply keeps the dialog
  EXPECT_EQ(ReadSetting("Opt"), "1010001011");
  EXPECT_EQ(ReadSetting("Splash"), "1000");
  EXPECT_EQ(ReadSetting("FontSize"), "14");
  EXPECT_EQ(ReadSetting("FontName"), fonts[0]);
  EXPECT_EQ(ReadSetting("smtp"), "mail.example.test");
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(FrmOptionsTest, AFontThatIsNotInstalledIsMatchedByItsSubstitute) {
  WriteSetting("FontName", "No Such Face Anywhere");
  frmOptions& w = forms::Single<frmOptions>();
  EXPECT_EQ(w.cboFonts.List(0), forms::SubstituteFontFamily("No Such Face Anywhere"));
  EXPECT_EQ(w.lblFont.Caption(), "No Such Face Anywhere");  // the preview names the stored one
}

TEST_F(FrmOptionsTest, CancelWritesNothingAndOkUnloads) {
  frmOptions& w = forms::Single<frmOptions>();
  w.txtSmtp.SetText("other.example.test");
  w.cmdCancel.PerformClick();
  EXPECT_FALSE(w.IsLoaded());
  EXPECT_EQ(ReadSetting("smtp"), "mail.example.test");

  frmOptions& again = forms::Single<frmOptions>();
  again.txtName.SetText("Ann");
  again.chkTips.SetValue(0);
  again.cmdOK.PerformClick();
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_FALSE(again.IsLoaded());
  EXPECT_EQ(ReadSetting("Name"), "Ann");
  EXPECT_EQ(ReadSetting("ShowTips"), "0");
}

TEST_F(FrmOptionsTest, ShowingTheHiddenDialogReadsTheSettingsAgain) {
  frmOptions& w = forms::Single<frmOptions>();  // loaded hidden, as a font-list reader does
  ASSERT_FALSE(w.Visible());
  WriteSetting("smtp", "newer.example.test");  // the setup wizard wrote since
  WriteSetting("Opt", "0000000000");
  w.ShowOptions();
  EXPECT_EQ(w.txtSmtp.Text(), "newer.example.test");
  EXPECT_EQ(w.chkSig.Value(), 0);
  w.cmdOK.PerformClick();
  EXPECT_EQ(ReadSetting("Opt"), "0000000000");  // not the values read before
}

TEST_F(FrmOptionsTest, TabsAndCtrlTab) {
  frmOptions& w = forms::Single<frmOptions>();
  w.Show();
  EXPECT_FALSE(w.pctMore.Visible());
  w.tbsOptions.SetSelectedItem(2);
  EXPECT_TRUE(w.pctMore.Visible());
  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::sendEvent(w.cmdOK.Native(), &shifted);
  EXPECT_EQ(w.tbsOptions.SelectedItem()->Index(), 2);  // Ctrl+Shift+Tab does nothing
  QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
  QApplication::sendEvent(w.cmdOK.Native(), &ctrlTab);
  EXPECT_EQ(w.tbsOptions.SelectedItem()->Index(), 1);  // after the last, the first
  EXPECT_FALSE(w.pctMore.Visible());
}

TEST_F(FrmOptionsTest, ColourDialogsPresetAndCancelKeepsThePreview) {
  frmOptions& w = forms::Single<frmOptions>();
  uint32_t fore = w.lblFont.ForeColor();
  prompter.colorAnswers.push_back(std::nullopt);
  w.Command1.PerformClick();
  EXPECT_EQ(w.lblFont.ForeColor(), fore);
  prompter.colorAnswers.push_back(0x0000FFu);
  w.cmdBackGround.PerformClick();
  EXPECT_EQ(w.lblFont.BackColor(), 0x0000FFu);
}

}  // namespace
}  // namespace kesrow
