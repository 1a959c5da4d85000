// A sticky note offscreen: opened through the main window's seam where the note closed last
// stood, its toolbar, formatting, on-top toggle, resize grip, Save and Open with hostile
// rich-text bodies.
#include "accessories/frmStickies.h"

#include <gtest/gtest.h>

#include <functional>

#include "accessories/ui/accessory_windows.h"
#include "mainwin/window_openers.h"
#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/forms/units.h"
#include "platform/forms/rich_text_box.h"
#include "store/settings.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"
#include "tests/support/typed_work_check.h"

namespace kesrow {
namespace {

class FrmStickiesTest : public test::FormsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    InstallAccessoryWindows();
    SetClockSetter(nullptr);  // no test moves the clock
  }
  void TearDown() override {
    SetStickyNoteOpener(nullptr);
    test::FormsTest::TearDown();
  }
  static frmStickies* Newest() {
    frmStickies* found = nullptr;
    for (forms::Form* f : forms::Forms())
      if (auto* n = dynamic_cast<frmStickies*>(f)) found = n;
    return found;
  }
  std::string Saved(frmStickies& note, const std::string& leaf) {
    prompter.fileAnswers.push_back(dir + "/" + leaf);
    note.tlbFormat.PerformClick(note.tlbFormat.Button("Save"));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(dir + "/" + leaf, bytes));
    return bytes;
  }
  void Open(frmStickies& note, const std::string& leaf, const std::string& bytes) {
    ASSERT_TRUE(WriteFileAtomic(dir + "/" + leaf, bytes));
    prompter.fileAnswers.push_back(dir + "/" + leaf);
    note.tlbFormat.PerformClick(note.tlbFormat.Button("Open"));
  }
  test::FreshFolders folders;
  test::FakePrompter prompter;
  std::string dir = test::MakeTempDir("notes");
};

TEST_F(FrmStickiesTest, ANoteTakesThePlaceOfTheLastClosedAndFormatsItsBody) {
  WriteSetting("SAOT", "True");  // the note closed last was not on top
  WriteSetting("SLeft", "1500");
  WriteSetting("STop", "1200");
  WriteSetting("SHeight", "3000");
  WriteSetting("SWidth", "5000");
  OpenStickyNote("New Sticky");
  frmStickies* note = Newest();
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->Visible());
  EXPECT_EQ(note->lblTitle.Caption(), "New Sticky");
  EXPECT_FALSE(note->OnTop);
  EXPECT_FALSE(note->AlwaysOnTop());
  EXPECT_TRUE(note->ShowsWithoutActivating());
  Qt::WindowFlags flags = note->Window()->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // no taskbar entry
  EXPECT_EQ(note->BackColor(), 0x0080FFFFu);
  EXPECT_EQ(std::vector<int64_t>({note->Left(), note->Top(), note->Width(), note->Height()}),
            std::vector<int64_t>({1500, 1200, 5000, 3000}));
  EXPECT_EQ(note->txtStick.Width(), 4760);
  EXPECT_EQ(note->txtStick.Height(), 2520);
  EXPECT_EQ(note->lblTrap.Top(), 2625);
  EXPECT_EQ(note->Image1.Left(), 4825);

  // The strip shows the toolbar, the body hides it; the grip stands on the toolbar.
  EXPECT_FALSE(note->tlbFormat.Visible());
  note->lblTrap.MouseMove(0, 0, 30, 30);
  EXPECT_TRUE(note->tlbFormat.Visible());
  EXPECT_EQ(note->lblNW.Left(), 5000 - 255);
  note->lblNW.MouseDown(1, 0, 0, 0);
  note->lblNW.MouseMove(1, 0, -3501, 0);  // 1499 wide: neither side changes
  EXPECT_EQ(note->Width(), 5000);
  note->lblNW.MouseMove(1, 0, -3500, -1500);
  EXPECT_EQ(note->Width(), 1500);
  EXPECT_EQ(note->Height(), 1500);
  EXPECT_EQ(note->lblNW.Left(), 1500 - 255);
  note->lblNW.MouseUp(1, 0, 0, 0);
  note->lblNW.MouseMove(1, 0, 1000, 1000);  // released: no more resizing
  EXPECT_EQ(note->Width(), 1500);
  note->SetWidth(5000);
  note->SetHeight(3000);
  note->txtStick.MouseMove(0, 0, 30, 30);
  EXPECT_FALSE(note->tlbFormat.Visible());

  // The right button on the box puts it on top, in place.
  note->Image1.MouseUp(forms::vbRightButton, 0, 0, 0);
  EXPECT_TRUE(note->OnTop);
  EXPECT_TRUE(note->Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(note->Visible());

  // Formatting the selection; the buttons follow the selection.
  forms::Toolbar& bar = note->tlbFormat;
  note->txtStick.SetText("Hello world");
  note->txtStick.SetSelStart(0);
  note->txtStick.SetSelLength(5);
  bar.PerformClick(bar.Button("Bold"));
  bar.PerformClick(bar.Button("Center"));
  prompter.colorAnswers.push_back(0x0000FF);
  bar.PerformClick(bar.Button("Colour"));
  EXPECT_EQ(prompter.shown.back().title, "Select a Colour");
  EXPECT_EQ(note->txtStick.SelBold(), true);
  EXPECT_EQ(note->txtStick.SelAlignment(), 2);
  EXPECT_EQ(note->txtStick.SelColor(), 0x0000FFu);
  EXPECT_EQ(bar.Button("Left").Value(), 0);
  note->txtStick.SetSelStart(8);
  EXPECT_EQ(bar.Button("Bold").Value(), 0);
  note->txtStick.SetSelStart(2);
  EXPECT_EQ(bar.Button("Bold").Value(), 1);
  EXPECT_EQ(bar.Button("Center").Value(), 1);

  // Print prints the body.
  const std::string pdf = dir + "/printed.pdf";
  forms::SetPrintSink(std::make_shared<forms::PdfPrintSink>(pdf));
  bar.PerformClick(bar.Button("Print"));
  forms::SetPrintSink(nullptr);
  EXPECT_TRUE(FileExists(pdf));

  // The title: dragged by, and edited after a double-click until Enter.
  note->lblTitle.MouseDown(1, 0, 100, 50);
  note->lblTitle.MouseMove(1, 0, 400, 245);
  note->lblTitle.MouseUp(1, 0, 400, 245);
  note->lblTitle.MouseMove(0, 0, 900, 900);  // released: no more dragging
  EXPECT_EQ(note->Left(), 1800);
  EXPECT_EQ(note->Top(), 1395);
  note->lblTitle.DblClick();
  EXPECT_TRUE(note->txtTitle.Visible());
  EXPECT_EQ(note->txtTitle.Text(), "New Sticky");
  note->txtTitle.SetText("Errands");
  int key = 'x';
  note->txtTitle.KeyPress(key);  // only Enter ends the edit
  EXPECT_TRUE(note->txtTitle.Visible());
  key = 13;
  note->txtTitle.KeyPress(key);
  EXPECT_FALSE(note->txtTitle.Visible());
  EXPECT_EQ(note->lblTitle.Caption(), "Errands");

  // Saved as plain text; the title's Chr(5) as a blank.
  note->lblTitle.SetCaption("To\x05" "do");
  EXPECT_EQ(Saved(*note, "a.stk"), "To do\x05" "Hello world\r\n");

  // Closing (left button on the box) stores the note for the next one.
  note->Image1.MouseUp(forms::vbLeftButton, 0, 0, 0);
  EXPECT_FALSE(note->IsLoaded());
  EXPECT_EQ(ReadSetting("SAOT"), "False");
  EXPECT_EQ(ReadSetting("SWidth"), "5000");
  OpenStickyNote("New Sticky");
  frmStickies* next = Newest();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->OnTop);
  EXPECT_TRUE(next->txtStick.Text().empty());  // the text comes back only from a file
  EXPECT_EQ(next->Width(), 5000);
}

TEST_F(FrmStickiesTest, OpenShowsSafeRichTextOrPlainTextAndSavesStably) {
  OpenStickyNote("New Sticky");
  frmStickies* note = Newest();
  ASSERT_NE(note, nullptr);

  struct Case {
    const char* what;
    std::string body;
    std::string text;
    bool firstBold;
  };
  const Case cases[] = {
      {"bold rich text", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\b Bold} rest\\par}", "Bold rest",
       true},
      {"object", "{\\rtf1 a{\\object\\objemb{\\*\\objclass Package}{\\*\\objdata 0105}}b}", "ab",
       false},
      {"field", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"file:///bin/sh\"}{\\fldrslt go}}}",
       "go", false},
      {"binary data", "{\\rtf1 x{\\pict\\bin4 }{\\\x05" "}y}", "xy", false},
      {"deep nesting", "{\\rtf1 " + std::string(100'000, '{') + "deep" + std::string(100'000, '}'),
       "deep", false},
      {"plain text", "line 1\r\n{\\b not rtf}\r\n", "line 1\r\n{\\b not rtf}\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(*note, "in.stk", "T\x05" "" + c.body + "\r\n");
    EXPECT_TRUE(prompter.MsgBoxTexts().empty());
    EXPECT_EQ(note->lblTitle.Caption(), "T");
    EXPECT_EQ(note->txtStick.Text(), c.text);
    note->txtStick.SetSelStart(0);
    note->txtStick.SetSelLength(1);
    EXPECT_EQ(note->txtStick.SelBold(), c.firstBold);
  }

  // Save, open, save: the same bytes (the last body ends in a line break of its own).
  std::string first = Saved(*note, "first.stk");
  EXPECT_EQ(first, "T\x05" "line 1\r\n{\\b not rtf}\r\n\r\n");
  Open(*note, "again.stk", first);
  EXPECT_EQ(Saved(*note, "second.stk"), first);

  // Not a sticky file: the note stays as it was.
  Open(*note, "bad.stk", "no marker");
  EXPECT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{"Invalid sticky file"});
  EXPECT_EQ(note->lblTitle.Caption(), "T");
  EXPECT_EQ(note->txtStick.Text(), "line 1\r\n{\\b not rtf}\r\n");
}

// Closing asks only when the title or the body changed since the note was made, opened or
// saved: No keeps the note with its text, Yes closes it.
TEST_F(FrmStickiesTest, ClosingAChangedNoteAsksFirst) {
  const auto closeBox = [](frmStickies& n) { n.Image1.MouseUp(forms::vbLeftButton, 0, 0, 0); };
  const auto closeKey = [](frmStickies& n) { n.Window()->close(); };
  const auto retitle = [](frmStickies& n) {
    n.lblTitle.DblClick();
    n.txtTitle.SetText("Errands");
    int enter = 13;
    n.txtTitle.KeyPress(enter);
  };
  struct Case {
    const char* what;
    std::function<void(frmStickies&)> change, close;
    bool asks;
  };
  const Case cases[] = {
      {"untouched", [](frmStickies&) {}, closeBox, false},
      {"typed and taken back", [](frmStickies& n) { n.txtStick.SetText("x"); n.txtStick.SetText(""); },
       closeBox, false},
      {"body typed", [](frmStickies& n) { n.txtStick.SetText("milk"); }, closeBox, true},
      {"body typed, close key", [](frmStickies& n) { n.txtStick.SetText("milk"); }, closeKey, true},
      {"retitled", retitle, closeBox, true},
      {"typed, then saved",
       [&](frmStickies& n) {
         retitle(n);
         n.txtStick.SetText("milk");
         Saved(n, "kept.stk");
       },
       closeBox, false},
      {"opened", [&](frmStickies& n) { Open(n, "in.stk", "T\x05" "eggs\r\n"); }, closeBox, false},
      {"opened, then typed",
       [&](frmStickies& n) {
         Open(n, "in.stk", "T\x05" "eggs\r\n");
         n.txtStick.SetText("eggs, milk");
       },
       closeBox, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenStickyNote("New Sticky");
    frmStickies* note = Newest();
    ASSERT_NE(note, nullptr);
    c.change(*note);
    prompter.shown.clear();
    if (c.asks) {
      ExpectAsksBeforeDroppingWork(prompter, kDiscardStickyText, [&] { c.close(*note); }, [&] {
        return std::pair{note->IsLoaded(), note->txtStick.Text()};
      });
    } else {
      c.close(*note);
      EXPECT_TRUE(prompter.shown.empty());
    }
    EXPECT_FALSE(note->IsLoaded());
    forms::CollectUnloadedForms();
  }

  // Quit closes every note as it always has, without a question.
  prompter.shown.clear();
  OpenStickyNote("New Sticky");
  Newest()->txtStick.SetText("milk");
  forms::EndProgram(0);
  EXPECT_TRUE(prompter.shown.empty());
}

}  // namespace
}  // namespace kesrow
