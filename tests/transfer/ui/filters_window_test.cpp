// The filter editor offscreen: what the user does in it, what lands in the filter file, and
// the help icon dragged onto its buttons.
#include "transfer/frmFilters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMouseEvent>

#include "mail/message_record.h"
#include "mainwin/window_openers.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "platform/forms/application.h"
#include "store/globals.h"
#include "store/ini_access.h"
#include "store/settings.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/temp_hive.h"
#include "transfer/filter_engine.h"
#include "transfer/transfer_texts.h"
#include "transfer/ui/filter_windows.h"

namespace kesrow {
namespace {

std::string Key(int n, const std::string& key) {
  return ReadIni("filt" + std::to_string(n), key, FilterFile());
}

std::vector<std::string> Items(const forms::ComboBox& c) {
  std::vector<std::string> items;
  for (int i = 0; i < c.ListCount(); ++i) items.push_back(c.List(i));
  return items;
}

class FiltersWindowTest : public test::FormsTest {
 protected:
  void SetUp() override {
    if (auto h = CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey)) CloseKey(*h);
    for (const char* e : {"E0", "E1", "E2", "E3"}) WriteSetting(e, std::string("Box ") + e);
    saved_ = DataFolder;
    DataFolder = test::MakeTempDir("filters-ui") + "/";
    InstallFilterWindows();
  }
  void TearDown() override {
    test::FormsTest::TearDown();
    SetFilterEditorOpener(nullptr);
    ForgetAllProfiles();
    DataFolder = saved_;
  }
  // Opens the editor through the main window's command.
  frmFilters& Open() {
    OpenFilterEditor();
    frmFilters* w = forms::IfLoaded<frmFilters>();
    EXPECT_TRUE(w && w->Visible());
    return *w;
  }
  void Add(frmFilters& w, forms::CommandButton& add, const std::string& text) {
    w.txtAdd.SetText(text);
    add.PerformClick();
  }

  test::TempHive hive;
  test::FakePrompter prompter;
  std::string saved_;
};

TEST_F(FiltersWindowTest, TheTargetListsShowTheStoredTargets) {
  WriteIni("filt0", "keysubj0", "s", FilterFile());
  WriteIni("filt0", "copyen", "1", FilterFile());
  WriteIni("filt0", "copyto", "3", FilterFile());
  WriteIni("filt0", "moveto", "9", FilterFile());  // no such account
  frmFilters& w = Open();
  EXPECT_EQ(w.Caption(), "Filtering");
  EXPECT_EQ(w.lblFilterNumber.Caption(), "Filter #0");
  EXPECT_EQ(Items(w.Combo5), (std::vector<std::string>{"Box E0", "Box E1", "Box E2", "Box E3"}));
  EXPECT_EQ(Items(w.Combo7), Items(w.Combo5));
  // Not the account selected in the main window (2): the filter's own.
  EXPECT_EQ(w.Combo5.ListIndex(), 3);
  EXPECT_TRUE(w.Combo5.Enabled());
  EXPECT_EQ(w.Combo7.ListIndex(), -1);
  EXPECT_FALSE(w.Combo7.Enabled());
  EXPECT_EQ(w.chkCopy.Tag(), "3");
  EXPECT_EQ(w.chkMove.Tag(), "9");  // kept as stored while the box is clear
  EXPECT_EQ(w.chkCopy.ToolTipText(), "Current Mailbox: 3");

  // A target picked changes what is saved, not the tool tip until the filter is loaded.
  w.Combo5.SetListIndex(1);
  w.cmdSave.PerformClick();
  EXPECT_EQ(Key(0, "copyto"), "1");
  EXPECT_EQ(Key(0, "moveto"), "9");
  EXPECT_EQ(w.chkCopy.ToolTipText(), "Current Mailbox: 3");
  // A filter without targets shows none, also after one that had them.
  w.cmdForward.PerformClick();
  EXPECT_EQ(w.Combo5.ListIndex(), -1);
  EXPECT_EQ(w.chkCopy.Tag(), "");
  w.cmdBack.PerformClick();
  EXPECT_EQ(w.Combo5.ListIndex(), 1);
  EXPECT_EQ(w.chkCopy.ToolTipText(), "Current Mailbox: 1");
}

// Saved without a target, a copy would go nowhere and Delete would drop the message.
TEST_F(FiltersWindowTest, ACopyToNoMailboxIsNotSaved) {
  frmFilters& w = Open();
  EXPECT_EQ(w.Combo5.ListIndex(), -1);
  Add(w, w.cmdBAdd, "x");
  w.cmdSave.PerformClick();  // nothing ticked: no target needed
  EXPECT_EQ(Key(0, "keybody0"), "x");
  EXPECT_TRUE(prompter.shown.empty());

  w.chkCopy.SetValue(1);
  w.chkDelete.SetValue(1);
  Add(w, w.cmdBAdd, "y");
  w.cmdSave.PerformClick();
  ASSERT_EQ(prompter.MsgBoxTexts(), std::vector<std::string>{txt::kCopyWithoutMailbox});
  EXPECT_EQ(Key(0, "copyen"), "0");  // the file as it was
  EXPECT_EQ(Key(0, "keybody1"), "");
  EXPECT_EQ(w.chkCopy.Value(), 1);  // the window as it was, to be put right
  EXPECT_EQ(Items(w.Combo1), (std::vector<std::string>{"x", "y"}));

  w.Combo5.SetListIndex(0);  // the Outbox is a mailbox too
  w.chkMove.SetValue(1);  // the second copy needs one as well
  w.cmdSave.PerformClick();
  EXPECT_EQ(prompter.MsgBoxTexts().size(), 2u);
  EXPECT_EQ(Key(0, "copyen"), "0");
  w.Combo7.SetListIndex(2);
  w.cmdSave.PerformClick();
  EXPECT_EQ(prompter.MsgBoxTexts().size(), 2u);
  EXPECT_EQ(Key(0, "copyen"), "1");
  EXPECT_EQ(Key(0, "copyto"), "0");
  EXPECT_EQ(Key(0, "moveto"), "2");
  EXPECT_EQ(Key(0, "delete"), "1");

  // A stored target of an account that is gone shows nothing and is not saved again.
  WriteIni("filt1", "keysubj0", "s", FilterFile());
  WriteIni("filt1", "moveen", "1", FilterFile());
  WriteIni("filt1", "moveto", "4", FilterFile());
  w.cmdForward.PerformClick();
  EXPECT_EQ(w.Combo7.ListIndex(), -1);
  w.cmdSave.PerformClick();
  EXPECT_EQ(prompter.MsgBoxTexts().size(), 3u);
  EXPECT_EQ(Key(1, "boolean"), "");  // not written
}

TEST_F(FiltersWindowTest, KeywordListsAddLowerCasedAndBeepWhenThereIsNothingToDo) {
  frmFilters& w = Open();
  const int beeps = forms::BeepCount();
  Add(w, w.cmdBAdd, "Hello World");
  EXPECT_EQ(Items(w.Combo1), (std::vector<std::string>{"hello world"}));
  EXPECT_EQ(w.Combo1.ListIndex(), 0);  // the first keyword shows
  EXPECT_EQ(w.txtAdd.Text(), "");
  Add(w, w.cmdBAdd, " \xC3\x84Hello ");  // not trimmed; only A-Z fold, as in the engine
  Add(w, w.cmdBAdd, "hello world");
  EXPECT_EQ(Items(w.Combo1),
            (std::vector<std::string>{"hello world", " \xC3\x84hello ", "hello world"}));
  EXPECT_EQ(w.Combo1.ListIndex(), 0);
  EXPECT_EQ(forms::BeepCount(), beeps);

  Add(w, w.cmdSAdd, "");  // nothing typed
  w.cmdTDel.PerformClick();  // nothing selected
  EXPECT_EQ(forms::BeepCount(), beeps + 2);
  EXPECT_EQ(w.Combo2.ListCount(), 0);

  w.cmdBDel.PerformClick();
  EXPECT_EQ(Items(w.Combo1), (std::vector<std::string>{" \xC3\x84hello ", "hello world"}));
  w.cmdBDel.PerformClick();  // the removed one was the selection: none is left
  EXPECT_EQ(forms::BeepCount(), beeps + 3);
  EXPECT_EQ(w.Combo1.ListCount(), 2);

  w.cmdSave.PerformClick();
  EXPECT_EQ(Key(0, "keybody0"), " \xC3\x84hello ");
  EXPECT_EQ(MatchFilter([] {
              MsgRecord m;
              m.Body = "Say \xC3\x84HELLO to the HELLO WORLD";
              return m;
            }(), 0),
            MatchHit);
}

TEST_F(FiltersWindowTest, SaveLoadAndMovingBetweenFilters) {
  frmFilters& w = Open();
  Add(w, w.cmdTAdd, "a@x");
  Add(w, w.cmdTAdd, "b@x");
  w.optOr.SetValue(true);
  EXPECT_FALSE(w.optAnd.Value());
  w.chkSound.SetValue(1);
  EXPECT_TRUE(w.cmdBrowse.Enabled() && w.cmdPlay.Enabled());
  prompter.fileAnswers = {"/tmp/ding.wav", std::nullopt};
  w.cmdBrowse.PerformClick();
  w.cmdBrowse.PerformClick();  // cancelled: the name stays
  ASSERT_EQ(prompter.fileRequests.size(), 2u);
  EXPECT_EQ(prompter.fileRequests[1].fileName, "/tmp/ding.wav");
  EXPECT_EQ(prompter.fileRequests[1].filterIndex, 2);
  EXPECT_EQ(prompter.fileRequests[1].filter, "All Files (*.*)|*.*|Sound Files (*.wav)|*.wav");
  w.chkAlert.SetValue(1);
  prompter.inputAnswers = {"Sales mail", "", std::nullopt};
  for (int i = 0; i < 3; ++i) w.cmdEdit.PerformClick();  // empty and cancel keep the text
  EXPECT_EQ(w.chkAlert.Tag(), "Sales mail");
  w.cmdTry.PerformClick();
  EXPECT_EQ(prompter.shown.back().text, "Filter Message: Sales mail");
  EXPECT_EQ(prompter.shown.back().title, kAppTitle);
  w.cmdSave.PerformClick();
  EXPECT_EQ(Key(0, "keyto0"), "a@x");
  EXPECT_EQ(Key(0, "keyto1"), "b@x");
  EXPECT_EQ(Key(0, "boolean"), "False");
  EXPECT_EQ(Key(0, "playfle"), "/tmp/ding.wav");

  // ">" past the last stored filter: an empty filter, nothing saved until asked.
  Add(w, w.cmdSAdd, "unsaved");
  w.cmdForward.PerformClick();
  EXPECT_EQ(w.FilterNumber, 1);
  EXPECT_EQ(w.lblFilterNumber.Caption(), "Filter #1");
  for (forms::ComboBox* c : {&w.Combo1, &w.Combo2, &w.Combo3, &w.Combo4, &w.Combo6})
    EXPECT_EQ(c->ListCount(), 0);
  for (forms::CheckBox* c : {&w.chkSound, &w.chkAlert, &w.chkDelete, &w.chkCopy, &w.chkMove,
                             &w.chkAReply})
    EXPECT_EQ(c->Value(), 0);
  EXPECT_TRUE(w.optAnd.Value());
  EXPECT_EQ(w.chkSound.Tag() + w.chkAlert.Tag() + w.chkCopy.Tag() + w.chkMove.Tag(), "");
  EXPECT_FALSE(w.cmdBrowse.Enabled() || w.cmdEdit.Enabled());
  EXPECT_EQ(ReadProfile(FilterFile())->SectionCount(), 1u);
  w.cmdSave.PerformClick();
  EXPECT_EQ(Key(1, "boolean"), "True");

  w.cmdBack.PerformClick();
  EXPECT_EQ(Items(w.Combo6), (std::vector<std::string>{"a@x", "b@x"}));
  EXPECT_EQ(Items(w.Combo2), std::vector<std::string>{});  // the unsaved keyword is gone
  EXPECT_TRUE(w.optOr.Value());
  EXPECT_TRUE(w.cmdPlay.Enabled());
  EXPECT_EQ(w.chkAlert.Tag(), "Sales mail");

  // "<" at filter 0 beeps and changes nothing.
  const int beeps = forms::BeepCount();
  w.cmdBack.PerformClick();
  EXPECT_EQ(forms::BeepCount(), beeps + 1);
  EXPECT_EQ(w.FilterNumber, 0);
  EXPECT_EQ(Items(w.Combo6), (std::vector<std::string>{"a@x", "b@x"}));
}

TEST_F(FiltersWindowTest, DeleteCurrentShowsWhatMovedIntoItsNumber) {
  for (int n = 0; n < 3; ++n)
    WriteIni("filt" + std::to_string(n), "keysubj0", "s" + std::to_string(n), FilterFile());
  frmFilters& w = Open();
  w.cmdForward.PerformClick();
  EXPECT_EQ(Items(w.Combo2), (std::vector<std::string>{"s1"}));
  w.Command1.PerformClick();
  EXPECT_TRUE(prompter.shown.empty());  // no question
  EXPECT_EQ(w.lblFilterNumber.Caption(), "Filter #1");
  EXPECT_EQ(Items(w.Combo2), (std::vector<std::string>{"s2"}));
  w.Command1.PerformClick();  // the last one: an empty filter under the same number
  EXPECT_EQ(w.FilterNumber, 1);
  EXPECT_EQ(w.Combo2.ListCount(), 0);
  auto doc = ReadProfile(FilterFile());
  ASSERT_EQ(doc->SectionCount(), 2u);
  EXPECT_EQ(doc->SectionName(0), "filt0");
  EXPECT_EQ(doc->SectionName(1), "deleted");
}

TEST_F(FiltersWindowTest, AFilterFileThatCannotBeWrittenIsToldAndKept) {
  WriteIni("filt0", "keysubj0", "old", FilterFile());
  ::chmod(FilterFile().c_str(), 0444);
  frmFilters& w = Open();
  Add(w, w.cmdSAdd, "new");
  w.cmdSave.PerformClick();
  w.Command1.PerformClick();
  ASSERT_EQ(prompter.MsgBoxTexts().size(), 2u);
  EXPECT_NE(prompter.MsgBoxTexts()[0].find("could not be saved"), std::string::npos);
  EXPECT_NE(prompter.MsgBoxTexts()[1].find("could not be deleted"), std::string::npos);
  EXPECT_EQ(Items(w.Combo2), (std::vector<std::string>{"old", "new"}));  // still shown
  EXPECT_EQ(Key(0, "keysubj0"), "old");
  EXPECT_EQ(Key(0, "keysubj1"), "");
}

// The help icon dragged with the mouse: pressed on it, let go over a control.
TEST_F(FiltersWindowTest, TheHelpIconDroppedOnAControlExplainsIt) {
  frmFilters& w = Open();
  QWidget* icon = w.Image1.Widget();
  auto dropOn = [&](QWidget* target, QPoint at) {
    QPoint press(5, 5);
    QMouseEvent down(QEvent::MouseButtonPress, press, icon->mapToGlobal(press), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &down);
    QPoint global = target->mapToGlobal(at);
    QMouseEvent up(QEvent::MouseButtonRelease, icon->mapFromGlobal(global), global,
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &up);
  };
  const std::vector<std::pair<forms::Control*, std::string>> cases = {
      {&w.cmdBack, "This button will move to the previous filter."},
      {&w.cmdForward, "This button moves forward to the next filter."},
      {&w.cmdSave, "This button saves the current filter."},
      {&w.Command1, "Click this button to delete the currently displayed filter."},
      {&w.optAnd, "When selected, all keywords must appear"},
      {&w.optOr, "When selected, at least one keyword must appear"},
      {&w.Image1, "Drag and drop this icon to the area on the screen you want help with."},
  };
  for (auto& [target, text] : cases) {
    prompter.shown.clear();
    dropOn(target->Widget(), QPoint(3, 3));
    ASSERT_EQ(prompter.shown.size(), 1u) << text;
    EXPECT_EQ(prompter.shown[0].text.substr(0, text.size()), text);
    EXPECT_EQ(prompter.shown[0].title, "Kesrow Mail Help");
  }
  prompter.shown.clear();
  dropOn(w.Frame2.Widget(), QPoint(w.Frame2.Widget()->width() - 4, 12));
  dropOn(w.txtAdd.Widget(), QPoint(3, 3));
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(w.FilterNumber, 0);  // dropped on ">" it explained, it did not move
}

}  // namespace
}  // namespace kesrow
