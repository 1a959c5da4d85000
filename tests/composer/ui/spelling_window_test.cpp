// The composer's Spelling menu offscreen: the check's marks over the body, Add and Remove
// through the menu, the suggestions rebuilt as the menu opens and a chosen one applied.
#include <gtest/gtest.h>

#include <QMenu>

#include "composer/frmSend.h"
#include "composer/spelling.h"
#include "composer/ui/composer_windows.h"
#include "mainwin/window_openers.h"
#include "platform/core/file_io.h"
#include "platform/forms/application.h"
#include "store/globals.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

class SpellingWindowTest : public test::FormsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    saved_ = DataFolder;
    DataFolder = test::MakeTempDir("spelling-ui") + "/";
    SetShippedWordFile("");
    InstallComposerWindows([] { return int64_t{1}; });
  }
  void TearDown() override {
    FormsTest::TearDown();
    SetComposerOpener(nullptr);
    SetUnsentComposersCheck(nullptr);
    DataFolder = saved_;
  }
  static void WriteWords(const std::vector<std::string>& words) {
    ASSERT_TRUE(WriteFileAtomic(WordFilePath(), WordFileFromWords(words)));
  }
  static std::string WordFileBytes() {
    std::string s;
    ReadWholeFile(WordFilePath(), s);
    return s;
  }
  frmSend& Open(const std::string& body) {
    OpenComposer({"", "", body, ""});
    frmSend* last = nullptr;
    for (forms::Form* f : forms::Forms())
      if (auto* w = dynamic_cast<frmSend*>(f)) last = w;
    EXPECT_NE(last, nullptr);
    return *last;
  }
  static void Select(frmSend& w, size_t start, size_t length) {
    w.txtRecv.SetSelStart(start);
    w.txtRecv.SetSelLength(length);
  }
  test::FreshFolders folders_;
  test::FakePrompter prompter_;
  std::string saved_;
};

using Mark = forms::RichTextBox::MarkRange;
using Marks = std::vector<Mark>;

// The body carries a mark exactly where the logic put a red span, over several lines and a
// blank line; the caret ends where it stood.
TEST_F(SpellingWindowTest, CheckMarksTheLogicsSpansAcrossLineBreaks) {
  WriteWords({"cat", "sat", "on", "the", "mat", "happily"});
  const std::string body = "teh cat\r\nsatt on\r\n\r\nthe matt, happily\r\nqwzx";
  frmSend& w = Open(body);
  ASSERT_EQ(w.txtRecv.Text(), body);
  Select(w, 5, 3);
  w.mnuCheckSpell.PerformClick();
  EXPECT_EQ(w.txtRecv.SelStart(), 5u);
  EXPECT_EQ(w.txtRecv.SelLength(), 0u);

  const CheckResult r = CheckText(body, *ReadWordFile());
  Marks red;
  for (const SpellSpan& s : r.spans)
    if (s.color == SpanColor::Red) red.push_back({s.start, s.length});
  EXPECT_EQ(red, (Marks{{0, 3}, {9, 4}, {24, 4}, {39, 4}}));  // teh, satt, matt, qwzx
  EXPECT_EQ(w.txtRecv.Marks(), red);

  // The marks move with the text as it is edited, and a corrected word checks clean.
  Select(w, 0, 3);
  w.txtRecv.SetSelText("the");
  w.txtRecv.SetSelStart(0);
  w.txtRecv.SetSelText("qq ");
  EXPECT_EQ(w.txtRecv.Marks(), (Marks{{12, 4}, {27, 4}, {42, 4}}));  // "teh" went whole
  w.mnuCheckSpell.PerformClick();
  EXPECT_EQ(w.txtRecv.Marks(), (Marks{{0, 2}, {12, 4}, {27, 4}, {42, 4}}));  // "qq" too

  // A word too long to look up loses its mark; a mark no checked word overlaps stays.
  const std::string longWord(21, 'q');
  frmSend& l = Open(longWord + " , ok");
  l.txtRecv.SetMarks({{0, 21}, {22, 1}});
  l.mnuCheckSpell.PerformClick();
  EXPECT_EQ(l.txtRecv.Marks(), (Marks{{22, 1}, {24, 2}}));

  // Reset Colours: no mark left, caret at the start.
  w.mnuReset.PerformClick();
  EXPECT_TRUE(w.txtRecv.Marks().empty());
  EXPECT_EQ(w.txtRecv.SelStart(), 0u);
  EXPECT_EQ(w.txtRecv.SelLength(), 0u);
}

// The marks are a view: the user's colours stay under them, and neither the rich text that
// is sent nor the Outbox copy holds anything of the check.
TEST_F(SpellingWindowTest, MarksLeaveTheUsersColoursAndReachNothingSent) {
  WriteWords({"cat"});
  frmSend& w = Open("blue teh cat");
  w.txtRecv.SetRangeColors({{0, 4, 0xFF0000}, {5, 3, 0x008000}});
  const std::string before = w.txtRecv.TextRTF();
  w.mnuCheckSpell.PerformClick();
  EXPECT_EQ(w.txtRecv.Marks(), (Marks{{0, 4}, {5, 3}}));
  EXPECT_EQ(w.txtRecv.RangeColor(0, 4), 0xFF0000u);
  EXPECT_EQ(w.txtRecv.RangeColor(5, 3), 0x008000u);
  EXPECT_EQ(w.txtRecv.RangeColor(9, 3), 0u);
  EXPECT_EQ(w.txtRecv.TextRTF(), before);
  EXPECT_EQ(w.txtRecv.Document().paragraphs.size(), 1u);
  Select(w, 5, 3);
  w.mnuAdd.PerformClick();  // "teh" is a word now: its mark goes, its green stays
  EXPECT_EQ(w.txtRecv.Marks(), (Marks{{0, 4}}));
  EXPECT_EQ(w.txtRecv.RangeColor(5, 3), 0x008000u);
  EXPECT_EQ(w.txtRecv.TextRTF(), before);
}

TEST_F(SpellingWindowTest, AddAndRemoveThroughTheMenu) {
  WriteWords({"cat"});
  frmSend& w = Open("teh cat\r\nsatt");
  w.mnuCheckSpell.PerformClick();
  ASSERT_EQ(w.txtRecv.Marks(), (Marks{{0, 3}, {9, 4}}));

  Select(w, 9, 4);  // "satt"
  w.mnuAdd.PerformClick();
  EXPECT_NE(WordFileBytes().find("satt"), std::string::npos);
  EXPECT_EQ(w.txtRecv.Marks(), (Marks{{0, 3}}));

  Select(w, 4, 5);  // "cat" and the line break: the word alone is removed
  w.mnuRemove.PerformClick();
  EXPECT_EQ(WordFileBytes().find("cat"), std::string::npos);
  w.mnuCheckSpell.PerformClick();
  EXPECT_EQ(w.txtRecv.Marks(), (Marks{{0, 3}, {4, 3}}));

  const int beeps = forms::BeepCount();
  Select(w, 0, 7);  // "teh cat" holds a blank
  w.mnuAdd.PerformClick();
  w.mnuRemove.PerformClick();
  EXPECT_EQ(forms::BeepCount(), beeps + 2);
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());

  // Without a file, Add makes one (after its box) and Remove stops with the other box.
  ASSERT_TRUE(RemoveFile(WordFilePath()));
  Select(w, 0, 3);
  w.mnuRemove.PerformClick();
  w.mnuAdd.PerformClick();
  EXPECT_EQ(prompter_.MsgBoxTexts(), (std::vector<std::string>{std::string(kWordFileAborting),
                                                               std::string(kWordFileCreating)}));
  EXPECT_NE(WordFileBytes().find("teh"), std::string::npos);
}

// Opening the menu rebuilds the items; the chosen one replaces the word and leaves the blank
// and the line break that the selection held around it.
TEST_F(SpellingWindowTest, SuggestionsRebuiltOnOpeningAndChosenOneReplacesTheWord) {
  WriteWords({"help", "hell", "hero", "hello", "hem"});
  frmSend& w = Open("I said helo\r\nthere");
  Select(w, 6, 7);  // " helo" CR LF
  std::vector<std::string> captions;
  forms::SetPopupHandler([&](forms::Menu&) -> forms::Menu* {
    for (int i = 0; i <= w.mnuSep2.UBound(); ++i)
      if (w.mnuSep2.Exists(i) && w.mnuSep2[i].Visible()) captions.push_back(w.mnuSep2[i].Caption());
    return w.mnuSep2.Exists(3) ? &w.mnuSep2[3] : nullptr;
  });
  w.txtRecv_MouseUp(2, 0, 100, 100);  // the body's pop-up; "hello" is chosen
  EXPECT_EQ(captions, (std::vector<std::string>{"79%\thero", "79%\thelp", "75%\thello",
                                                "62%\thell", "50%\them"}));
  EXPECT_EQ(w.txtRecv.Text(), "I said hello\r\nthere");
  EXPECT_TRUE(w.mnuSep2[1].Enabled());

  // The next opening without a selection removes the items and shows the placeholder.
  w.txtRecv.SetSelStart(0);
  w.mnuSpell.Click();
  EXPECT_FALSE(w.mnuSep2.Exists(1));
  EXPECT_TRUE(w.mnuSep2[0].Visible());
  EXPECT_EQ(w.mnuSep2[0].Caption(), std::string(kNoTextSelected));
  const int beeps = forms::BeepCount();
  w.mnuSuggest.Click();
  EXPECT_EQ(forms::BeepCount(), beeps + 1);
}

// The box of a missing word file waits until the Spelling menu has closed.
TEST_F(SpellingWindowTest, BoxDueWhileTheMenuOpensComesAfterItCloses) {
  frmSend& w = Open("helo");
  Select(w, 0, 4);
  QMenu* menu = w.mnuSpell.SubMenu();
  ASSERT_NE(menu, nullptr);
  menu->popup(QPoint(10, 10));  // runs the opening's Click
  Pump();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(prompter_.MsgBoxTexts().empty());
  menu->hide();
  Pump();
  Pump();
  EXPECT_EQ(prompter_.MsgBoxTexts(), std::vector<std::string>{std::string(kWordFileAborting)});
}

}  // namespace
}  // namespace kesrow
