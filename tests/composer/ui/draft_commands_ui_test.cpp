// The composer's document commands offscreen: Open, Save and Print of the draft, the
// formatting buttons and the colour dialog.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composer/frmSend.h"
#include "composer/ui/composer_windows.h"
#include "mainwin/window_openers.h"
#include "platform/core/file_io.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_reader.h"
#include "store/globals.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"
#include "tests/support/print_capture.h"

namespace kesrow {
namespace {

using test::Words;

// Reads the whole file into a string. The result of ReadWholeFile is not checked, so the tests
// compare the returned text directly.
std::string FileText(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

// The hive's clock stands at 02-03-2024 04:05:06: "02/03/24 04:05:06" in the C locale.
constexpr const char* kNow = "02/03/24 04:05:06";

// Points DataFolder and LogPath at a fresh temporary folder for each test and installs the
// composer windows. The callback passed to InstallComposerWindows always reports account 1 as the
// selected one. TearDown puts the two globals back from folders_.
class DraftCommandsTest : public test::FormsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    // Copies the current globals before they are overwritten on the next two lines; TearDown
    // restores them from here.
    folders_ = {DataFolder, LogPath};
    DataFolder = test::MakeTempDir("drafts") + "/";
    LogPath = DataFolder + "kesrow.log";
    InstallComposerWindows([] { return int64_t{1}; });
  }
  void TearDown() override {
    // Besides the base teardown, clears the print sink and both composer hooks, so no later test
    // inherits this fixture's sink or windows.
    FormsTest::TearDown();
    forms::SetPrintSink(nullptr);
    SetComposerOpener(nullptr);
    SetUnsentComposersCheck(nullptr);
    DataFolder = folders_[0];
    LogPath = folders_[1];
  }
  // A new composer window holding the request.
  static frmSend& Compose(ComposeRequest r) {
    // Opens the window, then scans every form and keeps the last frmSend found, taking that one as
    // the window just made.
    OpenComposer(r);
    frmSend* last = nullptr;
    for (forms::Form* f : forms::Forms())
      if (auto* w = dynamic_cast<frmSend*>(f)) last = w;
    EXPECT_NE(last, nullptr);
    return *last;
  }
  static frmSend& ComposeRtf(const std::string& rtf) {
    // The fourth field becomes the window's Tag, as FrmSendTest checks. The body is marked as RTF
    // so it is parsed rather than shown raw.
    ComposeRequest r{"bob@x.test", "Lunch", rtf, ""};
    r.bodyIsRtf = true;
    return Compose(r);
  }
  static void Press(frmSend& w, const char* key) { w.Toolbar1.PerformClick(w.Toolbar1.Button(key)); }
  static void Select(frmSend& w, size_t start, size_t length) {
    w.txtRecv.SetSelStart(start);
    w.txtRecv.SetSelLength(length);
  }
  // Saves the draft under `leaf` in a folder of its own; the file's path.
  std::string Save(frmSend& w, const std::string& leaf) {
    // The path is queued as the prompter's next file-dialog answer before Save is pressed, because
    // the dialog takes answers in order. Each call uses a folder made for that call.
    std::string path = test::MakeTempDir("saved") + "/" + leaf;
    prompter_.fileAnswers.push_back(path);
    Press(w, "Save");
    return path;
  }

  test::FreshFolders hive_;
  test::FakePrompter prompter_;
  // Holds the saved DataFolder first, then LogPath.
  std::vector<std::string> folders_;
};

TEST_F(DraftCommandsTest, SaveWritesRichTextOnlyForALowerCaseRtfName) {
  frmSend& w = ComposeRtf("{\\rtf1\\ansi {\\b Bold} text\\par}");
  // The save banner ends each line with CRLF and leaves a blank line before the body.
  const std::string banner = std::string("Saved from Kesrow Mail at ") + kNow +
                             "\r\nSubject: Lunch\r\nTo: bob@x.test\r\n\r\n";

  std::string rtf = Save(w, "m.rtf");
  ASSERT_EQ(prompter_.fileRequests.size(), 1u);
  const FileDialogRequest& dialog = prompter_.fileRequests[0];
  EXPECT_TRUE(dialog.save);
  EXPECT_EQ(dialog.title, "Save Message As");
  EXPECT_EQ(dialog.filterIndex, 3);
  // The dialog opens with no file name filled in.
  EXPECT_EQ(dialog.fileName, "");
  EXPECT_TRUE(dialog.confirmOverwrite);
  std::string saved = FileText(rtf);
  ASSERT_TRUE(IsRtfDocument(saved)) << saved;
  RichDoc doc = ReadRtf(saved);
  // The banner and the body read back as one plain text with no separator beyond the banner's own
  // blank line.
  EXPECT_EQ(PlainText(doc), banner + "Bold text");
  // The banner opens in the body's first format; the body keeps its own.
  EXPECT_TRUE(doc.paragraphs.front().runs.at(0).format.bold);
  const std::vector<TextRun>& body = doc.paragraphs.back().runs;
  // The last paragraph keeps the body's two runs: "Bold" in bold and " text" without.
  ASSERT_EQ(body.size(), 2u);
  EXPECT_TRUE(body[0].format.bold);
  EXPECT_FALSE(body[1].format.bold);
  // When the unrtf tool is installed, its text output cross-checks the file. sed drops unrtf's
  // header up to its dashed line, and Words compares only the whitespace-separated words.
  if (test::Have("unrtf")) {
    EXPECT_EQ(Words(test::ToolOutput("unrtf --text '" + rtf + "' | sed '1,/^-----/d'")),
              Words(banner + "Bold text"));
  }
  // Saving leaves the body in the window as it was.
  EXPECT_EQ(w.txtRecv.Text(), "Bold text");

  // Any other name, upper-case RTF included: the banner and the text wrapped at 80.
  frmSend& plain = Compose({"bob@x.test", "Lunch",
                            "Dear Bob,\r\n" + std::string(70, 'w') + " " + std::string(20, 'z'),
                            ""});
  // Wrap example: the 70 w's, a space and the 20 z's make 91 characters, over 80. The break
  // therefore falls at the space, and each line, the last included, ends with CRLF.
  const std::string wrapped = banner + "Dear Bob,\r\n" + std::string(70, 'w') + "\r\n" +
                              std::string(20, 'z') + "\r\n";
  // The extension check is case-sensitive: ".RTF" gets the plain-text form.
  EXPECT_EQ(FileText(Save(plain, "m.RTF")), wrapped);
  EXPECT_EQ(FileText(Save(plain, "m.txt")), wrapped);

  frmSend& blank = Compose({"", "", "", ""});
  // With every field empty, Subject and To stay empty, and the empty body still adds one CRLF
  // after the banner's blank line.
  EXPECT_EQ(FileText(Save(blank, "e.txt")),
            std::string("Saved from Kesrow Mail at ") + kNow + "\r\nSubject: \r\nTo: \r\n\r\n\r\n");
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());
}

TEST_F(DraftCommandsTest, SaveThatWritesNothingLeavesTheOldFile) {
  frmSend& w = Compose({"bob@x.test", "Lunch", "text", ""});
  const std::string path = test::MakeTempDir("keep") + "/old.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "old"));

  // Cancel, and a declined replace (the dialog asked and the user gave up).
  prompter_.fileAnswers.push_back(std::nullopt);
  Press(w, "Save");
  // The menu item goes the same way as the toolbar button; an empty-string answer writes nothing.
  prompter_.fileAnswers.push_back(std::string());
  w.mnuSave.PerformClick();
  EXPECT_EQ(FileText(path), "old");
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());

  // A full disk: the old file stays, and the error is logged under the composer's label.
  SetWriteFaultAfter(1);
  prompter_.fileAnswers.push_back(path);
  Press(w, "Save");
  SetWriteFaultAfter(-1);
  EXPECT_EQ(FileText(path), "old");
  ASSERT_EQ(prompter_.MsgBoxTexts().size(), 1u);
  const std::string box = prompter_.MsgBoxTexts()[0];
  // The box must carry the form's name, the handler's name and the error number as they appear in
  // the log.
  for (const char* part : {"frmSend", "tlbClick", "#61"})
    EXPECT_NE(box.find(part), std::string::npos) << box;
  // A failed save neither closes the window nor touches its body.
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.txtRecv.Text(), "text");
}

TEST_F(DraftCommandsTest, PrintPutsABold14PointBannerBeforeTheWholeDraft) {
  frmSend& w = Compose({"bob@x.test", "Lunch", "See  you at noon\r\nBob", ""});
  Select(w, 5, 3);  // a selection in the body does not limit the print
  // The recording sink counts prints and keeps the text and the formats of its first and last
  // runs.
  auto sink = std::make_shared<test::RecordingSink>();
  forms::SetPrintSink(sink);
  w.mnuPrint.PerformClick();
  ASSERT_EQ(sink->prints, 1);
  // Unlike the save banner, the print banner says "Kesrow Mail  at", with two spaces, and ends its
  // lines with LF.
  const std::string banner = std::string("Printed from Kesrow Mail  at ") + kNow +
                             "\nSubject: Lunch\nTo: bob@x.test\n\n";
  // The body's CRLF becomes LF on paper, and its double space stays.
  EXPECT_EQ(sink->text, banner + "See  you at noon\nBob");
  EXPECT_TRUE(sink->firstBold);
  EXPECT_EQ(sink->firstPoints, 14);
  EXPECT_FALSE(sink->lastBold);
  // Only the banner is 14 point; the body keeps its own size.
  EXPECT_NE(sink->lastPoints, 14);
  // Offset 5, length 3 is "you" in "See  you"; printing leaves both the selection and the text as
  // they were.
  EXPECT_EQ(w.txtRecv.SelText(), "you");
  EXPECT_EQ(w.txtRecv.Text(), "See  you at noon\r\nBob");

  // On paper: pdftotext drops the double blanks, so the words are compared.
  const std::string pdf = test::MakeTempDir("print") + "/m.pdf";
  // From here the print goes into a PDF file rather than the recorder.
  forms::SetPrintSink(std::make_shared<forms::PdfPrintSink>(pdf));
  Press(w, "Print");
  EXPECT_TRUE(FileExists(pdf));
  if (test::Have("pdftotext")) {
    std::vector<std::string> printed = Words(test::ToolOutput("pdftotext '" + pdf + "' -"));
    if (!printed.empty() && printed.back() == "1") printed.pop_back();  // the page number
    EXPECT_EQ(printed, Words(banner + "See you at noon Bob"));
  }
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());

  // A sink standing for a missing printer: the composer shows "Printer error" and stays open.
  forms::SetPrintSink(std::make_shared<test::NoPrinterSink>());
  Press(w, "Print");
  EXPECT_EQ(prompter_.MsgBoxTexts(), std::vector<std::string>{"Printer error"});
  EXPECT_TRUE(w.Visible());
}

TEST_F(DraftCommandsTest, OpenReplacesTheBodyWithTheFileRichOrPlain) {
  frmSend& w = Compose({"bob@x.test", "Lunch", "old body", ""});
  const std::string dir = test::MakeTempDir("open");
  ASSERT_TRUE(WriteFileAtomic(dir + "/a.rtf", "{\\rtf1\\ansi {\\b Bold} text\\par}"));
  ASSERT_TRUE(WriteFileAtomic(dir + "/b.txt", "line {one}\r\n\\par two"));

  prompter_.fileAnswers.push_back(std::nullopt);  // cancelled: nothing changes
  Press(w, "Open");
  EXPECT_EQ(w.txtRecv.Text(), "old body");
  ASSERT_EQ(prompter_.fileRequests.size(), 1u);
  EXPECT_FALSE(prompter_.fileRequests[0].save);
  // The open dialog offers three filters, text files listed first.
  EXPECT_EQ(prompter_.fileRequests[0].filter,
            "Text Files (*.txt)|*.txt|Rich Text Files (*.rtf)|*.rtf|All Files (*.*)|*.*");
  EXPECT_EQ(prompter_.fileRequests[0].filterIndex, 2);
  EXPECT_EQ(prompter_.fileRequests[0].title, "");

  prompter_.fileAnswers.push_back(dir + "/a.rtf");
  // The menu item and the toolbar button open files the same way.
  w.mnuOpen.PerformClick();
  EXPECT_EQ(w.txtRecv.Text(), "Bold text");
  // The first four characters, "Bold", read back as bold, so the file was parsed as RTF and not
  // shown as source.
  Select(w, 0, 4);
  EXPECT_EQ(w.txtRecv.SelBold(), true);

  prompter_.fileAnswers.push_back(dir + "/b.txt");  // not RTF: shown as it is
  Press(w, "Open");
  // The braces and the \par survive verbatim, CRLF included, because the file is not an RTF
  // document.
  EXPECT_EQ(w.txtRecv.Text(), "line {one}\r\n\\par two");
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());
}

TEST_F(DraftCommandsTest, OpenOfAFileThatCannotBeReadKeepsTheBodyAndSaysWhy) {
  frmSend& w = Compose({"bob@x.test", "Lunch", "keep me", ""});
  const std::string dir = test::MakeTempDir("unreadable");
  struct Case {
    std::string path, box;
  } cases[] = {{dir + "/missing.txt", "File not found"},
               {dir, "Device I/O error: Is a directory"}};
  for (const Case& c : cases) {
    // Cleared for each case, so MsgBoxTexts holds only the box from this case.
    prompter_.shown.clear();
    prompter_.fileAnswers.push_back(c.path);
    Press(w, "Open");
    EXPECT_EQ(w.txtRecv.Text(), "keep me") << c.path;
    EXPECT_EQ(prompter_.MsgBoxTexts(), std::vector<std::string>{c.box}) << c.path;
  }
}

TEST_F(DraftCommandsTest, FormatButtonsActOnTheSelection) {
  frmSend& w = Compose({"", "", "one two three\r\nsecond line", ""});
  using Read = std::function<std::optional<bool>(const forms::RichTextBox&)>;
  struct Case {
    const char* key;
    Read read;
  } cases[] = {{"Bold", [](const forms::RichTextBox& b) { return b.SelBold(); }},
               {"Italic", [](const forms::RichTextBox& b) { return b.SelItalic(); }},
               {"Underline", [](const forms::RichTextBox& b) { return b.SelUnderline(); }}};
  for (const Case& c : cases) {
    // In "one two three", offset 4 with length 3 is "two".
    Select(w, 4, 3);  // "two"
    Press(w, c.key);
    // The button stays pressed (Value 1) after formatting the selection.
    EXPECT_EQ(w.Toolbar1.Button(c.key).Value(), 1) << c.key;
    EXPECT_EQ(c.read(w.txtRecv), true) << c.key;
    // "one", outside the formatted word, stays unformatted.
    Select(w, 0, 3);
    EXPECT_EQ(c.read(w.txtRecv), false) << c.key << ": only the selection";
    Select(w, 4, 3);
    Press(w, c.key);  // released again
    EXPECT_EQ(c.read(w.txtRecv), false) << c.key;
  }

  // Alignment: the paragraphs of the selection only.
  for (auto [key, code] : {std::pair{"Center", 2}, {"Right", 1}, {"Left", 0}}) {
    // Offset 2, length 3 spans "e t", across the first two words but inside the first paragraph.
    Select(w, 2, 3);
    Press(w, key);
    EXPECT_EQ(w.txtRecv.SelAlignment(), code) << key;
    // Offset 16 lies past the first line's 13 characters and its line break, so it falls in
    // "second line".
    Select(w, 16, 2);
    EXPECT_EQ(w.txtRecv.SelAlignment(), 0) << key << ": the second paragraph stays";
  }
  // Formatting never changes the characters of the body.
  EXPECT_EQ(w.txtRecv.Text(), "one two three\r\nsecond line");
}

TEST_F(DraftCommandsTest, ColourStartsFromTheSelectionAndACancelKeepsIt) {
  // The low byte holds red, as the constant names show.
  constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00;
  frmSend& w = Compose({"", "", "red and black", ""});
  Select(w, 0, 3);
  // The prompter answers colour dialogs from colorAnswers in order and records each dialog's
  // starting colour in colorInitials.
  prompter_.colorAnswers.push_back(kRed);
  Press(w, "Colour");
  EXPECT_EQ(w.txtRecv.SelColor(), kRed);

  prompter_.colorAnswers.push_back(std::nullopt);  // cancelled
  Press(w, "Colour");
  EXPECT_EQ(w.txtRecv.SelColor(), kRed);

  // A mixed selection starts from the last colour of this window, and a cancel leaves
  // both colours.
  Select(w, 0, 13);
  // The whole line, 13 characters, mixes red and black, so no single colour is reported.
  ASSERT_EQ(w.txtRecv.SelColor(), std::nullopt);
  prompter_.colorAnswers.push_back(std::nullopt);
  Press(w, "Colour");
  Select(w, 0, 3);
  EXPECT_EQ(w.txtRecv.SelColor(), kRed);
  Select(w, 4, 9);
  EXPECT_EQ(w.txtRecv.SelColor(), 0u);
  // The first dialog started from black, the colour of the plain selection. The second started
  // from red, the selection's own colour. The third started from red as well, the last colour
  // chosen in this window.
  EXPECT_EQ(prompter_.colorInitials, (std::vector<uint32_t>{0, kRed, kRed}));

  // In a window of its own a mixed selection starts from black; a choice colours it all.
  frmSend& other = Compose({"", "", "red and black", ""});
  Select(other, 0, 3);
  // Colouring through SetSelColor bypasses the dialog, so this window has no last colour yet.
  other.txtRecv.SetSelColor(kRed);
  Select(other, 0, 13);
  prompter_.colorAnswers.push_back(kGreen);
  Press(other, "Colour");
  EXPECT_EQ(prompter_.colorInitials.back(), 0u);
  // A chosen colour covers the whole mixed selection.
  EXPECT_EQ(other.txtRecv.SelColor(), kGreen);
}

}  // namespace
}  // namespace kesrow
