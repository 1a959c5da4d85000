// The main window's menu commands without the window: auto-start and the default mail
// client against temporary XDG folders and hive, the feedback mails, Help, the stored
// signature and the question before the program ends.
#include "mainwin/menu_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/desktop_integration.h"
#include "platform/core/file_io.h"
#include "platform/core/shell.h"
#include "store/globals.h"
#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

// The globals are saved before and restored after each test. The composer opener is replaced by
// one that only records each compose request, so no window opens.
class MenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateSettingsKey());
    saved_ = {DataFolder, LogPath, NewLine};
    DataFolder = test::MakeTempDir("menus") + "/";
    LogPath = DataFolder + "kesrow.log";
    NewLine = "\r\n";
    SetComposerOpener([this](const ComposeRequest& r) { composed_.push_back(r); });
  }
  void TearDown() override {
    SetComposerOpener(nullptr);
    DataFolder = saved_[0];
    LogPath = saved_[1];
    NewLine = saved_[2];
  }
  // Reads the previous mailto handler that registration keeps as a backup in the hive.
  std::string Backup() { return ReadValue(HKEY_CLASSES_ROOT, kMailtoCommandKey, kMailtoBackupValue); }

  test::FreshFolders folders_;
  test::FakePrompter prompter_;
  std::vector<ComposeRequest> composed_;
  std::vector<std::string> saved_;
  const std::string program_ = "/opt/kesrow mail/kesrow";
};

// Switches autostart through each mode and back. Each change must read back as the command written
// for it, or "False" when no entry is left, and no box is shown.
TEST_F(MenuCommandsTest, AutoStartModesReadBackAndNoAutoStartLeavesNoEntry) {
  struct Step {
    AutoStartMode wanted;
    std::string exec;
  } steps[] = {
      {AutoStartMode::Minimized, AutoStartCommand(program_, true)},
      {AutoStartMode::Maximized, AutoStartCommand(program_, false)},
      {AutoStartMode::None, "False"},
      {AutoStartMode::Minimized, AutoStartCommand(program_, true)},
      {AutoStartMode::None, "False"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(ChangeAutoStart(program_, s.wanted), s.wanted);
    EXPECT_EQ(ReadAutoStart(), s.exec);
    EXPECT_EQ(ReadSystemEntries(program_).autoStart, s.wanted);
  }
  EXPECT_TRUE(prompter_.shown.empty());
}

// With a plain file where the autostart folder belongs, the change fails. The call reports None,
// which is what still holds, and tells the user once.
TEST_F(MenuCommandsTest, AutoStartThatDidNotTakeEffectIsToldAndReportsWhatHolds) {
  // A file where the autostart folder belongs: nothing can be written there.
  ASSERT_TRUE(WriteFileAtomic(folders_.config + "/autostart", "x"));
  EXPECT_EQ(ChangeAutoStart(program_, AutoStartMode::Maximized), AutoStartMode::None);
  ASSERT_EQ(prompter_.Texts(), std::vector<std::string>{kAutoStartNotChangedText});
}

// The entry is written with a different program path. Asking for None reports None, shows no box,
// and afterwards reads back as "False".
TEST_F(MenuCommandsTest, AutoStartEntryOfAnotherProgramFileIsNotTakenForOurs) {
  ASSERT_TRUE(WriteAutoStart(AutoStartCommand("/old/place/kesrow", true)));
  EXPECT_EQ(ChangeAutoStart(program_, AutoStartMode::None), AutoStartMode::None);
  EXPECT_EQ(ReadAutoStart(), "False");
  EXPECT_TRUE(prompter_.shown.empty());
}

// The second argument tells whether the program is the default now, and the call returns the new
// state. With no previous handler the backup is "False", and unregistering clears the handler but
// keeps that backup.
TEST_F(MenuCommandsTest, RegisterWithoutPreviousClientKeepsFalseAndUnregisterRemovesTheDefault) {
  EXPECT_TRUE(ToggleDefaultClient(program_, false));
  EXPECT_EQ(Backup(), "False");
  EXPECT_EQ(ReadMailtoHandler(), kDesktopId);
  EXPECT_TRUE(IsDefaultMailClient(program_));
  EXPECT_FALSE(ToggleDefaultClient(program_, true));
  EXPECT_EQ(ReadMailtoHandler(), "False");
  EXPECT_EQ(Backup(), "False");  // left in place
  EXPECT_TRUE(prompter_.shown.empty());
}

// A second registration must not overwrite the backup with the program's own id, or the other
// client could never be restored.
TEST_F(MenuCommandsTest, RegisteringTwiceNeverLosesThePreviousClient) {
  ASSERT_TRUE(WriteMailtoHandler("other-mail.desktop"));
  EXPECT_TRUE(ToggleDefaultClient(program_, false));
  EXPECT_EQ(Backup(), "other-mail.desktop");
  // A second registration (a tick out of step, or an earlier copy's) keeps the backup.
  EXPECT_TRUE(ToggleDefaultClient(program_, false));
  EXPECT_EQ(Backup(), "other-mail.desktop");
  EXPECT_FALSE(ToggleDefaultClient(program_, true));
  EXPECT_EQ(ReadMailtoHandler(), "other-mail.desktop");
  // Our own id left in the backup by an earlier copy is never put back.
  WriteValue(HKEY_CLASSES_ROOT, kMailtoCommandKey, kMailtoBackupValue, std::string(kDesktopId));
  ASSERT_TRUE(WriteMailtoHandler(kDesktopId));
  EXPECT_TRUE(ToggleDefaultClient(program_, false));
  EXPECT_EQ(Backup(), "False");
  EXPECT_FALSE(ToggleDefaultClient(program_, true));
  EXPECT_EQ(ReadMailtoHandler(), "False");
}

// The backup keeps the full semicolon-separated list, and unregistering writes it all back.
TEST_F(MenuCommandsTest, UnregisterGivesBackTheWholeListOfHandlers) {
  ASSERT_TRUE(WriteMailtoHandler("a-mail.desktop;b-mail.desktop;"));
  ASSERT_TRUE(ToggleDefaultClient(program_, false));
  EXPECT_EQ(Backup(), "a-mail.desktop;b-mail.desktop;");
  EXPECT_FALSE(ToggleDefaultClient(program_, true));
  EXPECT_EQ(ReadMailtoHandlers(), "a-mail.desktop;b-mail.desktop;");
}

// When another client was made default after registration, unregistering does not replace it with
// the backup.
TEST_F(MenuCommandsTest, UnregisterLeavesAClientChosenSinceInPlace) {
  ASSERT_TRUE(WriteMailtoHandler("old-mail.desktop"));
  ASSERT_TRUE(ToggleDefaultClient(program_, false));
  ASSERT_TRUE(WriteMailtoHandler("new-mail.desktop"));
  EXPECT_FALSE(ToggleDefaultClient(program_, true));
  EXPECT_EQ(ReadMailtoHandler(), "new-mail.desktop");
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(MenuCommandsTest, RegistrationThatDidNotTakeEffectIsTold) {
  // mimeapps.list cannot be written.
  ASSERT_EQ(mkdir((folders_.config + "/mimeapps.list").c_str(), 0700), 0);
  EXPECT_FALSE(ToggleDefaultClient(program_, false));
  EXPECT_EQ(prompter_.Texts(), std::vector<std::string>{kNotRegisteredText});
}

TEST_F(MenuCommandsTest, BackupThatCannotBeKeptStopsTheRegistration) {
  ASSERT_TRUE(WriteMailtoHandler("other-mail.desktop"));
  // A hive that cannot be written, while mimeapps.list can.
  const std::string blocked = test::MakeTempDir("hive") + "/file";
  ASSERT_TRUE(WriteFileAtomic(blocked, "x"));
  SetHivePath(blocked + "/registry");
  EXPECT_FALSE(ToggleDefaultClient(program_, false));
  SetHivePath(folders_.hive.path());
  EXPECT_EQ(ReadMailtoHandler(), "other-mail.desktop");
  ASSERT_FALSE(prompter_.Texts().empty());
  EXPECT_EQ(prompter_.Texts().back(), kBackupNotKeptText);
}

// Both a missing and an empty log show kNoLoggedErrorsText and compose nothing.
TEST_F(MenuCommandsTest, ErrorLogMailWithoutALogShowsTheBoxOnly) {
  SendErrorLog();
  ASSERT_TRUE(WriteFileAtomic(LogPath, ""));  // an empty log holds no error either
  SendErrorLog();
  EXPECT_EQ(prompter_.Texts(), std::vector<std::string>(2, kNoLoggedErrorsText));
  EXPECT_TRUE(composed_.empty());
}

// The mail body is the build line, a blank line and the log as is. No keeps the log, Yes deletes
// it after composing, and with the log gone the next call only shows the box.
TEST_F(MenuCommandsTest, ErrorLogMailKeepsOrDeletesTheLogAsAnswered) {
  const std::string log = "Time: 1, In Module: a\r\nTime: 2, In Module: b\r\n";
  ASSERT_TRUE(WriteFileAtomic(LogPath, log));
  prompter_.msgAnswers = {MsgResult::No};
  SendErrorLog();
  ASSERT_EQ(composed_.size(), 1u);
  EXPECT_EQ(composed_[0].body, "Build #23\r\n\r\n" + log);
  EXPECT_EQ(composed_[0].to, kErrorLogAddress);
  EXPECT_EQ(composed_[0].subject, "Error Log Transmittal");
  EXPECT_EQ(composed_[0].tag, "");
  EXPECT_TRUE(FileExists(LogPath));
  EXPECT_EQ(prompter_.shown[0].text, "Delete log?");
  EXPECT_EQ(prompter_.shown[0].buttons, MsgButtons::YesNo);

  prompter_.msgAnswers = {MsgResult::Yes};
  SendErrorLog();
  ASSERT_EQ(composed_.size(), 2u);
  EXPECT_EQ(composed_[1].body, "Build #23\r\n\r\n" + log);
  EXPECT_FALSE(FileExists(LogPath));
  SendErrorLog();
  EXPECT_EQ(prompter_.Texts().back(), kNoLoggedErrorsText);
  EXPECT_EQ(composed_.size(), 2u);
}

// The caret sits at the end of the template so typing continues after it. No box is shown.
TEST_F(MenuCommandsTest, SuggestionMailPutsTheCaretAfterTheTemplate) {
  SendSuggestion();
  ASSERT_EQ(composed_.size(), 1u);
  const ComposeRequest& r = composed_[0];
  EXPECT_EQ(r.body, "I want to submit the following suggestion/comment/bug:\r\n");
  EXPECT_EQ(r.caret, r.body.size());
  EXPECT_EQ(r.to, kSuggestionAddress);
  EXPECT_EQ(r.subject, "Kesrow Suggestion");
  EXPECT_EQ(r.tag, "");
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(MenuCommandsTest, HelpOpensThePageOnlyOnYes) {
  EXPECT_EQ(HelpQuestionText(),
            "Help is not currently available. Preliminary help files will be posted on the web "
            "at https://kesrow.example/help/. Would you like to go there now?");
  const std::string dir = test::MakeTempDir("opener");
  const std::string record = dir + "/record";
  // The script writes its argument to a temporary name and then renames it, so the record appears
  // complete or not at all.
  ASSERT_TRUE(WriteFileAtomic(dir + "/opener.sh", "#!/bin/sh\necho \"$1\" > \"" + record +
                                                      ".tmp\" && mv \"" + record + ".tmp\" \"" +
                                                      record + "\"\n"));
  chmod((dir + "/opener.sh").c_str(), 0700);
  SetShellOpener(dir + "/opener.sh");
  // With no answer queued this counts as the No, so the opener is not started.
  AskToOpenHelp();  // No
  prompter_.msgAnswers = {MsgResult::Yes};
  AskToOpenHelp();
  // The opener runs apart from the test, so the record is polled for up to about 10 seconds.
  for (int i = 0; i < 1000 && !FileExists(record); ++i) usleep(10000);
  SetShellOpener("");
  std::string opened;
  ASSERT_TRUE(ReadWholeFile(record, opened));
  // Only the Yes started the opener: one line, the address.
  EXPECT_EQ(opened, std::string(kHelpPageAddress) + "\n");
  ASSERT_EQ(prompter_.shown.size(), 2u);
  EXPECT_EQ(prompter_.shown[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(prompter_.shown[0].title, "Kesrow Mail");
}

// No file gives nullopt with no box. A stored signature loses its surrounding quotes and trailing
// CRLF, while the inner quotes stay.
TEST_F(MenuCommandsTest, SignatureForTheEditor) {
  EXPECT_EQ(ReadSignatureForEditor(), std::nullopt);
  EXPECT_TRUE(prompter_.shown.empty());
  ASSERT_TRUE(WriteFileAtomic(DataFolder + "krsig.rtf", "\"{\\rtf1 \"Regards\"}\"\r\n"));
  EXPECT_EQ(ReadSignatureForEditor(), "{\\rtf1 \"Regards\"}");
  // Present but unreadable: logged, and the editor opens without it.
  ASSERT_TRUE(RemoveFile(DataFolder + "krsig.rtf"));
  // A directory in the file's place cannot be read. The reader logs the failure under mnuSig and
  // returns nullopt.
  ASSERT_EQ(mkdir((DataFolder + "krsig.rtf").c_str(), 0700), 0);
  EXPECT_EQ(ReadSignatureForEditor(), std::nullopt);
  std::string log;
  ASSERT_TRUE(ReadWholeFile(LogPath, log));
  EXPECT_NE(log.find("In Subroutine: mnuSig"), std::string::npos);
}

// Nothing busy ends without a question. Each of the three busy flags asks kEndWhileBusyText with
// Yes/No, and No keeps the program running. That gives three flags times two calls, six boxes.
TEST_F(MenuCommandsTest, EndingAsksOnlyWhenSomethingWouldBeLost) {
  EXPECT_TRUE(ConfirmEnd({}));
  EXPECT_TRUE(prompter_.shown.empty());
  const EndCheck busy[] = {{true, false, false}, {false, true, false}, {false, false, true}};
  for (const EndCheck& c : busy) {
    prompter_.msgAnswers = {MsgResult::No, MsgResult::Yes};
    EXPECT_FALSE(ConfirmEnd(c));
    EXPECT_TRUE(ConfirmEnd(c));
  }
  ASSERT_EQ(prompter_.shown.size(), 6u);
  EXPECT_EQ(prompter_.shown[0].text, kEndWhileBusyText);
  EXPECT_EQ(prompter_.shown[0].buttons, MsgButtons::YesNo);
}

}  // namespace
}  // namespace kesrow
