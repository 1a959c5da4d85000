// The composer window offscreen: the request protocol, load and activation, the caption,
// resizing, the toggles, the font boxes and the drops on the recipient boxes.
#include "composer/frmSend.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolBar>
#include <QWidget>

#include "accessories/ui/program_fonts.h"
#include "composer/composer_window.h"
#include "composer/send_command.h"
#include "composer/spelling.h"
#include "composer/ui/composer_windows.h"
#include "mail/base64.h"
#include "mail/quoted_printable.h"
#include "mainwin/window_openers.h"
#include "platform/core/file_io.h"
#include "store/globals.h"
#include "store/ini_access.h"
#include "store/mailbox_store.h"
#include "store/settings.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"
#include "tests/support/typed_work_check.h"

namespace kesrow {
namespace {

// Gives every test its own DataFolder. The account callback reads selectedAccount_ through this
// when it is called, so a test may change it before opening a window. LogPath is left as it is.
class FrmSendTest : public test::FormsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    // Kept before the overwrite on the next line, so TearDown can restore it.
    saved_ = DataFolder;
    DataFolder = test::MakeTempDir("composer-ui") + "/";
    InstallComposerWindows([this] { return selectedAccount_; });
  }
  void TearDown() override {
    FormsTest::TearDown();
    SetComposerOpener(nullptr);
    SetUnsentComposersCheck(nullptr);
    DataFolder = saved_;
  }
  // The composer the last OpenComposer made.
  static frmSend& Newest() {
    frmSend* last = nullptr;
    for (forms::Form* f : forms::Forms())
      if (auto* w = dynamic_cast<frmSend*>(f)) last = w;
    EXPECT_NE(last, nullptr);
    return *last;
  }
  static frmSend& Open(const ComposeRequest& r) {
    OpenComposer(r);
    return Newest();
  }
  test::FreshFolders folders_;
  test::FakePrompter prompter_;
  std::string saved_;
  // The account the main window reports as selected; AnEmptyTagSendsFromTheSelectedAccount sets it
  // to 2.
  int64_t selectedAccount_ = 1;
};

TEST_F(FrmSendTest, RequestFillsTheWindowAndShowsIt) {
  // With no composer open, nothing counts as unsent.
  EXPECT_FALSE(ComposersHoldUnsentText());
  frmSend& w = Open({"bob@example.org", "Hello", "Line 1\r\nLine 2", "3", size_t{1000}});
  EXPECT_TRUE(w.Visible());
  // The caption is the subject, a comma and the To text.
  EXPECT_EQ(w.Caption(), "Hello, bob@example.org");
  EXPECT_EQ(w.txtTo.Text(), "bob@example.org");
  EXPECT_EQ(w.txtSubject.Text(), "Hello");
  EXPECT_EQ(w.txtRecv.Text(), "Line 1\r\nLine 2");
  EXPECT_EQ(w.txtRecv.SelStart(), w.txtRecv.Text().size());  // past the end: at the end
  EXPECT_EQ(w.txtRecv.SelLength(), 0u);
  EXPECT_EQ(w.Tag(), "3");
  EXPECT_TRUE(ComposersHoldUnsentText());

  ComposeRequest rtf{"", "", "{\\rtf1\\ansi {\\b Bold} text\\par}", ""};
  rtf.bodyIsRtf = true;
  frmSend& r = Open(rtf);
  EXPECT_EQ(r.txtRecv.Text(), "Bold text");
  r.txtRecv.SetSelStart(0);
  r.txtRecv.SetSelLength(4);
  EXPECT_EQ(r.txtRecv.SelBold(), true);
  EXPECT_EQ(r.Tag(), "");
  // With both subject and To empty, the caption stays empty.
  EXPECT_EQ(r.Caption(), "");

  w.Unload();
  forms::CollectUnloadedForms();
  // After the first window is unloaded and collected, the second one still counts because of its
  // body.
  EXPECT_TRUE(ComposersHoldUnsentText());  // the second still holds its body
  r.txtRecv.SetText("");
  // An empty body alone no longer counts as unsent, but text in CC makes it count again.
  EXPECT_FALSE(ComposersHoldUnsentText());
  r.txtCC.SetText("x");
  EXPECT_TRUE(ComposersHoldUnsentText());
}

// Every toolbar button stands left of the address book button inside the bar, and the
// window opens in the To box.
TEST_F(FrmSendTest, ToolbarButtonsClearTheAddressBookButtonAndToHasTheFocus) {
  frmSend& w = Open({});
  // Lets the pending layout run so the geometries below are real.
  QApplication::processEvents();
  QToolBar* bar = w.Toolbar1.Native();
  // Buttons are counted from 1 up to ButtonCount.
  for (int i = 1; i <= w.Toolbar1.ButtonCount(); ++i) {
    QWidget* b = bar->widgetForAction(w.Toolbar1.Button(i).Action());
    ASSERT_NE(b, nullptr) << i;
    EXPECT_LE(b->geometry().right(), w.cmdAddrBk.Widget()->geometry().left()) << i;
  }
  // The To box is an editable list, so the focus may sit on its inner line edit instead of on the
  // box itself.
  EXPECT_TRUE(w.txtTo.Native()->hasFocus() ||
              w.txtTo.Native()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(FrmSendTest, CaptionFollowsSubjectAndRecipients) {
  frmSend& w = Open({});
  w.txtSubject.SetText("Hi");
  // The caption shows the subject alone, then "subject, to", then To alone once the subject is
  // empty.
  EXPECT_EQ(w.Caption(), "Hi");
  w.txtTo.SetText("al");
  EXPECT_EQ(w.Caption(), "Hi, al");
  w.txtSubject.SetText("");
  EXPECT_EQ(w.Caption(), "al");
}

TEST_F(FrmSendTest, LoadAppliesTheOptionsTextsAndFonts) {
  // The settings are written before forms::New, so loading the window picks them up.
  WriteSetting("Opt", std::string("1000001011"));
  WriteSetting("SPosL", std::string("300"));
  WriteSetting("SPosT", std::string("450"));
  WriteSetting("FontColor", std::string("255"));
  WriteSetting("BackColor", std::string("16711680"));
  frmSend& on = forms::New<frmSend>();
  EXPECT_EQ(on.Toolbar1.Button("Signature").Value(), 1);
  EXPECT_TRUE(on.mnuSig.Checked());
  EXPECT_TRUE(on.cboSig.Enabled());
  EXPECT_EQ(on.Toolbar1.Button("RTF").Value(), 1);
  EXPECT_TRUE(on.mnuRTF.Checked());
  EXPECT_TRUE(on.cboFonts.Visible() && on.Text1.Visible() && on.lblFont.Visible() &&
              on.lblSize.Visible());
  EXPECT_EQ(on.Left(), 300);
  EXPECT_EQ(on.Top(), 450);
  EXPECT_EQ(on.Label2.ForeColor(), 255u);
  EXPECT_EQ(on.Label4.ForeColor(), 0xFFFFFFu);  // keeps its own look
  EXPECT_EQ(on.BackColor(), 16711680u);
  EXPECT_EQ(on.Label2.Caption(), "To:");
  EXPECT_EQ(on.lblFont.Caption(), "Font:");
  // Buttons are indexed from 1, and the tooltips keep their accelerator ampersands.
  const std::pair<int, const char*> tips[] = {
      {1, "&Save to File"}, {2, "Open Text File"}, {3, "S&end"}, {4, "Print the document"},
      {14, "&Colour"}, {16, "Enable Rich Text"}, {17, "S&ignature"},
      {19, "Attach file to email"}, {20, "Flush all attachments"}};
  for (auto [index, tip] : tips) EXPECT_EQ(on.Toolbar1.Button(index).ToolTipText(), tip);
  EXPECT_EQ(on.Toolbar1.ButtonCount(), 20);
  const auto& fonts = ProgramFontList();
  // The font list fills the combo box in order, with the first font selected.
  ASSERT_EQ(on.cboFonts.ListCount(), static_cast<int>(fonts.size()));
  if (!fonts.empty()) {
    EXPECT_EQ(on.cboFonts.ListIndex(), 0);
    EXPECT_EQ(on.cboFonts.List(0), fonts[0]);
  }

  // A six-character Opt reaches neither toggle's character, so both read as off.
  WriteSetting("Opt", std::string("100000"));  // too short for either toggle
  frmSend& off = forms::New<frmSend>();
  EXPECT_EQ(off.Toolbar1.Button("Signature").Value(), 0);
  EXPECT_FALSE(off.mnuSig.Checked());
  EXPECT_TRUE(off.cboSig.Enabled());  // enabled from creation
  EXPECT_EQ(off.Toolbar1.Button("RTF").Value(), 0);
  EXPECT_FALSE(off.cboFonts.Visible());
  EXPECT_FALSE(off.lblSize.Visible());
}

TEST_F(FrmSendTest, ActivationRefillsNicknamesAndKeepsTheTypedTextAndTheChosenSignature) {
  // The address book: keys Nick0 to Nick2 in its Index section give the nicknames.
  const std::string book = DataFolder + "kradd.ini";
  for (int i = 0; i < 3; ++i)
    WriteIni("Index", "Nick" + std::to_string(i), "nick" + std::to_string(i), book);
  frmSend& w = Open({"typed, text", "", "", ""});
  // Opening a window with no signatures stored seeds a single one named "Standard".
  EXPECT_EQ(ReadSetting("Sig0"), "Standard");  // seeded
  EXPECT_EQ(ReadSetting("NSig"), "1");
  ASSERT_EQ(w.txtTo.ListCount(), 3);
  EXPECT_EQ(w.txtTo.List(2), "nick2");
  // Refilling the nickname list keeps the text already typed, comma and all.
  EXPECT_EQ(w.txtTo.Text(), "typed, text");
  ASSERT_EQ(w.cboSig.ListCount(), 1);
  EXPECT_EQ(w.cboSig.Text(), "Standard");

  WriteSetting("NSig", std::string("2"));
  WriteSetting("Sig1", std::string("Work"));
  WriteIni("Index", "Nick3", "nick3", book);
  // Opening another window moves the focus away; calling w.SetFocus afterwards reactivates w, and
  // that refill happens here.
  frmSend& other = Open({});  // the user goes to another window and comes back
  (void)other;
  w.SetFocus();
  ASSERT_EQ(w.cboSig.ListCount(), 2);
  w.cboSig.SetListIndex(1);
  other.SetFocus();
  w.SetFocus();
  // A reactivation keeps the signature the user picked.
  EXPECT_EQ(w.cboSig.ListIndex(), 1);  // the user's choice stays
  // The nickname added meanwhile shows up on reactivation.
  EXPECT_EQ(w.txtTo.ListCount(), 4);
  EXPECT_EQ(w.txtTo.Text(), "typed, text");

  // The signatures changed meanwhile: the list follows, the chosen one stays chosen
  // where it now stands, and a removed one gives way to the first.
  WriteSetting("NSig", std::string("3"));
  WriteSetting("Sig1", std::string("Home"));
  WriteSetting("Sig2", std::string("Work"));
  other.SetFocus();
  w.SetFocus();
  ASSERT_EQ(w.cboSig.ListCount(), 3);
  // "Work" moved from index 1 to index 2, and the choice followed its name.
  EXPECT_EQ(w.cboSig.Text(), "Work");
  WriteSetting("NSig", std::string("2"));
  other.SetFocus();
  w.SetFocus();
  ASSERT_EQ(w.cboSig.ListCount(), 2);
  // Once "Work" is gone, the first signature is chosen.
  EXPECT_EQ(w.cboSig.ListIndex(), 0);
}

TEST_F(FrmSendTest, ResizeKeepsTheMinimumAndLaysOutTheBody) {
  frmSend& w = Open({});
  w.Move(w.Left(), w.Top(), 5000, 2000);
  // A size below the minimum is raised to 6500 by 3000.
  EXPECT_EQ(w.Width(), 6500);
  EXPECT_EQ(w.Height(), 3000);
  // The body is 105 narrower than the window: 6500 gives 6395 and 9000 gives 8895.
  EXPECT_EQ(w.txtRecv.Width(), 6395);
  EXPECT_EQ(w.txtRecv.Height(), 405);
  EXPECT_EQ(w.lstAttach.Width(), 755);
  EXPECT_EQ(w.Line1.X2(), 6500);
  w.Move(w.Left(), w.Top(), 9000, 7000);
  EXPECT_EQ(w.txtRecv.Width(), 8895);
  EXPECT_EQ(w.Bar.Width(), 8895);
  // The bar sits 930 above the window's bottom edge.
  EXPECT_EQ(w.Bar.Top(), 7000 - w.Bar.Height() - 930);
}

TEST_F(FrmSendTest, CloseStoresThePosition) {
  frmSend& w = Open({"a@b.c", "s", "text", ""});
  w.Move(1200, 1350);
  w.mnuClose.PerformClick();  // untouched since it opened: no question
  EXPECT_TRUE(prompter_.shown.empty());
  // The position is stored as text under SPosL and SPosT.
  EXPECT_EQ(ReadSetting("SPosL"), "1200");
  EXPECT_EQ(ReadSetting("SPosT"), "1350");
  EXPECT_FALSE(w.IsLoaded());
}

// The close box and Close (Ctrl+F4) ask before a changed draft goes: No keeps the window
// with its work, Yes closes it. A window as it opened closes without a question.
TEST_F(FrmSendTest, ClosingAChangedDraftAsksFirst) {
  const std::string dir = test::MakeTempDir("files");
  ASSERT_TRUE(WriteFileAtomic(dir + "/a.txt", "bytes"));
  // The two ways of closing a window; each one is tried on every change below.
  const std::pair<const char*, std::function<void(frmSend&)>> ways[] = {
      {"close box", [](frmSend& w) { w.Window()->close(); }},
      {"Ctrl+F4", [](frmSend& w) {
         // A failed ASSERT here only returns from the lambda.
         ASSERT_EQ(w.mnuClose.Action()->shortcut(), QKeySequence("Ctrl+F4"));
         w.mnuClose.Action()->trigger();
       }}};
  // Each of these changes must count as work worth a question before the window closes.
  const std::pair<const char*, std::function<void(frmSend&)>> changes[] = {
      {"body", [](frmSend& w) { w.txtRecv.SetText("quoted\r\nmy answer"); }},
      {"to", [](frmSend& w) { w.txtTo.SetText("bob@example.org, al"); }},
      {"cc", [](frmSend& w) { w.txtCC.SetText("cy@example.org"); }},
      {"subject", [](frmSend& w) { w.txtSubject.SetText("Re: Hello!"); }},
      {"attachment", [&](frmSend& w) { w.AddAttachment(dir + "/a.txt"); }}};
  for (const auto& [way, close] : ways) {
    SCOPED_TRACE(way);
    prompter_.shown.clear();
    frmSend& untouched = Open({"bob@example.org", "Re: Hello", "quoted", "1"});
    // The body is changed and then restored, so the window is compared with how it opened, not
    // with its edit history.
    untouched.txtRecv.SetText("quoted, then unsaid");
    untouched.txtRecv.SetText("quoted");
    close(untouched);
    EXPECT_FALSE(untouched.IsLoaded());
    EXPECT_TRUE(prompter_.shown.empty());
    for (const auto& [what, change] : changes) {
      SCOPED_TRACE(what);
      prompter_.shown.clear();
      frmSend& w = Open({"bob@example.org", "Re: Hello", "quoted", "1"});
      change(w);
      // The helper takes the expected question, a close action and a snapshot of the window's
      // loaded, visible and content state. Afterwards the window is gone and exactly two boxes
      // have been shown.
      ExpectAsksBeforeDroppingWork(prompter_, kDiscardMessageText, [&] { close(w); }, [&] {
        return std::tuple{w.IsLoaded(), w.Visible(), w.Content()};
      });
      EXPECT_FALSE(w.IsLoaded());
      EXPECT_EQ(prompter_.shown.size(), 2u);
      // Collects the closed window before the next case opens one.
      forms::CollectUnloadedForms();
    }
  }
  // Quit asked once for all windows already, and at the session's end nobody can answer.
  prompter_.shown.clear();
  Open({}).txtRecv.SetText("typed");
  forms::EndSession();
  Open({}).txtRecv.SetText("typed");
  forms::EndProgram(0);
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_TRUE(forms::Forms().empty());
}

TEST_F(FrmSendTest, EncryptAsksForAKeyAndTheCheckMarkMirrorsIt) {
  frmSend& w = Open({});
  // Answers in order: a cancel, an empty key, then "secret".
  prompter_.inputAnswers = {std::nullopt, std::string(""), std::string("secret")};
  w.mnuEncrypt.PerformClick();  // cancelled
  EXPECT_FALSE(w.mnuEncrypt.Checked());
  w.mnuEncrypt.PerformClick();  // empty answer
  EXPECT_FALSE(w.mnuEncrypt.Checked());
  EXPECT_EQ(w.EncryptKey(), "");
  w.mnuEncrypt.PerformClick();
  EXPECT_TRUE(w.mnuEncrypt.Checked());
  EXPECT_EQ(w.EncryptKey(), "secret");
  ASSERT_EQ(prompter_.shown.size(), 3u);
  // Only the first prompt's text is checked; all three prompts are counted.
  EXPECT_EQ(prompter_.shown[0].text,
            "The text and all attachments of your message will be encrypted with the key you "
            "enter here before being sent.");
  w.mnuEncrypt.PerformClick();  // checked: cleared without a question
  EXPECT_FALSE(w.mnuEncrypt.Checked());
  EXPECT_EQ(w.EncryptKey(), "");
  EXPECT_EQ(prompter_.shown.size(), 3u);
}

TEST_F(FrmSendTest, SignatureAndRichTextTogglesKeepMenuButtonAndControlsInStep) {
  frmSend& w = Open({});
  forms::ToolbarButton& sig = w.Toolbar1.Button("Signature");
  w.mnuSig.PerformClick();
  EXPECT_TRUE(w.mnuSig.Checked());
  EXPECT_EQ(sig.Value(), 1);
  EXPECT_TRUE(w.cboSig.Enabled());
  w.Toolbar1.PerformClick(sig);  // the button: the menu and the list follow it
  EXPECT_FALSE(w.mnuSig.Checked());
  EXPECT_FALSE(w.cboSig.Enabled());

  forms::ToolbarButton& rtf = w.Toolbar1.Button("RTF");
  // The menu item presses the button and shows the font boxes; the button in turn drives the menu.
  w.mnuRTF.PerformClick();
  EXPECT_EQ(rtf.Value(), 1);
  EXPECT_TRUE(w.cboFonts.Visible());
  w.Toolbar1.PerformClick(rtf);
  EXPECT_FALSE(w.mnuRTF.Checked());
  EXPECT_FALSE(w.cboFonts.Visible());
  w.Toolbar1.PerformClick(rtf);
  EXPECT_TRUE(w.mnuRTF.Checked());
  // Switching rich text back on shows the size box as well.
  EXPECT_TRUE(w.Text1.Visible());
}

TEST_F(FrmSendTest, FontBoxesFormatTheSelectionAndFollowIt) {
  frmSend& w = Open({"", "", "one two", ""});
  w.Toolbar1.PerformClick(w.Toolbar1.Button("RTF"));
  // Choosing a second font needs at least two fonts in the list.
  if (w.cboFonts.ListCount() < 2) GTEST_SKIP() << "needs two screen fonts";
  w.txtRecv.SetSelStart(0);
  w.txtRecv.SetSelLength(3);
  // Choosing a list entry applies that font to the selection.
  w.cboFonts.SetListIndex(1);
  EXPECT_EQ(w.txtRecv.SelFontName(), w.cboFonts.List(1));
  // Text1 is the size box; a number sets the selection's size, and other text is ignored.
  w.Text1.SetText("14");
  EXPECT_EQ(w.txtRecv.SelFontSize(), 14.0);
  w.Text1.SetText("big");  // no size: ignored
  EXPECT_EQ(w.txtRecv.SelFontSize(), 14.0);
  // Makes "one" bold, so its formatting differs from "two".
  w.txtRecv.SetSelBold(true);

  w.txtRecv.SetSelStart(4);  // the plain word
  w.txtRecv.SetSelLength(3);
  EXPECT_EQ(w.Toolbar1.Button("Bold").Value(), 0);
  w.txtRecv.SetSelStart(1);  // inside the formatted word
  w.txtRecv.SetSelLength(1);
  EXPECT_EQ(w.Text1.Text(), "14");
  EXPECT_EQ(w.cboFonts.Text(), w.cboFonts.List(1));
  EXPECT_EQ(w.Toolbar1.Button("Bold").Value(), 1);
  w.txtRecv.SetSelStart(0);  // a mixed selection releases the button
  w.txtRecv.SetSelLength(7);
  EXPECT_EQ(w.Toolbar1.Button("Bold").Value(), 0);
}

// A click on the bare surface (between the controls) leaves the body, its text and its
// formatting, as they are.
TEST_F(FrmSendTest, AClickOnTheBareSurfaceChangesNothing) {
  // Twenty words repeated on two lines, making a body long enough to fill the box.
  const std::string words = "word word word word word word word word word word word word word "
                            "word word word word word word word";
  frmSend& w = Open({"", "", words + "\r\n" + words, ""});
  for (bool rich : {true, false}) {
    SCOPED_TRACE(rich ? "rich" : "plain");
    // Runs once rich and once plain, switching through the menu only when the mode differs.
    if (w.mnuRTF.Checked() != rich) w.mnuRTF.PerformClick();
    w.txtRecv.SetSelStart(5);
    w.txtRecv.SetSelLength(4);
    w.txtRecv.SetSelBold(true);
    // Colours four characters starting at offset 10.
    w.txtRecv.SetRangeColors({{10, 4, 0x0000FF}});
    // A snapshot of the text and the RTF taken before the click.
    const std::string text = w.txtRecv.Text(), rtf = w.txtRecv.TextRTF();
    QWidget* client = w.ClientWidget();
    QPoint bare(-1, -1);
    // Scans upward from the bottom in steps of 3 for a point with no child widget, stopping at the
    // first one found.
    for (int y = client->height() - 1; y >= 0 && bare.x() < 0; y -= 3)
      for (int x = 1; x < client->width(); x += 3)
        if (client->childAt(x, y) == nullptr) {
          bare = {x, y};
          break;
        }
    ASSERT_GE(bare.x(), 0);
    // Press and release go straight to the client widget, as a click on the bare surface would.
    QMouseEvent down(QEvent::MouseButtonPress, bare, client->mapToGlobal(bare), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, bare, client->mapToGlobal(bare), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client, &down);
    QApplication::sendEvent(client, &up);
    EXPECT_EQ(w.txtRecv.Text(), text);
    EXPECT_EQ(w.txtRecv.TextRTF(), rtf);
  }
}

TEST_F(FrmSendTest, TextDroppedOnTheRecipientBoxesIsAppended) {
  frmSend& w = Open({});
  // The second member of the drop data is the list of files, empty here; dropped text is joined to
  // existing text with ", ".
  w.txtCC_OLEDragDrop({"ann@example.org", {}});
  EXPECT_EQ(w.txtCC.Text(), "ann@example.org");
  w.txtCC_OLEDragDrop({"bo@example.org", {}});
  EXPECT_EQ(w.txtCC.Text(), "ann@example.org, bo@example.org");
  w.txtTo_OLEDragDrop({"cy@example.org", {}});
  EXPECT_EQ(w.txtTo.Text(), "cy@example.org");
  // A drop on To updates the caption like typing would.
  EXPECT_EQ(w.Caption(), "cy@example.org");
}

TEST_F(FrmSendTest, AddressBookButtonAndMenuOpenTheAddressBook) {
  int opened = 0;
  // Counts openings; this fixture's TearDown does not reset the opener, so the test clears it
  // itself at the end.
  SetAddressBookOpener([&] { ++opened; });
  frmSend& w = Open({});
  w.cmdAddrBk.PerformClick();
  w.mnuAddr.PerformClick();
  EXPECT_EQ(opened, 2);
  SetAddressBookOpener(nullptr);
}

TEST_F(FrmSendTest, RightButtonInTheBodyPopsUpTheSpellingMenu) {
  frmSend& w = Open({});
  std::vector<std::string> popped;
  // Records each popped menu's caption and returns no chosen item.
  forms::SetPopupHandler([&](forms::Menu& m) -> forms::Menu* {
    popped.push_back(m.Caption());
    return nullptr;
  });
  // Button 1 is the left button and button 2 the right one; only the right one pops up the menu.
  w.txtRecv_MouseUp(1, 0, 100, 100);  // the left button: nothing
  w.txtRecv_MouseUp(2, 0, 100, 100);
  EXPECT_EQ(popped, (std::vector<std::string>{"&Spelling"}));
  ASSERT_EQ(w.mnuSpell.Items().size(), 5u);
  EXPECT_FALSE(w.mnuSep2[0].Enabled());
}


// Files dropped on the label or the list; a folder gets a box and attaches nothing.
TEST_F(FrmSendTest, DroppedFilesAreAttachedAndBackspaceRemovesTheSelectedOne) {
  const std::string a = test::MakeTempDir("a"), b = test::MakeTempDir("b");
  ASSERT_TRUE(WriteFileAtomic(a + "/same.txt", "older"));
  ASSERT_TRUE(WriteFileAtomic(b + "/same.txt", "newer"));
  // The length argument keeps the leading NUL, so the file holds two bytes.
  ASSERT_TRUE(WriteFileAtomic(a + "/other.bin", std::string("\0\xff", 2)));
  frmSend& w = Open({});
  // The folder b gets a box and attaches nothing, while the file beside it is attached.
  w.Attachments_OLEDragDrop({"", {a + "/same.txt", b}});
  // A drop with text and no files attaches nothing.
  w.Attachments_OLEDragDrop({"some text, no files", {}});
  w.Attachments_OLEDragDrop({"", {b + "/same.txt", a + "/other.bin"}});
  // Only the folder raised a box.
  EXPECT_EQ(prompter_.MsgBoxTexts().size(), 1u);  // the folder
  ASSERT_EQ(w.lstAttach.ListCount(), 3);
  EXPECT_EQ(w.lstAttach.List(0), "same.txt");
  EXPECT_EQ(w.lstAttach.List(1), "same.txt");
  EXPECT_EQ(w.lstAttach.List(2), "other.bin");
  EXPECT_FALSE(w.Bar.Visible());

  // Character code 8 is backspace; any other key leaves the list alone.
  int backspace = 8, other = 'x';
  w.lstAttach_KeyPress(backspace);  // nothing selected: nothing happens
  w.lstAttach.SetListIndex(0);      // the older of the two same-named files
  w.lstAttach_KeyPress(other);
  EXPECT_EQ(w.lstAttach.ListCount(), 3);
  w.lstAttach_KeyPress(backspace);
  ASSERT_EQ(w.lstAttach.ListCount(), 2);
  ASSERT_EQ(w.Attachments().Count(), 2u);
  // The remaining first part is the newer file, in mail-style base64 lines.
  EXPECT_EQ(w.Attachments().Parts()[0].base64, EncodeBase64("newer", Base64Lines::Mail));
  EXPECT_EQ(w.lstAttach.List(0), "same.txt");

  prompter_.shown.clear();
  // A double click shows the box made from the current attachments.
  w.lstAttach_DblClick();
  EXPECT_EQ(prompter_.MsgBoxTexts(), std::vector<std::string>{AttachmentBoxText(w.Attachments())});
  // Attachments alone count as unsent work, and flushing them clears that.
  EXPECT_TRUE(ComposersHoldUnsentText());
  w.Toolbar1.PerformClick(w.Toolbar1.Button("Flush"));
  EXPECT_EQ(w.lstAttach.ListCount(), 0);
  EXPECT_TRUE(w.Attachments().Empty());
  EXPECT_FALSE(ComposersHoldUnsentText());
}

TEST_F(FrmSendTest, AttachAsksForAFileAndACancelChangesNothing) {
  const std::string dir = test::MakeTempDir("attach");
  ASSERT_TRUE(WriteFileAtomic(dir + "/notes.txt", "abc"));
  frmSend& w = Open({});
  // Answers in order: a cancel for the menu item, then the file for the button.
  prompter_.fileAnswers = {std::nullopt, dir + "/notes.txt"};
  w.mnuAttach.PerformClick();
  EXPECT_EQ(w.lstAttach.ListCount(), 0);
  w.Toolbar1.PerformClick(w.Toolbar1.Button("Attach"));
  ASSERT_EQ(w.lstAttach.ListCount(), 1);
  EXPECT_EQ(w.lstAttach.List(0), "notes.txt");
  ASSERT_EQ(prompter_.fileRequests.size(), 2u);
  EXPECT_EQ(prompter_.fileRequests[0].filter, "All Files (*.*)|*.*");

  // Ctrl+A attaches, as the menu shows, from a single-line box too.
  w.Window()->activateWindow();
  Pump();
  w.txtCC.SetText("cy@example.org");
  w.txtCC.Native()->setFocus();
  test::TypeKey(w.txtCC.Native(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(prompter_.fileRequests.size(), 3u);
  // Ctrl+A opens the attach dialog instead of selecting all the text in the box.
  EXPECT_EQ(w.txtCC.SelLength(), 0);
  // The To box is an editable list: its line is such a box.
  w.txtTo.SetText("bob@example.org");
  w.txtTo.Native()->setFocus();
  test::TypeKey(w.txtTo.Native(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(prompter_.fileRequests.size(), 4u);
  EXPECT_FALSE(w.txtTo.Native()->lineEdit()->hasSelectedText());
}

// Account 1 gets a POP server, an SMTP server with a port, an address and a name. The hand-over
// hook records every job instead of sending it.
class FrmSendSendTest : public FrmSendTest {
 protected:
  void SetUp() override {
    FrmSendTest::SetUp();
    WriteSetting("A1", std::string("pop.example.org, smtp.example.org:2525"));
    WriteSetting("R1", std::string("ann@example.org"));
    WriteSetting("N1", std::string("Ann"));
    SetSendHandOver([this](const SendJob& job, const std::string& msgId, int64_t account) {
      handed.push_back({job, msgId, account});
    });
  }
  void TearDown() override {
    // The hook is cleared before the base teardown runs.
    SetSendHandOver(nullptr);
    FrmSendTest::TearDown();
  }
  struct Handed {
    SendJob job;
    std::string msgId;
    int64_t account;
  };
  std::vector<Handed> handed;
};

TEST_F(FrmSendSendTest, SendStoresTheCopyHandsTheJobOverAndCloses) {
  const std::string dir = test::MakeTempDir("files");
  ASSERT_TRUE(WriteFileAtomic(dir + "/a.txt", "attached bytes"));
  frmSend& w = Open({"bob@example.org", "Hello", "Hi Bob", "1"});
  w.txtCC.SetText("cy@example.org");
  w.AddAttachment(dir + "/a.txt");
  w.mnuSend.PerformClick();
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].account, 1);
  // The job's recipients join To and CC with ", ".
  EXPECT_EQ(handed[0].job.recipients, "bob@example.org, cy@example.org");
  EXPECT_EQ(handed[0].job.subject, "Hello");
  EXPECT_NE(handed[0].job.body.find("multipart/mixed"), std::string::npos);
  // The attachment makes the body multipart/mixed under the window's own boundary.
  EXPECT_NE(handed[0].job.body.find(w.Attachments().Boundary()), std::string::npos);
  EXPECT_FALSE(w.IsLoaded());
  // Mailbox 0, the Outbox, now holds the one stored copy.
  EXPECT_EQ(GetTocLength(0), 1);
  EXPECT_FALSE(handed[0].msgId.empty());
}

// Send Queued stores the copy flagged "Q" and hands nothing over; a stop at a check keeps
// the window, and the next plain Send sends at once (queue mode does not stick).
TEST_F(FrmSendSendTest, QueueModeIsAnArgumentAndAStopKeepsTheDraft) {
  frmSend& q = Open({"bob@example.org", "Later", "text", "1"});
  q.mnuQueue.PerformClick();
  EXPECT_TRUE(handed.empty());
  EXPECT_FALSE(q.IsLoaded());
  ASSERT_EQ(GetTocLength(0), 1);
  // The queued copy is the first entry of mailbox 0 and carries the flag "Q".
  EXPECT_EQ(ReadToc("Msg0", "Flag", 0), "Q");

  frmSend& w = Open({"", "No one", "text", "1"});
  w.mnuQueue.PerformClick();
  // An empty To stops the send with the unknown-nickname box; the window stays and nothing is
  // stored.
  EXPECT_EQ(prompter_.MsgBoxTexts(), std::vector<std::string>{kUnknownNicknameText});
  EXPECT_TRUE(w.IsLoaded());
  EXPECT_EQ(GetTocLength(0), 1);
  WriteSetting("A1", std::string("pop.example.org"));
  // With no SMTP server in the account and the smtp setting "False", the send stops at the
  // no-server box.
  WriteSetting("smtp", std::string("False"));
  w.txtTo.SetText("bob@example.org");
  w.Toolbar1.PerformClick(w.Toolbar1.Button("Send"));
  EXPECT_EQ(prompter_.MsgBoxTexts().back(), kNoServerText);
  EXPECT_TRUE(w.IsLoaded());
  // The Send button's tooltip is unchanged, so queueing left no mode behind.
  EXPECT_EQ(w.Toolbar1.Button("Send").ToolTipText(), "S&end");
  WriteSetting("smtp", std::string("smtp.example.org"));
  w.Toolbar1.PerformClick(w.Toolbar1.Button("Send"));
  ASSERT_EQ(handed.size(), 1u);  // sent now, not queued
  EXPECT_FALSE(w.IsLoaded());
  EXPECT_EQ(GetTocLength(0), 2);
}

// Check Spelling on coloured words, then Send: the rich part and the Outbox copy carry the
// user's colours and nothing of the check.
TEST_F(FrmSendSendTest, SpellingMarksReachNeitherTheSentRichTextNorTheCopy) {
  // The word file knows only "cat", so "blue" and "teh" get marked.
  ASSERT_TRUE(WriteFileAtomic(WordFilePath(), WordFileFromWords({"cat"})));
  frmSend& w = Open({"bob@example.org", "Colours", "blue teh cat", "1"});
  if (!w.mnuRTF.Checked()) w.mnuRTF.PerformClick();
  w.txtRecv.SetRangeColors({{0, 4, 0xFF0000}});
  // The rich text taken before the check is what both the job and the copy must contain.
  const std::string rtf = w.txtRecv.TextRTF();
  w.mnuCheckSpell.PerformClick();
  ASSERT_EQ(w.txtRecv.Marks().size(), 2u);  // "blue" and "teh"
  w.mnuSend.PerformClick();
  ASSERT_EQ(handed.size(), 1u);
  // The rich part travels quoted-printable, so the snapshot is encoded the same way before the
  // search.
  const std::string sentRtf = EncodeQuotedPrintable(rtf);
  EXPECT_NE(handed[0].job.body.find(sentRtf), std::string::npos) << handed[0].job.body;
  MsgRecord copy;
  // Reads the stored copy: the first message of mailbox 0.
  ASSERT_EQ(ReadMsg(0, 0, copy, false, false), ReadOutcome::Read);
  EXPECT_NE(copy.Body.find(sentRtf), std::string::npos);
}

// Without an account of its own the window sends from the main window's selected row.
TEST_F(FrmSendSendTest, AnEmptyTagSendsFromTheSelectedAccount) {
  WriteSetting("A2", std::string("pop.example.org, smtp2.example.org"));
  WriteSetting("R2", std::string("two@example.org"));
  // Set before Open, so the new window's empty tag takes account 2 from the callback.
  selectedAccount_ = 2;
  frmSend& w = Open({"bob@example.org", "", "", ""});
  w.mnuSend.PerformClick();
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].account, 2);
  EXPECT_EQ(handed[0].job.account, 2);
}

}  // namespace
}  // namespace kesrow
