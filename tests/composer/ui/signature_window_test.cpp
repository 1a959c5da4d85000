// The signature editor offscreen: its load over a fresh store, Save, Add, Rename, Remove,
// Edit Signatures through the main window's seam, and the formatting controls.
#include "composer/frmSignature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "platform/forms/application.h"
#include "store/settings.h"
#include "store/signature_store.h"
#include "tests/composer/ui/editor_fixture.h"
#include "tests/support/typed_work_check.h"

namespace kesrow {
namespace {

// Shared helpers for the tests below: toolbar presses by key, the combo's rows as a vector, and a
// store preset with four signatures.
class SignatureWindowTest : public test::EditorWindowTest {
 protected:
  // The button is looked up by its key string and clicked through PerformClick, so the form's own
  // toolbar handling decides what that key does.
  static void Press(frmSignature& w, const char* key) { w.tlbSig.PerformClick(w.tlbSig.Button(key)); }
  // The combo's rows are copied in list order, so a whole list can be checked with one EXPECT_EQ.
  static std::vector<std::string> Names(const frmSignature& w) {
    std::vector<std::string> rows;
    for (int i = 0; i < w.cboSig.ListCount(); ++i) rows.push_back(w.cboSig.List(i));
    return rows;
  }
  // Four signatures, each saved with its name as text.
  static void FourSaved() {
    // Index 0 is "Standard", the same name a fresh store gives signature 0 in the first test.
    const char* names[] = {"Standard", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
      // Each signature gets a SigN name plus both a plain and a rich file. NSig is written last
      // and sets the count of 4 that the editor lists on load.
      WriteSetting("Sig" + std::to_string(i), names[i]);
      ASSERT_TRUE(WriteSignature(i, SignatureForm::Plain, names[i]));
      ASSERT_TRUE(WriteSignature(i, SignatureForm::Rich, names[i]));
    }
    WriteSetting("NSig", "4");
  }
};

// Just loading a fresh store writes Sig0 "Standard" and NSig "1" before any Save. The editor
// starts empty with index 0 chosen.
TEST_F(SignatureWindowTest, AFreshStoreShowsStandardAndSavesIntoTheUnnumberedFiles) {
  frmSignature& w = forms::Single<frmSignature>();
  EXPECT_EQ(w.Caption(), "Signature");
  EXPECT_EQ(w.lblSize.Caption(), "Size:");
  EXPECT_EQ(w.lblName.Caption(), "Font:");
  // Buttons can be found by index as well as by key; these two are checked by their tooltips.
  EXPECT_EQ(w.tlbSig.Button(13).ToolTipText(), "&Colour");
  EXPECT_EQ(w.tlbSig.Button(2).ToolTipText(), "Open Text File");
  EXPECT_EQ(Names(w), std::vector<std::string>{"Standard"});
  EXPECT_EQ(w.cboSig.ListIndex(), 0);
  EXPECT_EQ(ReadSetting("Sig0"), "Standard");
  EXPECT_EQ(ReadSetting("NSig"), "1");
  EXPECT_EQ(w.Text1.Text(), "");
  // The program's fonts, sorted by this box, the first one chosen.
  ASSERT_GT(w.cboFonts.ListCount(), 0);
  // Every pair of neighbours compares at or below zero, ignoring case, so the whole list is in
  // order whatever the case of its names.
  for (int i = 1; i < w.cboFonts.ListCount(); ++i)
    EXPECT_LE(QString::compare(QString::fromStdString(w.cboFonts.List(i - 1)),
                               QString::fromStdString(w.cboFonts.List(i)), Qt::CaseInsensitive),
              0);

  // The text holds CRLF and double quotes, to show how Save writes them into the plain file.
  w.Text1.SetText("line1\r\nsay \"hi\"");
  Press(w, "Save");
  // Signature 0 goes to the unnumbered file. The text is wrapped in one pair of quotes, inner
  // quotes unescaped, and ends with CRLF.
  EXPECT_EQ(File("krsig.sig"), "\"line1\r\nsay \"hi\"\"\r\n");
  EXPECT_EQ(ReadSignature(0, SignatureForm::Plain), "line1\r\nsay \"hi\"");
  ASSERT_TRUE(ReadSignature(0, SignatureForm::Rich));
  // The rich file holds exactly the editor's TextRTF at the time of the save.
  EXPECT_EQ(ReadSignature(0, SignatureForm::Rich), w.Text1.TextRTF());
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(SignatureWindowTest, AddGrowsTheListAndRenameShowsTheSavedText) {
  frmSignature& w = forms::Single<frmSignature>();
  // The answers are used in order: a cancel for the first Add, then "Work" and "Home" for the next
  // two.
  prompter_.inputAnswers = {std::nullopt, "Work", "Home"};
  w.cmdAdd.PerformClick();  // cancelled
  // A cancelled Add writes nothing, so NSig stays at 1.
  EXPECT_EQ(ReadSetting("NSig"), "1");
  w.cmdAdd.PerformClick();
  EXPECT_EQ(prompter_.shown.back().text, "Name for new signature?");
  EXPECT_EQ(Names(w), (std::vector<std::string>{"Standard", "Work"}));
  // The new name goes at the end of the list and is chosen, and Sig1 and NSig are written at once,
  // without a Save.
  EXPECT_EQ(w.cboSig.ListIndex(), 1);
  EXPECT_EQ(ReadSetting("Sig1"), "Work");
  EXPECT_EQ(ReadSetting("NSig"), "2");
  w.Text1.SetText("at work");
  Press(w, "Save");
  w.cmdAdd.PerformClick();
  EXPECT_EQ(w.cboSig.ListIndex(), 2);
  EXPECT_EQ(w.Text1.Text(), "");  // never saved, so nothing on disk either
  EXPECT_FALSE(FileExists(SignaturePath(2, SignatureForm::Plain)));
  EXPECT_EQ(ReadSignature(1, SignatureForm::Plain), "at work");

  // Choosing index 1 loads its saved text into the editor.
  w.cboSig.SetListIndex(1);
  EXPECT_EQ(w.Text1.Text(), "at work");
  w.Text1.SetText("changed, not saved");
  // Rename first asks whether to drop the unsaved text; Yes lets it go on to the name prompt.
  prompter_.msgAnswers = {MsgResult::Yes};  // to "Discard the changes to this signature?"
  prompter_.inputAnswers = {"Office"};
  w.cmdRename.PerformClick();
  EXPECT_EQ(prompter_.shown.back().text, "Rename it to?");
  EXPECT_EQ(Names(w), (std::vector<std::string>{"Standard", "Office", "Home"}));
  EXPECT_EQ(w.cboSig.ListIndex(), 1);
  // The renamed entry keeps its place, and the editor reloads the saved text, not the typed one.
  EXPECT_EQ(w.Text1.Text(), "at work");
}

TEST_F(SignatureWindowTest, AddStopsAtTheLargestCountTheStoreReads) {
  WriteSetting("Sig0", "Standard");
  // The list is filled to kMaxSignatures, so the next Add has no room.
  WriteSetting("NSig", std::to_string(kMaxSignatures));
  frmSignature& w = forms::Single<frmSignature>();
  ASSERT_EQ(w.cboSig.ListCount(), kMaxSignatures);
  const int beeps = forms::BeepCount();
  w.cmdAdd.PerformClick();
  EXPECT_EQ(forms::BeepCount(), beeps + 1);
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_EQ(ReadSetting("NSig"), std::to_string(kMaxSignatures));  // still read as written
  // The slot past the limit reads "False", the same value a freed slot reads after Remove below,
  // so Add wrote no name there.
  EXPECT_EQ(ReadSetting("Sig" + std::to_string(kMaxSignatures)), "False");
}

TEST_F(SignatureWindowTest, RemoveShiftsTheLaterOnesAndShowsTheLast) {
  FourSaved();
  frmSignature& w = forms::Single<frmSignature>();
  const int beeps = forms::BeepCount();
  // With index 0 chosen, Remove only beeps and asks nothing.
  w.cmdRemove.PerformClick();  // signature 0 stays
  EXPECT_EQ(forms::BeepCount(), beeps + 1);
  EXPECT_TRUE(prompter_.shown.empty());

  w.cboSig.SetListIndex(1);
  prompter_.msgAnswers = {MsgResult::No};
  // Answering No to the confirmation keeps all four signatures.
  w.cmdRemove.PerformClick();
  EXPECT_EQ(prompter_.shown.back().text,
            "Are you sure you want to permanently remove this signature?");
  EXPECT_EQ(Names(w).size(), 4u);

  prompter_.msgAnswers = {MsgResult::Yes};
  w.cmdRemove.PerformClick();
  // Removing B moves C and D down one place. The choice then moves to the list's last entry, index
  // 2, and loads D.
  EXPECT_EQ(Names(w), (std::vector<std::string>{"Standard", "C", "D"}));
  EXPECT_EQ(w.cboSig.ListIndex(), 2);
  EXPECT_EQ(w.Text1.Text(), "D");
  // The files are renumbered too: slot 1 now holds C's text, NSig is 3, and Sig3 reads "False".
  EXPECT_EQ(ReadSignature(1, SignatureForm::Plain), "C");
  EXPECT_EQ(ReadSetting("NSig"), "3");
  EXPECT_EQ(ReadSetting("Sig3"), "False");

  // Removing the last one, which is already the list's last entry, still loads the new last.
  prompter_.msgAnswers = {MsgResult::Yes};
  w.cmdRemove.PerformClick();
  EXPECT_EQ(Names(w), (std::vector<std::string>{"Standard", "C"}));
  EXPECT_EQ(w.cboSig.ListIndex(), 1);
  EXPECT_EQ(w.Text1.Text(), "C");
}

// OpenSignatureEditor(nullopt) loads and shows the form as it is stored; choosing index 2 then
// loads C.
TEST_F(SignatureWindowTest, EditSignaturesShowsSignatureZeroWithItsName) {
  FourSaved();
  OpenSignatureEditor(std::nullopt);
  frmSignature* w = forms::IfLoaded<frmSignature>();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Visible());
  w->cboSig.SetListIndex(2);
  EXPECT_EQ(w->Text1.Text(), "C");
  // Passing rich text moves the choice back to signature 0 and shows that text in place of the
  // saved one.
  OpenSignatureEditor(std::string("{\\rtf1 Regards}"));
  EXPECT_EQ(w->Text1.Text(), "Regards");
  // Save then writes signature 0, the one the editor shows.
  EXPECT_EQ(w->cboSig.ListIndex(), 0);
  Press(*w, "Save");
  EXPECT_EQ(ReadSignature(0, SignatureForm::Plain), "Regards");
  // Save wrote only signature 0; signature 2 still holds C.
  EXPECT_EQ(ReadSignature(2, SignatureForm::Plain), "C");

  // Typed text in the open editor is asked about first.
  w->cboSig.SetListIndex(2);
  w->Text1.SetText("typed");
  // The helper runs the action and compares this snapshot of the chosen index and text across its
  // answers. After it, signature 0 shows the rich text that was passed in.
  ExpectAsksBeforeDroppingWork(prompter_, kDiscardSignatureText,
                               [&] { OpenSignatureEditor(std::string("{\\rtf1 Yours}")); },
                               [&] { return std::pair{w->cboSig.ListIndex(), w->Text1.Text()}; });
  EXPECT_EQ(w->cboSig.ListIndex(), 0);
  EXPECT_EQ(w->Text1.Text(), "Yours");
}

// The close box asks before changes not saved go: No keeps them, Yes closes. What was loaded
// or saved last closes without a question, and so does everything at Quit.
TEST_F(SignatureWindowTest, ClosingWithChangesNotSavedAsksFirst) {
  FourSaved();
  struct Case {
    const char* what;
    std::function<void(frmSignature&)> change;
    bool asks;
  };
  // Choosing another signature, or saving, leaves nothing unsaved. Typing or a formatting change
  // does.
  const Case cases[] = {
      {"untouched", [](frmSignature&) {}, false},
      {"another chosen", [](frmSignature& w) { w.cboSig.SetListIndex(2); }, false},
      {"typed", [](frmSignature& w) { w.Text1.SetText("Regards"); }, true},
      {"made bold",
       [](frmSignature& w) {
         // Bolding the first three characters leaves the plain text the same but still counts as a
         // change, so the snapshot compares TextRTF.
         w.Text1.SetSelStart(0);
         w.Text1.SetSelLength(3);
         w.Text1.SetSelBold(true);
       },
       true},
      {"typed, then saved",
       [](frmSignature& w) {
         w.Text1.SetText("Regards");
         Press(w, "Save");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a newly loaded form, because every earlier case ends with the form unloaded.
    frmSignature& w = forms::Single<frmSignature>();
    w.Show();
    c.change(w);
    // Cleared so that only this case's prompts are counted.
    prompter_.shown.clear();
    if (c.asks) {
      ExpectAsksBeforeDroppingWork(prompter_, kDiscardSignatureText, [&] { w.Window()->close(); },
                                   [&] { return std::pair{w.IsLoaded(), w.Text1.TextRTF()}; });
    } else {
      w.Window()->close();
      EXPECT_TRUE(prompter_.shown.empty());
    }
    EXPECT_FALSE(w.IsLoaded());
  }
  // Only the "typed, then saved" case saved anything. A newly loaded form starts at index 0, so
  // the text went to signature 0.
  EXPECT_EQ(ReadSignature(0, SignatureForm::Plain), "Regards");

  prompter_.shown.clear();
  // Unsaved text at EndProgram still closes without any prompt.
  forms::Single<frmSignature>().Text1.SetText("unsaved");
  forms::EndProgram(0);
  EXPECT_TRUE(prompter_.shown.empty());
}

// Choosing another signature, Add and Rename ask before typed text goes, as the close box
// does: No keeps the text with its signature chosen, Yes goes ahead. Text as loaded or saved
// last goes without a question.
TEST_F(SignatureWindowTest, ChoosingAddingAndRenamingAskBeforeTypedTextGoes) {
  FourSaved();
  frmSignature& w = forms::Single<frmSignature>();
  // Names, index and rich text together show whether an answer left the form exactly as it was.
  const auto shown = [&w] {
    return std::tuple{Names(w), w.cboSig.ListIndex(), w.Text1.TextRTF()};
  };
  w.Text1.SetText("typed");
  ExpectAsksBeforeDroppingWork(prompter_, kDiscardSignatureText,
                               [&] { w.cboSig.SetListIndex(2); }, shown);
  // After Yes, choosing index 2 loads C and the typed text is gone.
  EXPECT_EQ(w.cboSig.ListIndex(), 2);
  EXPECT_EQ(w.Text1.Text(), "C");

  w.Text1.SetText("typed again");
  prompter_.inputAnswers = {"Work"};
  ExpectAsksBeforeDroppingWork(prompter_, kDiscardSignatureText, [&] { w.cmdAdd.PerformClick(); },
                               shown);
  // After Yes, Add appends "Work" at index 4, chosen and with empty text.
  EXPECT_EQ(Names(w), (std::vector<std::string>{"Standard", "B", "C", "D", "Work"}));
  EXPECT_EQ(w.cboSig.ListIndex(), 4);
  EXPECT_EQ(w.Text1.Text(), "");

  w.cboSig.SetListIndex(1);
  w.Text1.SetText("B, retyped");
  prompter_.inputAnswers = {"Bee"};
  ExpectAsksBeforeDroppingWork(prompter_, kDiscardSignatureText,
                               [&] { w.cmdRename.PerformClick(); }, shown);
  // Rename changes only the name at index 1, and the editor reloads B's saved text.
  EXPECT_EQ(w.cboSig.List(1), "Bee");
  EXPECT_EQ(w.cboSig.ListIndex(), 1);
  EXPECT_EQ(w.Text1.Text(), "B");

  // Nothing typed, or typed and saved: no question.
  prompter_.shown.clear();
  w.cboSig.SetListIndex(3);
  w.Text1.SetText("D, saved");
  Press(w, "Save");
  w.cboSig.SetListIndex(0);
  // Saving, then choosing another signature, brings no message box.
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());
  EXPECT_EQ(ReadSignature(3, SignatureForm::Plain), "D, saved");
}

TEST_F(SignatureWindowTest, AFailedSaveIsLogged) {
  frmSignature& w = forms::Single<frmSignature>();
  w.Text1.SetText("kept");
  // The first save succeeds into signature 0.
  Press(w, "Save");
  const std::string folder = DataFolder;
  // With DataFolder pointing at a subfolder that does not exist, the next Save cannot write.
  DataFolder += "gone/";  // the data folder went away
  w.Text1.SetText("lost");
  Press(w, "Save");
  // DataFolder is restored before the checks, so ReadSignature and File look in the real folder.
  DataFolder = folder;
  // The failed save left the earlier file as it was, showed one box naming cmdSave, and added a
  // line to kesrow.log.
  EXPECT_EQ(ReadSignature(0, SignatureForm::Plain), "kept");
  ASSERT_EQ(prompter_.MsgBoxTexts().size(), 1u);
  EXPECT_NE(prompter_.MsgBoxTexts()[0].find("cmdSave"), std::string::npos);
  EXPECT_NE(File("kesrow.log").find("In Module: frmSignature, In Subroutine: cmdSave"),
            std::string::npos);
}

TEST_F(SignatureWindowTest, OpenReadsAFileWithoutSavingItAndColourKeepsTheLastChoice) {
  frmSignature& w = forms::Single<frmSignature>();
  w.Text1.SetText("before");
  const std::string file = test::MakeTempDir("open") + "/sig.rtf";
  ASSERT_TRUE(WriteFileAtomic(file, "{\\rtf1 {\\b Opened}}"));
  // Two file answers: a real rich-text file, then a path that does not exist.
  prompter_.fileAnswers = {file, file + ".missing"};
  Press(w, "Open");
  ASSERT_EQ(prompter_.fileRequests.size(), 1u);
  // Open asks with filter index 2.
  EXPECT_EQ(prompter_.fileRequests[0].filterIndex, 2);
  EXPECT_EQ(w.Text1.Text(), "Opened");
  // The opened text fills the editor, but no rich signature file is written until Save.
  EXPECT_FALSE(FileExists(SignaturePath(0, SignatureForm::Rich)));
  Press(w, "Open");  // unreadable: told, and the editor keeps its text
  EXPECT_EQ(w.Text1.Text(), "Opened");
  // The unreadable file brings exactly one box.
  ASSERT_EQ(prompter_.MsgBoxTexts().size(), 1u);

  w.Text1.SetSelStart(0);
  w.Text1.SetSelLength(6);
  // Three dialog answers in order: cancel, 0x0000FF, cancel.
  prompter_.colorAnswers = {std::nullopt, 0x0000FFu, std::nullopt};
  Press(w, "Colour");  // cancelled the first time: black
  EXPECT_EQ(w.Text1.SelColor(), 0u);
  Press(w, "Colour");
  EXPECT_EQ(w.Text1.SelColor(), 0x0000FFu);
  // Setting the colour back to 0 by hand shows that the third, cancelled press brings back the
  // colour chosen last, not the current one.
  w.Text1.SetSelColor(0);
  Press(w, "Colour");  // cancelled: the colour chosen last
  EXPECT_EQ(w.Text1.SelColor(), 0x0000FFu);
}

TEST_F(SignatureWindowTest, FormattingControlsFollowTheSelectionAndSetIt) {
  frmSignature& w = forms::Single<frmSignature>();
  w.Text1.SetText("plain bold");
  w.Text1.SetSelStart(6);
  w.Text1.SetSelLength(4);
  // "bold" (characters 6 to 9) is made bold and sized 14, then given an alignment.
  w.tlbSig.PerformClick(w.tlbSig.Button("Bold"));
  w.Text2.SetText("14");
  w.tlbSig.PerformClick(w.tlbSig.Button("Center"));
  EXPECT_EQ(w.tlbSig.Button("Center").Value(), 1);
  w.tlbSig.PerformClick(w.tlbSig.Button("Right"));
  EXPECT_EQ(w.tlbSig.Button("Center").Value(), 0);  // one of a group
  EXPECT_EQ(w.tlbSig.Button("Right").Value(), 1);
  w.Text2.SetText("no size");  // passed over

  w.Text1.SetSelStart(0);
  w.Text1.SetSelLength(2);
  // A selection in "plain" shows Bold up, and one inside "bold" shows it down with size 14. The
  // controls follow the selection, and Right stays set across both.
  EXPECT_EQ(w.tlbSig.Button("Bold").Value(), 0);
  w.Text1.SetSelStart(7);
  w.Text1.SetSelLength(2);
  EXPECT_EQ(w.tlbSig.Button("Bold").Value(), 1);
  EXPECT_EQ(w.tlbSig.Button("Right").Value(), 1);
  EXPECT_EQ(w.Text2.Text(), "14");
  w.Text1.SetSelStart(0);
  const std::string plainSize = w.Text2.Text();
  // A caret in the plain text shows a size other than 14.
  EXPECT_NE(plainSize, "14");
  w.Text1.SetSelLength(10);  // mixed: released, the size box keeps its text
  EXPECT_EQ(w.tlbSig.Button("Bold").Value(), 0);
  EXPECT_EQ(w.Text2.Text(), plainSize);
}

}  // namespace
}  // namespace kesrow
