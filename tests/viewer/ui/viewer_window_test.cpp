/*
 * Tests the message viewer window frmDisp end to end on top of ViewerTest. Each test hands a
 * message, mostly a named fixture, to View, takes the newest viewer from the form list, and checks
 * its layout, MIME parts, stored settings, part files under DataFolder and the URL history file.
 * Settings written before a View are read when the window loads, and Unload writes the position
 * back and deletes that viewer's part files, so the order of writes, opens and unloads inside each
 * test matters. Write-fault injection and the shell opener are process-wide, so TearDown resets
 * both.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <QAction>
#include <QWidget>

#include "composer/frmSend.h"
#include "mail/message_record.h"
#include "platform/core/file_io.h"
#include "platform/core/shell.h"
#include "platform/core/text_helpers.h"
#include "store/globals.h"
#include "store/settings.h"
#include "tests/viewer/ui/viewer_fixture.h"
#include "viewer/frmDisp.h"
#include "viewer/frmHeader.h"

namespace kesrow {
namespace {

class ViewerWindowTest : public test::ViewerTest {
 protected:
  // Runs the base teardown first, then turns write faults off with -1 (the value the tests use to
  // end a fault) and clears the opener, so a test that fails midway does not leak either into the
  // next test.
  void TearDown() override {
    test::ViewerTest::TearDown();
    SetWriteFaultAfter(-1);
    SetShellOpener("");
  }
  // Passes no account, so the viewer takes the fixture's current account (3 by default, which is
  // why Tag reads "3"). Throws instead of dereferencing an empty list when View loaded no viewer
  // at all.
  static frmDisp& Open(const std::string& fixture, int64_t number = 0) {
    View(test::LoadFixture(fixture), number);
    std::vector<frmDisp*> v = Viewers();
    if (v.empty()) throw std::runtime_error("no viewer opened");
    return *v.back();
  }
  // Reads the history file whole, as one string, so the tests can compare its exact bytes, line
  // breaks included.
  std::string History() const {
    std::string s;
    ReadWholeFile(DataFolder + kUrlHistoryFile, s);
    return s;
  }
};

// With nothing stored, the window has its design size and colours, and Fill copies the message
// fields in: Tag holds the account as text and lblMsgNumb the number passed to Open.
TEST_F(ViewerWindowTest, LoadGivesTheDesignAndFillShowsTheMessage) {
  frmDisp& v = Open("mixed_attachment.eml", 7);
  EXPECT_TRUE(v.Visible());
  EXPECT_EQ(v.Left(), 2310);
  EXPECT_EQ(v.Width(), 8610);
  EXPECT_EQ(v.Height(), 6270);
  EXPECT_EQ(v.BackColor(), 0x00008000u);
  EXPECT_EQ(v.lblTo.ForeColor(), 0x00FFFFFFu);
  EXPECT_EQ(v.Caption(), "Report attached");
  EXPECT_EQ(v.lblTo.Caption(), "To: bob@example.net");
  EXPECT_EQ(v.lblSubject.Caption(), "Subject: Report attached");
  EXPECT_EQ(v.Tag(), "3");
  EXPECT_EQ(v.lblMsgNumb, 7);
  EXPECT_NE(v.lblHead.find("Content-Type: multipart/mixed"), std::string::npos);
  EXPECT_FALSE(v.lblFile.empty());

  // Fourteen buttons, of which 11 to 14 stay hidden; ToolTipText keeps the accelerator ampersand
  // while the QAction's tooltip shows the text without it.
  ASSERT_EQ(v.Toolbar1.ButtonCount(), 14);
  EXPECT_EQ(v.Toolbar1.Button(1).ToolTipText(), "&Save to File");
  EXPECT_EQ(v.Toolbar1.Button(1).Action()->toolTip().toStdString(), "Save to File");
  EXPECT_EQ(v.Toolbar1.Button(2).ToolTipText(), "&Reply");
  EXPECT_EQ(v.Toolbar1.Button(3).ToolTipText(), "&Forward");
  EXPECT_EQ(v.Toolbar1.Button(4).ToolTipText(), "Print the document");
  EXPECT_EQ(v.Toolbar1.Button("Next").ToolTipText(), "Open next email");
  EXPECT_TRUE(v.Toolbar1.Button(2).Enabled());
  for (int i = 11; i <= 14; ++i) EXPECT_FALSE(v.Toolbar1.Button(i).Visible());
  v.Toolbar1.PerformClick(v.Toolbar1.Button("Prev"));  // not yet a command: nothing opens
  EXPECT_EQ(Viewers().size(), 1u);

  // Four MIME parts: index 1, the text part, is selected at open, its text is read-only, and
  // Extract stays hidden because that part is not an attachment.
  EXPECT_TRUE(v.cboMIME.Visible());
  ASSERT_EQ(v.cboMIME.ListCount(), 4);
  EXPECT_EQ(v.cboMIME.List(2), "application/octet-stream; name=\"report.bin\"");
  EXPECT_EQ(v.cboMIME.ListIndex(), 1);
  EXPECT_EQ(v.txtRecv.Text(), "See the report.");
  EXPECT_TRUE(v.txtRecv.Locked());
  EXPECT_FALSE(v.cmdExtract.Visible());
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ViewerWindowTest, PartSelectionShowsThePartAndExtractWritesItsBytes) {
  frmDisp& v = Open("mixed_attachment.eml");
  // Index 2 is the octet-stream attachment: the box shows a summary instead of its bytes, and
  // status panel 1 gives the encoded length of 412 and the decoded length of 300.
  v.cboMIME.SetListIndex(2);
  EXPECT_TRUE(v.cmdExtract.Visible());
  EXPECT_EQ(v.txtRecv.Text().substr(0, 22), "Base64 File Attachment");
  EXPECT_EQ(v.StatusBar1.Panels(1).Text(),
            "Encoded length: 412 bytes, decoded length: 300 bytes.");

  std::string target = test::MakeTempDir() + "/out.bin";
  // Extract writes the decoded bytes to the path the fake prompter answers, so the file holds
  // exactly 300 bytes.
  prompter.fileAnswers.push_back(target);
  v.cmdExtract.PerformClick();
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(target, bytes));
  EXPECT_EQ(bytes.size(), 300u);
  EXPECT_FALSE(v.Bar.Visible());  // shown only while decoding

  // Going back to index 0 hides Extract again; only a prefix is compared because that part's text
  // may go on after the sentence.
  v.cboMIME.SetListIndex(0);
  EXPECT_FALSE(v.cmdExtract.Visible());
  EXPECT_EQ(v.txtRecv.Text().substr(0, 15), "See the report.");
}

// HTML tags, entities and RTF syntax must reach the caption, the subject label and the box
// verbatim, never rendered.
TEST_F(ViewerWindowTest, MessageTextIsNeverMarkup) {
  MsgRecord m;
  m.Subject = "<b>bold</b> &amp;";
  m.Header = "Subject: <b>bold</b> &amp;\r\nContent-Type: text/plain";
  m.Body = "<i>not italic</i> {\\rtf1 \\b no}";
  View(m, 0);
  frmDisp& v = *Viewers().back();
  EXPECT_EQ(v.Caption(), "<b>bold</b> &amp;");
  EXPECT_EQ(v.lblSubject.Caption(), "Subject: <b>bold</b> &amp;");
  EXPECT_EQ(v.txtRecv.Text(), m.Body);
}

// A ReplyTo holding the OUTBOX marker opens as a copy to resend: button 3 is retagged, Reply is
// off, and the body can be edited.
TEST_F(ViewerWindowTest, OutboxCopyOpensInResendMode) {
  frmDisp& v = Open("outbox_copy.eml");
  EXPECT_EQ(v.Toolbar1.Button(3).Tag(), "Resend");
  EXPECT_EQ(v.Toolbar1.Button(3).ToolTipText(), "Resend Message");
  EXPECT_FALSE(v.Toolbar1.Button(2).Enabled());
  EXPECT_FALSE(v.txtRecv.Locked());
  EXPECT_EQ(v.lblReply, "OUTBOX1991");
  // The RTF part shows formatted, not as its source.
  EXPECT_FALSE(v.txtRecv.Text().empty());
  EXPECT_EQ(v.txtRecv.Text().find("\\rtf"), std::string::npos);
}

TEST_F(ViewerWindowTest, APendingSearchHitIsSelectedInTheBody) {
  MsgRecord m;
  m.Header = "Content-Type: text/plain";
  m.Body = "first line\r\nthe needle here";
  SearchHit = -1;
  // A pending hit (SearchHit -1) is selected when the next viewer opens; 16 is the offset of
  // "needle": ten bytes of "first line", two for CRLF and four for "the ".
  SearchHitStart = 16;
  SearchHitLength = 6;
  View(m, 0);
  frmDisp& v = *Viewers().back();
  EXPECT_EQ(v.txtRecv.SelText(), "needle");

  std::string dragged = "not this";  // a drag out carries the selected text
  // OLEStartDrag replaces the string it is given with the selected text.
  v.txtRecv.OLEStartDrag(dragged);
  EXPECT_EQ(dragged, "needle");

  // A quoted-printable HTML body in Windows-1252: the search gives the place in the text
  // the viewer shows, and the hit is selected there.
  m.Header = "Content-Type: text/html; charset=windows-1252\r\n"
             "Content-Transfer-Encoding: quoted-printable";
  m.Body = "<p style=3D\"x\">caf=E9</p><div>the <b>Needle</b> =93here=94</div>";
  SearchHit = -1;
  // The start is counted in the decoded text the box shows: three bytes for "caf", two UTF-8 bytes
  // for the accented letter, four for the blank line between the blocks and four for "the ", 13 in
  // all.
  SearchHitStart = std::string("caf\xC3\xA9\r\n\r\nthe ").size();
  SearchHitLength = 6;
  SearchHitIgnoreCase = true;
  View(m, 0);
  frmDisp& w = *Viewers().back();
  EXPECT_EQ(w.txtRecv.SelText(), "Needle");
  EXPECT_EQ(w.txtRecv.SelStart(), std::string("caf\xC3\xA9\r\n\r\nthe ").size());
}

// Each stored value applies on its own; DPosW "False" is not a number, so the width keeps its
// design value of 8610.
TEST_F(ViewerWindowTest, StoredAppearanceAndPositionApplyAndBadValuesKeepTheDesign) {
  WriteSetting("DPosL", std::string("600"));
  WriteSetting("DPosT", std::string("450"));
  WriteSetting("DPosH", std::string("5000"));
  WriteSetting("DPosW", std::string("False"));
  WriteSetting("FontColor", std::string("255"));
  WriteSetting("FontName", std::string("Serif"));
  WriteSetting("FontSize", std::string("12"));
  frmDisp& a = Open("alternative_folded.eml");
  EXPECT_EQ(a.Left(), 600);
  EXPECT_EQ(a.Top(), 450);
  EXPECT_EQ(a.Height(), 5000);
  EXPECT_EQ(a.Width(), 8610);
  EXPECT_EQ(a.lblFrom.ForeColor(), 255u);
  EXPECT_EQ(a.lblTime.FontName(), "Serif");
  EXPECT_EQ(a.lblTime.FontSize(), 12);
  a.Unload();

  // One bad value each: that value keeps its design default, the message still opens.
  WriteSetting("DPosL", std::string("left"));
  // An empty string counts as a bad value too: the top falls back to its design value of 2265.
  WriteSetting("DPosT", std::string(""));
  WriteSetting("DPosW", std::string("7000.5x"));
  WriteSetting("FontColor", std::string("white"));
  // A number beyond what a colour can hold is rejected like text, and the design back colour
  // stays.
  WriteSetting("BackColor", std::string("99999999999"));
  WriteSetting("FontSize", std::string("big"));
  frmDisp& b = Open("alternative_folded.eml");
  EXPECT_TRUE(b.Visible());
  EXPECT_EQ(b.Left(), 2310);
  EXPECT_EQ(b.Top(), 2265);
  EXPECT_EQ(b.Width(), 8610);
  EXPECT_EQ(b.lblFrom.ForeColor(), 0x00FFFFFFu);
  EXPECT_EQ(b.BackColor(), 0x00008000u);
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ViewerWindowTest, AColourWithAZeroFractionReadsAsInTheComposer) {
  // A zero fraction is accepted in both the viewer and the composer window, and both give the same
  // colour: 65280 is 0x00FF00.
  WriteSetting("FontColor", std::string("255.0"));
  WriteSetting("BackColor", std::string("65280.0"));
  frmDisp& v = Open("alternative_folded.eml");
  frmSend& s = forms::New<frmSend>();
  EXPECT_EQ(v.lblFrom.ForeColor(), 255u);
  EXPECT_EQ(s.Label2.ForeColor(), 255u);
  EXPECT_EQ(v.BackColor(), 0x00FF00u);
  EXPECT_EQ(s.BackColor(), 0x00FF00u);
  s.Unload();
}

TEST_F(ViewerWindowTest, ResizeKeepsTheMinimumAndFollowsTheWindow) {
  frmDisp& v = Open("alternative_folded.eml");
  // Both dimensions have a minimum of 3000, so a width of 2000 becomes 3000; the box is 105
  // narrower and 2200 shorter than the window, the bar sits 915 above its bottom, and Line1 spans
  // the full width.
  v.SetWidth(2000);
  v.SetHeight(4000);
  EXPECT_EQ(v.Width(), 3000);
  EXPECT_EQ(v.Height(), 4000);
  EXPECT_EQ(v.txtRecv.Width(), 3000 - 105);
  EXPECT_EQ(v.txtRecv.Height(), 4000 - 2200);
  EXPECT_EQ(v.txtRecv.Top(), 1560);
  EXPECT_EQ(v.Line1.X2(), 3000);
  EXPECT_EQ(v.Bar.Top(), 4000 - 915);
  EXPECT_EQ(v.Bar.Width(), 3000 - 105);
  EXPECT_EQ(v.cboMIME.Left(), 5040);  // the others keep their places
  // The minimum holds for the height as well.
  v.SetHeight(1000);
  EXPECT_EQ(v.Height(), 3000);

  v.SetWindowState(forms::vbMinimized);  // a minimised window is not laid out
  Pump();
  // The sizes stay those of the last layout, made at a height of 3000.
  EXPECT_EQ(v.txtRecv.Width(), 3000 - 105);
  EXPECT_EQ(v.txtRecv.Height(), 3000 - 2200);
  EXPECT_EQ(v.Bar.Top(), 3000 - 915);
}

TEST_F(ViewerWindowTest, UnloadDeletesThePartFilesAndStoresThePosition) {
  frmDisp& a = Open("mixed_attachment.eml");
  // Each part of a multi-part message is written out as a file named from lblFile's stem, a number
  // and ".tmp"; two viewers get different stems, so closing one deletes only its own files.
  EXPECT_EQ(test::FilesIn(DataFolder), 5u);  // four parts and the history file
  std::string stem = a.lblFile;
  frmDisp& b = Open("alternative_folded.eml");
  EXPECT_NE(b.lblFile, stem);
  a.Move(100, 200, 5000, 4000);
  b.Move(300, 400, 6000, 4500);
  a.Unload();
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(FileExists(stem + std::to_string(n) + ".tmp"));
  // Every close stores the closing viewer's position, so the settings end up holding b's values, b
  // having closed last.
  EXPECT_EQ(ReadSetting("DPosL"), "100");
  b.Unload();
  EXPECT_EQ(test::FilesIn(DataFolder), 1u);
  EXPECT_EQ(ReadSetting("DPosL"), "300");
  EXPECT_EQ(ReadSetting("DPosT"), "400");
  EXPECT_EQ(ReadSetting("DPosW"), "6000");
  EXPECT_EQ(ReadSetting("DPosH"), "4500");

  // A single-part message has no part files; its close deletes nothing.
  ASSERT_TRUE(WriteFileAtomic(DataFolder + "~1000-1.tmp", "kept"));
  MsgRecord m;
  m.Body = "plain";
  View(m, 0);
  Viewers().back()->Unload();
  EXPECT_TRUE(FileExists(DataFolder + "~1000-1.tmp"));
}

// EndProgram unloads every form, so both viewers' part files go: four from each fixture plus the
// history file make nine.
TEST_F(ViewerWindowTest, TheProgramsEndTakesThePartFilesOfOpenViewers) {
  Open("mixed_attachment.eml");
  Open("related_inline.eml");
  EXPECT_EQ(test::FilesIn(DataFolder), 9u);
  forms::EndProgram(0);
  forms::CollectUnloadedForms();
  EXPECT_EQ(test::FilesIn(DataFolder), 1u);  // the history file alone
}

TEST_F(ViewerWindowTest, AFailedOpenShowsNoWindowAndLeavesNoPartFiles) {
  // A fault after 50 writes breaks the open midway; pumping lets pending work run before the
  // checks.
  SetWriteFaultAfter(50);
  View(test::LoadFixture("mixed_attachment.eml"), 0);
  SetWriteFaultAfter(-1);
  Pump();
  EXPECT_TRUE(Viewers().empty());
  EXPECT_LE(test::FilesIn(DataFolder), 1u);  // at most the history file
  // "False" is what is read back when no position was ever written.
  EXPECT_EQ(ReadSetting("DPosL"), "False");  // an unshown window remembers nothing
}

// A big message given to View is read on a thread of its own: View returns at once, and the
// window shows, filled, once it is read. One unloaded meanwhile waits for the read and
// leaves no part files; one whose reading fails never shows.
TEST_F(ViewerWindowTest, ABigMessageIsReadAsideAndItsWindowShowsOnceItIs) {
  // From this size on, counting header and body together, View reads the message on a background
  // thread. drain pumps the event loop, with 1 ms pauses for up to 500 turns, until no viewer
  // reports BodyFilling.
  SetReadAsideFrom(100);
  auto drain = [] {
    for (int turns = 0; turns < 500; ++turns) {
      bool busy = false;
      for (frmDisp* v : Viewers()) busy = busy || v->BodyFilling();
      if (!busy) return;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // View returns with the viewer already listed but still filling; its fields come in only once
  // drain has run.
  View(test::LoadFixture("mixed_attachment.eml"), 7);
  ASSERT_EQ(Viewers().size(), 1u);
  frmDisp& v = *Viewers().back();
  EXPECT_TRUE(v.BodyFilling());
  drain();
  EXPECT_TRUE(v.Visible());
  EXPECT_EQ(v.Caption(), "Report attached");
  EXPECT_EQ(v.lblMsgNumb, 7);
  ASSERT_EQ(v.cboMIME.ListCount(), 4);
  EXPECT_EQ(v.txtRecv.Text(), "See the report.");
  EXPECT_EQ(test::FilesIn(DataFolder), 5u);  // four parts and the history file

  // A long header with a short body is as much to read.
  View(ParseMessage("Subject: a\r\n" + std::string(150, ' ') + "b\r\n\r\nHi"), 0);
  ASSERT_EQ(Viewers().size(), 2u);
  EXPECT_TRUE(Viewers().back()->BodyFilling());
  drain();
  EXPECT_EQ(Viewers().back()->txtRecv.Text(), "Hi");
  Viewers().back()->Unload();
  forms::CollectUnloadedForms();
  Pump();

  // Closed while its text is being read (the read held until then): the window waits for
  // the read, and the part files it writes go with the window.
  HoldReadsAside(true);
  // The read is held while View runs, so the new viewer is listed before any of its part files
  // exist.
  View(test::LoadFixture("related_inline.eml"), 0);
  HoldReadsAside(false);
  ASSERT_EQ(Viewers().size(), 2u);
  EXPECT_TRUE(Viewers().back()->BodyFilling());
  EXPECT_EQ(test::FilesIn(DataFolder), 5u);  // nothing read yet
  Viewers().back()->Unload();  // the read goes on now, and the window waits for it
  while (ReadsAsideRunning() > 0) std::this_thread::yield();
  EXPECT_EQ(test::FilesIn(DataFolder), 5u);
  forms::CollectUnloadedForms();
  Pump();
  EXPECT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(test::FilesIn(DataFolder), 5u);

  // A read that fails: no window, no part files.
  v.Unload();
  SetWriteFaultAfter(50);
  View(test::LoadFixture("mixed_attachment.eml"), 0);
  drain();
  SetWriteFaultAfter(-1);
  Pump();
  EXPECT_TRUE(Viewers().empty());
  EXPECT_LE(test::FilesIn(DataFolder), 1u);
  SetReadAsideFrom(0);
}

TEST_F(ViewerWindowTest, UrlHistoryIsReadAtLoadAndMergedAtClose) {
  frmDisp& a = Open("alternative_folded.eml");
  // The first load creates the file empty, and a close with an empty list writes one CRLF.
  EXPECT_EQ(History(), "");  // created empty
  a.Unload();
  EXPECT_EQ(History(), "\r\n");

  struct Case {
    std::string file;
    std::vector<std::string> entries;
  };
  // As the cases show, the first line is skipped, a last line without a line break is dropped, and
  // the entries are listed sorted; every close writes the file back byte for byte.
  for (const Case& c : std::vector<Case>{
           {"\r\nhttp://one.example/\r\nhttp://two.example/", {"http://one.example/"}},
           {"\r\n\r\n", {""}},
           {"\r\nzeta\r\nalpha\r\n", {"alpha", "zeta"}}}) {
    ASSERT_TRUE(WriteFileAtomic(DataFolder + kUrlHistoryFile, c.file));
    frmDisp& v = Open("alternative_folded.eml");
    std::vector<std::string> got;
    for (int i = 0; i < v.txtURL.ListCount(); ++i) got.push_back(v.txtURL.List(i));
    EXPECT_EQ(got, c.entries);
    EXPECT_FALSE(v.txtURL.Visible());
    v.Unload();
    EXPECT_EQ(History(), c.file);
  }
}

TEST_F(ViewerWindowTest, AnUnreadableHistoryFileDoesNotStopTheViewer) {
  // A directory put in place of the history file makes it unreadable: the list stays empty, no
  // message box appears, and the close still deletes the part files.
  ASSERT_TRUE(MakeDirectories(DataFolder + kUrlHistoryFile));
  frmDisp& v = Open("mixed_attachment.eml");
  EXPECT_TRUE(v.Visible());
  EXPECT_EQ(v.txtURL.ListCount(), 0);
  v.Unload();
  EXPECT_EQ(test::FilesIn(DataFolder), 0u);  // the part files went all the same
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ViewerWindowTest, ADroppedAddressIsOpenedWithTheDesktopOpener) {
  std::string dir = test::MakeTempDir();
  std::string opener = dir + "/opener.sh", log = dir + "/args";
  // The script writes its arguments to a ".part" file and renames it, so the polling loop below
  // never reads a half-written log.
  ASSERT_TRUE(WriteFileAtomic(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + log + ".part && mv " +
                                          log + ".part " + log + "\n"));
  chmod(opener.c_str(), 0700);
  SetShellOpener(opener);
  frmDisp& v = Open("alternative_folded.eml");
  // The address is full of shell metacharacters; the log must show it as one unexpanded argument,
  // with the trailing CRLF gone.
  v.Form_OLEDragDrop("http://example.org/a;b$(x).html\r\n");
  std::string args;
  // Polls up to 500 times at 10 ms while the opener runs apart from the test.
  for (int i = 0; i < 500 && !ReadWholeFile(log, args); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(args, "http://example.org/a;b$(x).html\n");
}

TEST_F(ViewerWindowTest, HeaderWindowShowsTheHeaderAsPlainText) {
  std::string header = "Subject: <b>x</b>\r\nFrom: a@example.org";
  // ShowHeader shows the header as read-only plain text; the box keeps left at 0 and fills the
  // window less 120 across and 420 down.
  frmHeader& h = frmHeader::ShowHeader(header);
  EXPECT_TRUE(h.Visible());
  EXPECT_EQ(h.Caption(), "Message Header");
  EXPECT_EQ(h.txtRTF.Text(), header);
  EXPECT_TRUE(h.txtRTF.Locked());
  h.SetWidth(5000);
  h.SetHeight(2000);
  EXPECT_EQ(h.txtRTF.Width(), 5000 - 120);
  EXPECT_EQ(h.txtRTF.Height(), 2000 - 420);
  EXPECT_EQ(h.txtRTF.Left(), 0);
}

TEST_F(ViewerWindowTest, AMessageOfAnotherMailboxOpensTiedToThatMailbox) {
  // The third argument names the mailbox the message comes from, and Tag and lblMsgNumb follow it,
  // not the account the main window shows.
  View(test::LoadFixture("mixed_attachment.eml"), 2, 5);  // the main window shows account 3
  std::vector<frmDisp*> v = Viewers();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back()->Tag(), "5");
  EXPECT_EQ(v.back()->lblMsgNumb, 2);
}

}  // namespace
}  // namespace kesrow
