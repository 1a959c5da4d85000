// The main window's menus and toolbar, offscreen: the windows they open, the new message,
// the auto-start and default-client ticks, errors inside toolbar commands, and the question
// before Quit, the close box and the session's end.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "mainwin/menu_commands.h"
#include "platform/core/desktop_integration.h"
#include "platform/core/file_io.h"
#include "platform/forms/qt_text.h"
#include "platform/core/app_error.h"
#include "tests/mainwin/ui/main_window_fixture.h"
#include "transfer/mail_transfer.h"

namespace kesrow {
namespace {

// Logs into the test's data folder and records each compose request instead of opening a composer.
class MenusTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    savedLog_ = LogPath;
    LogPath = DataFolder + "kesrow.log";
    SetComposerOpener([this](const ComposeRequest& r) { composed_.push_back(r); });
  }
  void TearDown() override {
    // Openers set by any test are cleared and the send queue is emptied so the next test starts
    // with none; the log path is restored after the base teardown.
    SetComposerOpener(nullptr);
    SetUnsentComposersCheck(nullptr);
    SetAddressBookOpener(nullptr);
    SetSignatureEditorOpener(nullptr);
    SetFilterEditorOpener(nullptr);
    SetOptionsOpener(nullptr);
    SetUpdateCheckOpener(nullptr);
    SetTimeCheckOpener(nullptr);
    SetStickyNoteOpener(nullptr);
    SetAboutOpener(nullptr);
    SendQueue.clear();
    MainWindowTest::TearDown();
    LogPath = savedLog_;
  }
  // The path of the running test program, which the auto-start and default-client entries are
  // compared against.
  static std::string Program() {
    return forms::FromQString(QCoreApplication::applicationFilePath());
  }
  std::vector<ComposeRequest> composed_;
  std::string savedLog_;
};

TEST_F(MenusTest, WindowCommandsOpenTheirWindows) {
  frmMain& m = Loaded();
  std::vector<std::string> opened;
  // Each recorder appends its name when the command calls its opener, so the list shows both order
  // and count.
  auto record = [&](const char* name) { return [&opened, name] { opened.push_back(name); }; };
  SetAddressBookOpener(record("address book"));
  SetFilterEditorOpener(record("filters"));
  SetOptionsOpener(record("options"));
  SetUpdateCheckOpener(record("update"));
  SetTimeCheckOpener(record("time"));
  SetAboutOpener(record("about"));
  SetStickyNoteOpener([&](const std::string& title) { opened.push_back("sticky " + title); });
  m.mnuAddrBk.PerformClick();
  m.mnuFilters.PerformClick();
  m.mnuOptions.PerformClick();
  m.mnuUpdate.PerformClick();
  m.mnuTime.PerformClick();
  // The About button and the toolbar's About both open About; the sticky note opener gets the
  // title New Sticky on each click.
  m.cmdAbout.PerformClick();
  m.tlbMain.PerformClick(m.tlbMain.Button("About"));
  m.mnuSticky.PerformClick();
  m.mnuSticky.PerformClick();
  EXPECT_EQ(opened, (std::vector<std::string>{"address book", "filters", "options", "update",
                                              "time", "about", "about", "sticky New Sticky",
                                              "sticky New Sticky"}));
}

// In a single-line box Ctrl+A selects its text, so what is typed next replaces it; where the
// focus is not in such a box it opens the address book, as the menu shows.
TEST_F(MenusTest, CtrlASelectsAnAccountFieldsTextAndElsewhereOpensTheAddressBook) {
  frmMain& m = Loaded();
  int opened = 0;
  SetAddressBookOpener([&] { ++opened; });
  m.Show();
  m.Window()->activateWindow();
  Pump();
  m.txtName.SetText("Ann Old");
  m.txtName.Native()->setFocus();
  // Ctrl+A in a single-line box selects all of its text, so the typed text replaces the old name.
  test::TypeKey(m.txtName.Native(), Qt::Key_A, Qt::ControlModifier);
  test::TypeText(m.txtName.Native(), "Bob Second");
  EXPECT_EQ(m.txtName.Text(), "Bob Second");
  test::TypeKey(m.txtName.Native(), Qt::Key_A, Qt::ControlModifier);
  // Copy and paste then carry the name into the empty reply-to box, and the address book never
  // opens.
  test::TypeKey(m.txtName.Native(), Qt::Key_C, Qt::ControlModifier);
  m.txtReplyTo.SetText("");
  m.txtReplyTo.Native()->setFocus();
  test::TypeKey(m.txtReplyTo.Native(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(m.txtReplyTo.Text(), "Bob Second");
  EXPECT_EQ(opened, 0);

  m.List1.Widget()->setFocus();
  // With the focus in the account list, the same key opens the address book.
  test::TypeKey(m.List1.Widget(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(opened, 1);
}

TEST_F(MenusTest, SignatureEditorGetsTheStoredSignatureWhenThereIsOne) {
  frmMain& m = Loaded();
  std::vector<std::optional<std::string>> given;
  SetSignatureEditorOpener([&](const std::optional<std::string>& rtf) { given.push_back(rtf); });
  // With no signature file, the editor gets no text.
  m.mnuSig.PerformClick();
  // The file holds the signature in quotes with a line end; the editor gets it with both removed.
  ASSERT_TRUE(WriteFileAtomic(DataFolder + "krsig.rtf", "\"{\\rtf1 Yours}\"\r\n"));
  m.mnuSig.PerformClick();
  EXPECT_EQ(given, (std::vector<std::optional<std::string>>{std::nullopt, "{\\rtf1 Yours}"}));
}

TEST_F(MenusTest, NewMessageFromMenuButtonAndToolbarIsTiedToTheSelectedAccount) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(0);
  m.mnuSend.PerformClick();
  m.cmdSend.PerformClick();
  m.tlbMain.PerformClick(m.tlbMain.Button("Send Mail"));
  m.List1.SetListIndex(1);
  m.mnuSend.PerformClick();
  ASSERT_EQ(composed_.size(), 4u);
  for (size_t i = 0; i < composed_.size(); ++i) {
    EXPECT_EQ(composed_[i].to + composed_[i].subject + composed_[i].body, "");
    // Each request is tagged with the selected account's row as text: 0 for the three made with
    // row 0, and 1 for the last.
    EXPECT_EQ(composed_[i].tag, i < 3 ? "0" : "1");
    EXPECT_EQ(composed_[i].caret, std::nullopt);
  }
}

TEST_F(MenusTest, AutoStartTicksFollowWhatIsReadBack) {
  frmMain& m = Loaded();
  auto ticks = [&] {
    // The ticks read as S, M, N or - for each of the three items, so exactly one letter shows
    // after each click.
    return std::string(m.mnuStart.Checked() ? "S" : "-") + (m.mnuAMax.Checked() ? "M" : "-") +
           (m.mnuANo.Checked() ? "N" : "-");
  };
  m.mnuStart.PerformClick();
  EXPECT_EQ(ticks(), "S--");
  // The start item writes this program's auto-start entry; the no-start item removes it, so the
  // entry then reads back False.
  EXPECT_EQ(ReadAutoStart(), AutoStartCommand(Program(), true));
  m.mnuAMax.PerformClick();
  EXPECT_EQ(ticks(), "-M-");
  m.mnuANo.PerformClick();
  EXPECT_EQ(ticks(), "--N");
  EXPECT_EQ(ReadAutoStart(), "False");
  EXPECT_TRUE(prompter_.shown.empty());
  // A change that cannot be made leaves the tick where the system is.
  ASSERT_TRUE(MakeDirectories(folders_.config + "/autostart/" + kDesktopId));
  m.mnuStart.PerformClick();
  EXPECT_EQ(ticks(), "--N");
  EXPECT_EQ(prompter_.Texts(), std::vector<std::string>{kAutoStartNotChangedText});
}

TEST_F(MenusTest, DefaultClientItemRegistersThenUndoes) {
  frmMain& m = Loaded();
  // Another handler is registered first, so the second click must put it back.
  ASSERT_TRUE(WriteMailtoHandler("other-mail.desktop"));
  m.mnuDEC.PerformClick();
  EXPECT_TRUE(m.mnuDEC.Checked());
  EXPECT_TRUE(IsDefaultMailClient(Program()));
  m.mnuDEC.PerformClick();
  EXPECT_FALSE(m.mnuDEC.Checked());
  EXPECT_EQ(ReadMailtoHandler(), "other-mail.desktop");
}

TEST_F(MenusTest, ErrorInsideAToolbarCommandIsLoggedAndTheToolbarGoesOn) {
  frmMain& m = Loaded();
  m.List1.SetListIndex(0);
  // The composer opener throws inside the toolbar's Send Mail command.
  SetComposerOpener([](const ComposeRequest&) { throw AppError(err::kOutOfMemory, "Out of memory"); });
  m.tlbMain.PerformClick(m.tlbMain.Button("Send Mail"));
  std::string log;
  ASSERT_TRUE(ReadWholeFile(LogPath, log));
  // The log line names the form, the handler, the error number and its text.
  EXPECT_NE(log.find("In Module: frmMain, In Subroutine: tlbMain_ButtonClick, #7 - Out of memory"),
            std::string::npos);
  ASSERT_EQ(prompter_.shown.size(), 1u);  // the error box
  // A later toolbar click still runs: Help asks its question.
  m.tlbMain.PerformClick(m.tlbMain.Button("Help"));
  ASSERT_EQ(prompter_.shown.size(), 2u);
  EXPECT_EQ(prompter_.shown[1].text, HelpQuestionText());
}

TEST_F(MenusTest, QuitAndCloseBoxAskWhileMailWouldBeLost) {
  frmMain& m = Loaded();
  m.Show();
  // A transfer runs: No keeps the program, Yes ends it.
  StartSilentCheck(m);
  // With no answer queued, Quit leaves the program running and stores no geometry.
  m.mnuQuit.PerformClick();
  EXPECT_EQ(forms::ProgramEndedWith(), std::nullopt);
  EXPECT_EQ(ReadSetting("PosL"), "False");
  m.cmdCheckMail.PerformClick();  // cancelled
  ASSERT_FALSE(m.Transfer().Busy());
  // Mail waits in the queue; then a composer holds unsent text: the close box asks too.
  SendQueue.push_back({{"to", 1, "h", "body"}, {}, 0});
  m.Window()->close();
  EXPECT_TRUE(m.IsLoaded());
  SendQueue.clear();
  SetUnsentComposersCheck([] { return true; });
  m.Window()->close();
  EXPECT_TRUE(m.IsLoaded());
  EXPECT_EQ(forms::ProgramEndedWith(), std::nullopt);
  // One question is asked for each of the three attempts: Quit during the check, and each close.
  EXPECT_EQ(prompter_.Texts(), std::vector<std::string>(3, kEndWhileBusyText));
  prompter_.msgAnswers = {MsgResult::Yes};
  m.mnuQuit.PerformClick();
  // Yes ends the program and Quit's storing runs, so PosL is written.
  EXPECT_EQ(forms::ProgramEndedWith(), 0);
  EXPECT_NE(ReadSetting("PosL"), "False");
}

TEST_F(MenusTest, SessionEndEndsWithoutAQuestion) {
  frmMain& m = Loaded();
  m.Show();
  StartSilentCheck(m);
  SendQueue.push_back({{"to", 1, "h", "body"}, {}, 0});
  // The session's end ends the program with 0 and asks nothing, although a check runs and mail is
  // queued.
  forms::EndSession();
  EXPECT_EQ(forms::ProgramEndedWith(), 0);
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(MenusTest, CloseBoxAfterTheSessionsSaveRequestDoesNotAsk) {
  frmMain& m = Loaded();
  m.Show();
  SendQueue.push_back({{"to", 1, "h", "body"}, {}, 0});
  forms::BeginSessionEnd();  // what the session manager's save request does
  // Once the session end has begun, the close box ends the program even though mail is queued.
  m.Window()->close();
  EXPECT_EQ(forms::ProgramEndedWith(), 0);
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(MenusTest, FeedbackAndHelpItemsRunTheirCommands) {
  frmMain& m = Loaded();
  // With no log file, Send Log shows the no-errors message; Help shows its question, and the
  // suggestion item opens a composer.
  m.mnuSendLog.PerformClick();  // no log yet
  m.mnuHelp.PerformClick();     // No
  m.mnuSendSuggestion.PerformClick();
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{kNoLoggedErrorsText, HelpQuestionText()}));
  ASSERT_EQ(composed_.size(), 1u);
  EXPECT_EQ(composed_[0].subject, "Kesrow Suggestion");
}

}  // namespace
}  // namespace kesrow
