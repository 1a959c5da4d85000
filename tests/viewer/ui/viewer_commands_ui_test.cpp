#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "composer/address_book.h"
#include "composer/frmAddressBook.h"
#include "platform/core/file_io.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_reader.h"
#include "platform/core/rtf_writer.h"
#include "platform/core/text_helpers.h"
#include "store/ini_access.h"
#include "store/mailbox_store.h"
#include "store/settings.h"
#include "tests/support/print_capture.h"
#include "tests/viewer/ui/viewer_fixture.h"
#include "viewer/frmHeader.h"
#include "viewer/viewer_commands.h"

namespace kesrow {
namespace {

using test::Have;
using test::NoPrinterSink;
using test::RecordingSink;
using test::ToolOutput;
using test::Words;

std::string FileText(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

class ViewerCommandsUiTest : public test::ViewerTest {
 protected:
  void TearDown() override {
    forms::SetPrintSink(nullptr);
    test::ViewerTest::TearDown();
  }
  // The header carries the fields too, as a stored message is read back from it.
  static MsgRecord Message(std::string subject, std::string body,
                           std::string from = "Ann <ann@x.test>") {
    MsgRecord m;
    m.From = std::move(from);
    m.To = "me@x.test";
    m.Subject = std::move(subject);
    m.Header = "Subject: " + m.Subject + "\r\nFrom: " + m.From + "\r\nContent-Type: text/plain";
    m.Body = std::move(body);
    return m;
  }
  frmDisp& Open(const MsgRecord& m, int64_t number = 0) {
    View(m, number, 3);
    return *Viewers().back();
  }
  static void Press(frmDisp& v, const char* key) { v.Toolbar1.PerformClick(v.Toolbar1.Button(key)); }
  // Saves the viewer's message under `leaf` in a folder of its own; the file's path.
  std::string Save(frmDisp& v, const std::string& leaf) {
    std::string path = test::MakeTempDir("save") + "/" + leaf;
    prompter.fileAnswers.push_back(path);
    Press(v, "Save");
    return path;
  }
  static std::string Now() { return LocaleDateTimeText(clock().Now()); }
};

TEST_F(ViewerCommandsUiTest, SaveWritesRichTextOnlyForALowerCaseRtfName) {
  std::string body = "Dear Ann,\r\n" + std::string(70, 'w') + " " + std::string(20, 'z');
  frmDisp& v = Open(Message("Lunch", body));
  std::string banner = "Saved from Kesrow Mail at " + Now() +
                       "\r\nSubject: Lunch\r\nFrom: Ann <ann@x.test>\r\n\r\n";

  std::string rtf = Save(v, "m.rtf");
  ASSERT_EQ(prompter.fileRequests.size(), 1u);
  EXPECT_EQ(prompter.fileRequests[0].title, "Save Message As");
  EXPECT_EQ(prompter.fileRequests[0].filterIndex, 3);
  EXPECT_TRUE(prompter.fileRequests[0].confirmOverwrite);
  std::string saved = FileText(rtf);
  ASSERT_TRUE(IsRtfDocument(saved)) << saved;
  EXPECT_EQ(PlainText(ReadRtf(saved)), banner + body);
  if (Have("unrtf")) {
    EXPECT_EQ(Words(ToolOutput("unrtf --text '" + rtf + "' | sed '1,/^-----/d'")),
              Words(banner + body));
  }

  // Any other name, upper-case RTF included: the banner and the text wrapped at 80.
  std::string wrapped = banner + "Dear Ann,\r\n" + std::string(70, 'w') + "\r\n" +
                        std::string(20, 'z') + "\r\n";
  EXPECT_EQ(FileText(Save(v, "m.RTF")), wrapped);
  EXPECT_EQ(FileText(Save(v, "m.txt")), wrapped);
}

TEST_F(ViewerCommandsUiTest, SaveWithAnEmptySubjectAndAnEmptyBody) {
  frmDisp& v = Open(Message("", ""));
  EXPECT_EQ(FileText(Save(v, "e.txt")), "Saved from Kesrow Mail at " + Now() +
                                            "\r\nSubject: \r\nFrom: Ann <ann@x.test>\r\n\r\n\r\n");
  std::string rtf = FileText(Save(v, "e.rtf"));
  EXPECT_EQ(PlainText(ReadRtf(rtf)), "Saved from Kesrow Mail at " + Now() +
                                         "\r\nSubject: \r\nFrom: Ann <ann@x.test>\r\n\r\n");
}

TEST_F(ViewerCommandsUiTest, SaveThatWritesNothingLeavesTheOldFile) {
  frmDisp& v = Open(Message("Lunch", "text"));
  std::string dir = test::MakeTempDir("keep");
  std::string path = dir + "/old.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "old"));

  // Cancel, and a declined replace (the dialog asked and the user gave up).
  prompter.fileAnswers.push_back(std::nullopt);
  Press(v, "Save");
  prompter.fileAnswers.push_back(std::string());
  Press(v, "Save");
  EXPECT_EQ(FileText(path), "old");
  EXPECT_TRUE(prompter.MsgBoxTexts().empty());

  // A full disk: the old file stays and the error is logged under the viewer's label.
  SetWriteFaultAfter(1);
  prompter.fileAnswers.push_back(path);
  Press(v, "Save");
  SetWriteFaultAfter(-1);
  EXPECT_EQ(FileText(path), "old");
  ASSERT_EQ(prompter.MsgBoxTexts().size(), 1u);
  EXPECT_NE(prompter.MsgBoxTexts()[0].find("frmDisp"), std::string::npos);
  EXPECT_NE(prompter.MsgBoxTexts()[0].find("tlbClick"), std::string::npos);
  EXPECT_NE(prompter.MsgBoxTexts()[0].find("#61"), std::string::npos) << prompter.MsgBoxTexts()[0];
  EXPECT_EQ(Viewers().size(), 1u);
}

TEST_F(ViewerCommandsUiTest, SaveProposesNoAttachmentNameLeftByExtract) {
  MsgRecord m = Message("Report", "JVBERi0x");
  m.Header = "Content-Type: application/pdf; name=\"r.pdf\"\r\nContent-Transfer-Encoding: base64";
  frmDisp& v = Open(m);
  ASSERT_TRUE(v.cboMIME.Visible());
  ASSERT_EQ(v.cboMIME.ListCount(), 1);
  prompter.fileAnswers.push_back(std::nullopt);
  v.cmdExtract.PerformClick();
  EXPECT_EQ(prompter.fileRequests.back().fileName, "r.pdf");
  prompter.fileAnswers.push_back(std::nullopt);
  Press(v, "Save");
  EXPECT_EQ(prompter.fileRequests.back().fileName, "");
}

TEST_F(ViewerCommandsUiTest, PrintPutsABoldBannerBeforeTheWholeMessage) {
  frmDisp& v = Open(Message("Lunch", "See  you at noon\r\nAnn"));
  v.txtRecv.SetSelStart(5);
  v.txtRecv.SetSelLength(3);  // a selection in the body does not limit the print
  auto sink = std::make_shared<RecordingSink>();
  forms::SetPrintSink(sink);
  Press(v, "Print");
  ASSERT_EQ(sink->prints, 1);
  std::string banner = "Printed from Kesrow Mail  at " + Now() +
                       "\nSubject: Lunch\nFrom: Ann <ann@x.test>\n\n";
  EXPECT_EQ(sink->text, banner + "See  you at noon\nAnn");
  EXPECT_TRUE(sink->firstBold);
  EXPECT_EQ(sink->firstPoints, 12);
  EXPECT_FALSE(sink->lastBold);
  EXPECT_EQ(v.txtRecv.SelText(), "you");

  // On paper: pdftotext drops the double blanks, so the words are compared.
  std::string pdf = test::MakeTempDir("print") + "/m.pdf";
  forms::SetPrintSink(std::make_shared<forms::PdfPrintSink>(pdf));
  Press(v, "Print");
  EXPECT_TRUE(FileExists(pdf));
  if (Have("pdftotext")) {
    std::vector<std::string> printed = Words(ToolOutput("pdftotext '" + pdf + "' -"));
    if (!printed.empty() && printed.back() == "1") printed.pop_back();  // the page number
    EXPECT_EQ(printed, Words(banner + "See you at noon Ann"));
  }
  EXPECT_TRUE(prompter.MsgBoxTexts().empty());
}

// A text beyond the limit shows its beginning and how much is left; Save and Print take the
// whole text from the message, never the shortened box.
TEST_F(ViewerCommandsUiTest, SaveAndPrintOfAShortenedViewTakeTheWholeText) {
  std::string body;
  for (int i = 0; i < 12; ++i) body += "Line " + std::to_string(i) + " of the report\r\n";
  SetShownTextLimit(64);
  frmDisp& v = Open(Message("Lunch", body));
  SetShownTextLimit(0);
  const size_t cut = body.find("Line 2");  // the lines within the first 64 bytes
  EXPECT_EQ(v.txtRecv.Text(), body.substr(0, cut) + "\r\n" + ShortenedNote(body.size() - cut));
  EXPECT_EQ(v.StatusBar1.Panels(1).Text(), "Message Length: " + std::to_string(body.size()) + " bytes");

  const std::string banner = "\r\nSubject: Lunch\r\nFrom: Ann <ann@x.test>\r\n\r\n";
  std::string text = FileText(Save(v, "m.txt"));
  EXPECT_NE(text.find(banner + body), std::string::npos);
  EXPECT_EQ(text.find("more bytes"), std::string::npos);
  EXPECT_EQ(PlainText(ReadRtf(FileText(Save(v, "m.rtf")))).substr(text.find(banner)),
            banner + body);

  auto sink = std::make_shared<RecordingSink>();
  forms::SetPrintSink(sink);
  Press(v, "Print");
  ASSERT_EQ(sink->prints, 1);
  std::string printed = body;
  for (size_t at; (at = printed.find("\r\n")) != std::string::npos;) printed.replace(at, 2, "\n");
  EXPECT_NE(sink->text.find("From: Ann <ann@x.test>\n\n" + printed.substr(0, printed.size() - 1)),
            std::string::npos);
  EXPECT_EQ(sink->text.find("more bytes"), std::string::npos);
  EXPECT_EQ(v.txtRecv.Text().find("Line 2"), std::string::npos);  // the box stays shortened
}

// A big read-only text shows whole in the box's plain view; Save and Print take it whole.
TEST_F(ViewerCommandsUiTest, ABigTextShowsWholeInThePlainViewAndSavesAndPrintsWhole) {
  std::string body;
  for (int i = 0; body.size() < (size_t{3} << 20); ++i)
    body += "Line " + std::to_string(i) + " of the report\r\n";
  forms::SetPlainViewFrom(size_t{2} << 20);
  frmDisp& v = Open(Message("Lunch", body));
  forms::SetPlainViewFrom(0);
  EXPECT_TRUE(v.txtRecv.ShowsPlainView());
  EXPECT_TRUE(v.txtRecv.Locked());
  EXPECT_TRUE(v.txtRecv.TextView() == body);
  const std::string banner = "\r\nSubject: Lunch\r\nFrom: Ann <ann@x.test>\r\n\r\n";
  EXPECT_NE(FileText(Save(v, "m.txt")).find(banner + body), std::string::npos);
  auto sink = std::make_shared<RecordingSink>();
  forms::SetPrintSink(sink);
  Press(v, "Print");
  ASSERT_EQ(sink->prints, 1);
  EXPECT_NE(sink->text.find("Line 90000 of the report\n"), std::string::npos);
  EXPECT_NE(sink->text.find("From: Ann <ann@x.test>\n\nLine 0 of"), std::string::npos);
}

// A big body goes into the box a slice at a time: the window answers meanwhile, the bar
// shows how far, and the commands that take the text wait for all of it.
TEST_F(ViewerCommandsUiTest, ABigBodyFillsFromTheEventLoopAndItsCommandsWaitForIt) {
  forms::SetFillInSteps(4000, 1000);
  std::string body;
  for (int i = 0; body.size() < 20000; ++i) body += "Line " + std::to_string(i) + " of the report\r\n";
  frmDisp& small = Open(Message("Small", body.substr(0, 3000)));  // below the size: at once
  EXPECT_FALSE(small.BodyFilling());
  EXPECT_FALSE(small.Bar.Visible());
  EXPECT_TRUE(small.txtRecv.TextView() == body.substr(0, 3000));

  SearchHit = -1;
  SearchHitStart = body.find("Line 700 ");
  SearchHitLength = 8;
  frmDisp& v = Open(Message("Lunch", body));
  ASSERT_TRUE(v.BodyFilling());
  EXPECT_TRUE(v.Bar.Visible());
  const char* bodyCommands[] = {"Save", "Redo", "Forward", "Print"};
  for (const char* key : bodyCommands) EXPECT_FALSE(v.Toolbar1.Button(key).Enabled()) << key;
  EXPECT_TRUE(v.Toolbar1.Button("Headers").Enabled());
  Press(v, "Save");
  Press(v, "Redo");
  EXPECT_TRUE(prompter.fileRequests.empty());
  EXPECT_EQ(Viewers().size(), 2u);

  std::vector<double> bar;
  for (int turns = 0; v.BodyFilling() && turns < 200; ++turns) {
    Pump();
    if (v.BodyFilling()) bar.push_back(v.Bar.Value());
  }
  ASSERT_FALSE(v.BodyFilling());
  EXPECT_GE(bar.size(), 5u);
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
  EXPECT_GT(bar.back(), 80);
  EXPECT_FALSE(v.Bar.Visible());
  EXPECT_TRUE(v.txtRecv.TextView() == body);
  EXPECT_EQ(v.txtRecv.SelText(), "Line 700");
  for (const char* key : bodyCommands) EXPECT_TRUE(v.Toolbar1.Button(key).Enabled()) << key;
  EXPECT_NE(FileText(Save(v, "m.txt")).find("From: Ann <ann@x.test>\r\n\r\n" + body), std::string::npos);
  forms::SetFillInSteps(0, 0);
}

// Viewers fill side by side, each with its own text; one closed or paged away from while it
// fills simply goes.
TEST_F(ViewerCommandsUiTest, ViewersOpenedOrClosedWhileABigBodyFillsKeepTheirOwnText) {
  forms::SetFillInSteps(4000, 1000);
  auto text = [](const std::string& word) {
    std::string t;
    for (int i = 0; t.size() < 20000; ++i) t += word + " " + std::to_string(i) + "\r\n";
    return t;
  };
  const std::string a = text("alpha"), b = text("beta");
  ASSERT_TRUE(SaveMsg(3, 0, Message("first", "first body")));
  ASSERT_TRUE(SaveMsg(3, 1, Message("A", a)));
  frmDisp& first = Open(Message("A", a), 1);
  Pump();
  frmDisp& second = Open(Message("B", b));
  Pump();
  frmDisp& closed = Open(Message("C", a));
  Pump();
  closed.Unload();
  frmDisp& paged = Open(Message("A", a), 1);
  ASSERT_TRUE(paged.BodyFilling());
  Press(paged, "Prev");  // a new viewer in its place, this one gone
  for (int turns = 0; (first.BodyFilling() || second.BodyFilling()) && turns < 300; ++turns)
    Pump();
  forms::CollectUnloadedForms();
  ASSERT_EQ(Viewers().size(), 3u);
  EXPECT_TRUE(first.txtRecv.TextView() == a);
  EXPECT_TRUE(second.txtRecv.TextView() == b);
  EXPECT_EQ(Viewers().back()->txtRecv.Text(), "first body");
  EXPECT_TRUE(prompter.shown.empty());
  forms::SetFillInSteps(0, 0);
}

// A big body of each kind the editor shows: an Outbox copy's plain text (editable once it is
// all in) and an RTF document (read-only, formatted).
struct EditorBody {
  const char* name;
  MsgRecord message;
  bool editable;
};
std::vector<EditorBody> EditorBodies(const std::string& plain) {
  RichDoc doc;
  CharFormat bold;
  bold.bold = true;
  for (size_t at = 0; at < plain.size();) {
    size_t end = plain.find("\r\n", at);
    Paragraph p;
    p.runs = {{"Bold ", bold}, {plain.substr(at, end - at), CharFormat{}}};
    doc.paragraphs.push_back(p);
    at = end + 2;
  }
  MsgRecord copy, rich;
  copy.From = rich.From = "Ann <ann@x.test>";
  copy.To = rich.To = "me@x.test";
  copy.Subject = rich.Subject = "Big";
  copy.ReplyTo = "OUTBOX1990";
  copy.Header = "Subject: Big\r\nContent-Type: text/plain";
  copy.Body = plain;
  rich.Header = "Subject: Big\r\nContent-Type: application/rtf";
  rich.Body = WriteRtf(doc);
  return {{"Outbox copy", copy, true}, {"RTF", rich, false}};
}

std::string Report(const std::string& word) {
  std::string t;
  for (int i = 0; t.size() < 20000; ++i) t += word + " " + std::to_string(i) + " of the report\r\n";
  return t;
}

// They go into the box from the event loop as a plain body does: read-only until all in,
// the commands that take the text waiting for it.
TEST_F(ViewerCommandsUiTest, AnOutboxCopyAndAnRtfBodyFillFromTheEventLoopReadOnlyUntilWhole) {
  forms::SetFillInSteps(4000, 1000);
  const std::string plain = Report("Line");
  for (const EditorBody& c : EditorBodies(plain)) {
    SCOPED_TRACE(c.name);
    frmDisp& v = Open(c.message);
    ASSERT_TRUE(v.BodyFilling());
    EXPECT_TRUE(v.Bar.Visible());
    EXPECT_FALSE(v.txtRecv.ShowsPlainView());
    EXPECT_TRUE(v.txtRecv.Native()->isReadOnly());
    const char* bodyCommands[] = {"Save", "Forward", "Print"};
    for (const char* key : bodyCommands) EXPECT_FALSE(v.Toolbar1.Button(key).Enabled()) << key;
    const size_t asked = prompter.fileRequests.size();
    Press(v, "Save");
    Press(v, "Forward");
    EXPECT_EQ(prompter.fileRequests.size(), asked);
    for (int turns = 0; v.BodyFilling() && turns < 500; ++turns) Pump();
    ASSERT_FALSE(v.BodyFilling());
    EXPECT_FALSE(v.Bar.Visible());
    EXPECT_EQ(v.txtRecv.Native()->isReadOnly(), !c.editable);
    for (const char* key : bodyCommands) EXPECT_TRUE(v.Toolbar1.Button(key).Enabled()) << key;
    // The RTF's paragraphs read back as lines, the last without a line break.
    std::string shown = plain;
    if (!c.editable) {
      shown = "Bold " + ReplaceText(plain, "\r\n", "\r\nBold ");
      shown.resize(shown.size() - 7);
    }
    EXPECT_TRUE(v.txtRecv.TextView() == shown);
    v.txtRecv.SetSelStart(0);
    v.txtRecv.SetSelLength(4);
    EXPECT_TRUE(v.txtRecv.SelBold() == std::optional<bool>(!c.editable));
    EXPECT_NE(FileText(Save(v, "m.txt")).find("\r\n\r\n" + shown.substr(0, 1000)),
              std::string::npos);
    v.Unload();
  }
  forms::SetFillInSteps(0, 0);
}

// One closed, or paged away from, while it fills simply goes.
TEST_F(ViewerCommandsUiTest, AnOutboxCopyOrRtfBodyClosedOrPagedWhileItFillsGoes) {
  forms::SetFillInSteps(4000, 1000);
  ASSERT_TRUE(SaveMsg(3, 0, Message("first", "first body")));
  for (const EditorBody& c : EditorBodies(Report("Line"))) {
    SCOPED_TRACE(c.name);
    frmDisp& closed = Open(c.message, 1);
    Pump();
    ASSERT_TRUE(closed.BodyFilling());
    closed.Unload();
    frmDisp& paged = Open(c.message, 1);
    Pump();
    ASSERT_TRUE(paged.BodyFilling());
    Press(paged, "Prev");  // a new viewer in its place, this one gone
    for (int turns = 0; turns < 50; ++turns) Pump();
    forms::CollectUnloadedForms();
    ASSERT_EQ(Viewers().size(), 1u);
    EXPECT_EQ(Viewers().back()->txtRecv.Text(), "first body");
    Viewers().back()->Unload();
    forms::CollectUnloadedForms();
  }
  EXPECT_TRUE(prompter.shown.empty());
  forms::SetFillInSteps(0, 0);
}

TEST_F(ViewerCommandsUiTest, PrintWithoutAPrinterSaysSo) {
  frmDisp& v = Open(Message("Lunch", "text"));
  forms::SetPrintSink(std::make_shared<NoPrinterSink>());
  Press(v, "Print");
  EXPECT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{"Printer error"});
  EXPECT_EQ(Viewers().size(), 1u);
}

TEST_F(ViewerCommandsUiTest, HeadersOpensAWindowPerPressAndOtherKeysDoNothing) {
  MsgRecord m = Message("Lunch", "text");
  m.Header = "From: Ann <ann@x.test>\r\nContent-Type: text/plain";
  frmDisp& v = Open(m);
  Press(v, "Headers");
  Press(v, "Headers");
  std::vector<frmHeader*> headers;
  for (forms::Form* f : forms::Forms())
    if (auto* h = dynamic_cast<frmHeader*>(f)) headers.push_back(h);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0]->txtRTF.Text(), m.Header);
  EXPECT_TRUE(headers[1]->Visible());
  for (const char* key : {"GoBack", "GoForward", "Stop", "Go Home"}) Press(v, key);
  EXPECT_EQ(Viewers().size(), 1u);
  EXPECT_TRUE(prompter.shown.empty());
}

// Account 3 holds three messages; the main window shows account 1 by then.
class ViewerPagingTest : public ViewerCommandsUiTest {
 protected:
  void SetUp() override {
    ViewerCommandsUiTest::SetUp();
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(SaveMsg(3, i, Message("S" + std::to_string(i), "body " + std::to_string(i))));
    account = 1;
  }
  frmDisp& OpenStored(int64_t m) {
    MsgRecord r;
    EXPECT_TRUE(GetMsg(3, m, r));
    return Open(r, m);
  }
};

TEST_F(ViewerPagingTest, PrevAndNextPageThroughTheViewersOwnMailbox) {
  frmDisp& first = OpenStored(0);
  Press(first, "Prev");  // the first: nothing happens
  ASSERT_EQ(Viewers().size(), 1u);

  first.Move(450, 600, 9000, 7000);
  Press(first, "Next");
  ASSERT_EQ(Viewers().size(), 1u);
  frmDisp& second = *Viewers().back();
  EXPECT_EQ(second.Caption(), "S1");
  EXPECT_EQ(second.lblMsgNumb, 1);
  EXPECT_EQ(second.Tag(), "3");
  EXPECT_EQ(second.Left(), 450);
  EXPECT_EQ(second.Top(), 600);
  EXPECT_EQ(ReadToc(SectionName(1), "Flag", 3), "R");

  // Next stores only the place: the size is the last one stored (here by the old viewer's
  // close, after the new one had opened). Prev stores the size too.
  WriteSetting("DPosW", std::string("5000"));
  WriteSetting("DPosH", std::string("4000"));
  second.Move(300, 330, 6000, 5000);
  Press(second, "Next");
  frmDisp& third = *Viewers().back();
  EXPECT_EQ(third.Caption(), "S2");
  EXPECT_EQ(third.Width(), 5000);
  EXPECT_EQ(third.Height(), 4000);
  Press(third, "Next");  // the last: nothing happens
  ASSERT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(Viewers().back(), &third);

  third.Move(150, 165, 7000, 6000);
  Press(third, "Prev");
  frmDisp& back = *Viewers().back();
  EXPECT_EQ(back.Caption(), "S1");
  EXPECT_EQ(back.Width(), 7000);
  EXPECT_EQ(back.Height(), 6000);
  EXPECT_EQ(ReadSetting("DPosL"), "150");
  EXPECT_EQ(Viewers().size(), 1u);
}

TEST_F(ViewerPagingTest, NextBeyondTheEndAfterADeleteDoesNothing) {
  frmDisp& last = OpenStored(2);
  ASSERT_EQ(DeleteMsg(3, 0), DeleteOutcome::Removed);
  ASSERT_EQ(GetTocLength(3), 2);
  Press(last, "Next");
  ASSERT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(Viewers().back(), &last);
  // Prev still opens the message now before it, number 1.
  Press(last, "Prev");
  ASSERT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(Viewers().back()->Caption(), "S2");
  EXPECT_EQ(Viewers().back()->lblMsgNumb, 1);
}

TEST_F(ViewerPagingTest, AViewerOfASearchHitPagesInItsOwnMailbox) {
  // Account 1 holds other messages; the hit came from account 3.
  ASSERT_TRUE(SaveMsg(1, 0, Message("Other 0", "x")));
  ASSERT_TRUE(SaveMsg(1, 1, Message("Other 1", "x")));
  MsgRecord r;
  ASSERT_TRUE(GetMsg(3, 1, r));
  SearchHit = -1;
  SearchHitStart = 0;
  SearchHitLength = 4;
  View(r, 1, 3);
  Press(*Viewers().back(), "Next");
  EXPECT_EQ(Viewers().back()->Caption(), "S2");
  Press(*Viewers().back(), "Prev");
  Press(*Viewers().back(), "Prev");
  EXPECT_EQ(Viewers().back()->Caption(), "S0");
  EXPECT_EQ(Viewers().back()->Tag(), "3");
  EXPECT_EQ(Viewers().size(), 1u);
}

// A web-mail message whose text is not fetched opens no viewer: this one stays and says so.
TEST_F(ViewerPagingTest, APlaceholderNeighbourKeepsTheViewerAndSaysWhy) {
  ASSERT_TRUE(SaveMsg(3, 3, Message("Web", " HM\r\n")));
  ASSERT_TRUE(SaveMsg(3, 4, Message("S4", "body 4")));
  frmDisp& before = OpenStored(2);
  Press(before, "Next");
  ASSERT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(Viewers().back(), &before);
  EXPECT_EQ(before.StatusBar1.Panels(1).Text(), kNextNotDownloadedText);
  before.Unload();
  frmDisp& after = OpenStored(4);
  Press(after, "Prev");
  ASSERT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(Viewers().back(), &after);
  EXPECT_EQ(after.StatusBar1.Panels(1).Text(), kPrevNotDownloadedText);
}

// Add, with the address book file as the slots leave it.
TEST_F(ViewerCommandsUiTest, AddWritesTheFirstFreeSlot) {
  struct Case {
    std::vector<std::string> nicks;  // Nick0, Nick1, ... as the file holds them
    int64_t slot;
  } cases[] = {
      {{}, 0},
      {{"a", "b", "c", "d", "e"}, 5},
      {{"a", "", "c"}, 1},        // an emptied slot ends the list
      {{"a", "False", "c"}, 1},
  };
  for (const Case& c : cases) {
    RemoveFile(AddressBookPath());
    for (size_t i = 0; i < c.nicks.size(); ++i)
      WriteIni("Index", "Nick" + std::to_string(i), c.nicks[i], AddressBookPath());
    frmDisp& v = Open(Message("Lunch", "text", "Bob (bob@x.test)"));
    prompter.inputAnswers.push_back(std::string("bobby"));
    Press(v, "Add");
    EXPECT_EQ(prompter.shown.back().text,
              "Nickname for address book entry with the email address bob@x.test?");
    EXPECT_EQ(prompter.shown.back().title, "Add to Address Book");
    EXPECT_EQ(ReadEntry(c.slot), (AddressEntry{"bobby", "Bob", "bob@x.test", "", ""})) << c.slot;
    v.Unload();
  }
  // An empty answer or a cancel writes nothing.
  RemoveFile(AddressBookPath());
  frmDisp& v = Open(Message("Lunch", "text"));
  prompter.inputAnswers.push_back(std::string());
  prompter.inputAnswers.push_back(std::nullopt);
  Press(v, "Add");
  Press(v, "Add");
  EXPECT_FALSE(FileExists(AddressBookPath()));
  EXPECT_FALSE(forms::IsLoaded<frmAddressBook>());  // nor is the window loaded for it
}

TEST_F(ViewerCommandsUiTest, AnOpenAddressBookListsTheNewNicknameOnce) {
  WriteIni("Index", "Nick0", std::string("ann"), AddressBookPath());
  frmAddressBook& book = forms::Single<frmAddressBook>();
  ASSERT_EQ(book.List1.ListCount(), 1);
  frmDisp& v = Open(Message("Lunch", "text", "Bob <bob@x.test>"));
  prompter.inputAnswers.push_back(std::string("bob"));
  Press(v, "Add");
  ASSERT_EQ(book.List1.ListCount(), 2);
  EXPECT_EQ(book.List1.List(1), "bob");

  // Not loaded: nothing loads it; it lists the entry once when it next opens.
  book.Unload();
  prompter.inputAnswers.push_back(std::string("bob2"));
  Press(v, "Add");
  EXPECT_FALSE(forms::IsLoaded<frmAddressBook>());
  frmAddressBook& again = forms::Single<frmAddressBook>();
  ASSERT_EQ(again.List1.ListCount(), 3);
  EXPECT_EQ(again.List1.List(2), "bob2");
}

TEST_F(ViewerCommandsUiTest, AnOutboxCopyCannotBeAdded) {
  MsgRecord m = Message("Sent", "text", "me <me@x.test> 1");
  m.ReplyTo = "OUTBOX1990";
  frmDisp& v = Open(m);
  EXPECT_FALSE(v.Toolbar1.Button(6).Enabled());
  EXPECT_TRUE(Open(Message("Lunch", "text")).Toolbar1.Button(6).Enabled());
}

}  // namespace
}  // namespace kesrow
