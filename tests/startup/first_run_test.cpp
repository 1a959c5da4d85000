/*
 * Checks the first-start routine. When the Outbox name E0 is missing, it writes the default
 * settings in list order, then asks the windows for the default appearance and then the setup
 * wizard; otherwise it writes nothing. RecordingWindows stands in for those windows: it logs the
 * call order and reads two settings during the appearance step, to show the defaults were already
 * stored. The fresh folders and fake prompter give each test an empty settings store and capture
 * any message box. A damaged store counts as no first start, and a store that cannot be created
 * ends the program.
 */
#include "startup/first_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/core/file_io.h"
#include "store/settings.h"
#include "tests/support/fake_prompter.h"
#include "tests/support/fresh_settings.h"

namespace kesrow {
namespace {

struct RecordingWindows final : FirstStartWindows {
  std::vector<std::string> calls;
  // Snapshots are taken inside ApplyDefaultAppearance, so they show what the store held at that
  // moment.
  std::string fontSizeAtAppearance, smtpAtAppearance;
  void ApplyDefaultAppearance() override {
    calls.push_back("appearance");
    fontSizeAtAppearance = ReadSetting("FontSize");
    smtpAtAppearance = ReadSetting("smtp");
  }
  void ShowSetupWizard() override { calls.push_back("wizard"); }
};

class FirstRunTest : public ::testing::Test {
 protected:
  test::FreshFolders folders_;
  test::FakePrompter prompter_;
  RecordingWindows windows_;
};

TEST_F(FirstRunTest, DefaultsAreTheThirtyValuesInTheirOrder) {
  // Some names repeat: FontColor, A1 and smtp each appear twice. Written in order, the later value
  // stands, so A1 ends as the placeholder server rather than empty.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"FontColor", "16777215"}, {"BackColor", "4227072"}, {"E0", "Outbox"}, {"I0", ""},
      {"Splash", "8000"}, {"A0", ""}, {"U0", ""}, {"P0", ""}, {"S0", ""}, {"E1", "MyEmails"},
      {"I1", ""}, {"A1", ""}, {"U1", ""}, {"P1", ""}, {"S1", ""}, {"Ver", "0.8.0"},
      {"Opt", "1000001011"}, {"Ex", "7470"}, {"PMask", "*"}, {"Def", "1"},
      {"A1", PlaceholderServer}, {"U1", "yourusername"}, {"R1", PlaceholderAddress},
      {"R0", PlaceholderAddress}, {"email", PlaceholderAddress}, {"smtp", PlaceholderServer},
      {"FontName", "Arial"}, {"FontColor", "16777215"}, {"FontSize", "8"},
      {"smtp", PlaceholderServer}};
  EXPECT_EQ(FirstRunDefaults(), expected);
}

TEST_F(FirstRunTest, PlaceholdersAreReservedNames) {
  const std::string host = PlaceholderServer, address = PlaceholderAddress;
  // The server placeholder must be a mail. host under a domain reserved for examples or for names
  // that never resolve.
  EXPECT_TRUE(host.ends_with(".invalid") || host.ends_with(".example.com")) << host;
  EXPECT_EQ(host.rfind("mail.", 0), 0u);
  EXPECT_EQ(address, "you@example.com");
}

TEST_F(FirstRunTest, FirstStartWritesDefaultsThenAppearanceThenWizard) {
  ASSERT_EQ(RunFirstStartCheck(windows_), FirstStartResult::Done);
  EXPECT_EQ(windows_.calls, (std::vector<std::string>{"appearance", "wizard"}));
  EXPECT_EQ(windows_.fontSizeAtAppearance, "8");  // every value was written before
  EXPECT_EQ(windows_.smtpAtAppearance, PlaceholderServer);
  for (auto [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"E0", "Outbox"}, {"E1", "MyEmails"}, {"Def", "1"}, {"Opt", "1000001011"},
           {"Ex", "7470"}, {"Splash", "8000"}, {"PMask", "*"}, {"FontName", "Arial"},
           {"FontSize", "8"}, {"FontColor", "16777215"}, {"BackColor", "4227072"},
           {"A1", PlaceholderServer}, {"U1", "yourusername"}, {"P1", ""}, {"A0", ""}}) {
    EXPECT_EQ(ReadSetting(name), value) << name;
  }
  // ReadSetting answers the text False for a name that was never written. None of these names are
  // in the defaults.
  for (const char* missing : {"N0", "N1", "Name", "ShowTips", "MaxSize", "PosL", "BGI"})
    EXPECT_EQ(ReadSetting(missing), "False") << missing;
  EXPECT_TRUE(prompter_.shown.empty());
}

TEST_F(FirstRunTest, LaterStartWritesNothingAndShowsNoWizard) {
  ASSERT_EQ(RunFirstStartCheck(windows_), FirstStartResult::Done);
  // A hand-changed server must survive the second check, which finds E0 present and leaves the
  // store alone.
  WriteSetting("A1", "pop.mine.example.com");
  RecordingWindows second;
  EXPECT_EQ(RunFirstStartCheck(second), FirstStartResult::NotFirstStart);
  EXPECT_TRUE(second.calls.empty());
  EXPECT_EQ(ReadSetting("A1"), "pop.mine.example.com");
}

TEST_F(FirstRunTest, AnOutboxNameDeletedByHandStartsOverInFull) {
  ASSERT_EQ(RunFirstStartCheck(windows_), FirstStartResult::Done);
  WriteSetting("A1", "pop.mine.example.com");
  WriteSetting("Def", "0");
  // An empty Outbox name is still a name: only a missing one is a first start.
  WriteSetting("E0", "");
  RecordingWindows second;
  EXPECT_EQ(RunFirstStartCheck(second), FirstStartResult::NotFirstStart);
  DeleteSetting("E0");
  // With E0 gone, the whole default list is written again, so the hand-set A1 and Def are
  // overwritten.
  EXPECT_EQ(RunFirstStartCheck(second), FirstStartResult::Done);
  EXPECT_EQ(ReadSetting("A1"), PlaceholderServer);
  EXPECT_EQ(ReadSetting("Def"), "1");
}

TEST_F(FirstRunTest, DamagedSettingsAreNoFirstStart) {
  // A hive file that cannot be parsed. The store reports it once, and the check treats it as no
  // first start.
  ASSERT_TRUE(WriteFileAtomic(folders_.hive.path(), "not a hive\r\n"));
  EXPECT_EQ(RunFirstStartCheck(windows_), FirstStartResult::NotFirstStart);
  EXPECT_TRUE(windows_.calls.empty());
  ASSERT_EQ(prompter_.shown.size(), 1u);  // the store's own report of the damage
  EXPECT_NE(prompter_.shown[0].text.find("could not be read"), std::string::npos);
  EXPECT_EQ(ReadSetting("Def"), "False");  // no defaults were written over it
  EXPECT_EQ(RunFirstStartCheck(windows_), FirstStartResult::NotFirstStart);  // for the whole run
  EXPECT_TRUE(windows_.calls.empty());
}

TEST_F(FirstRunTest, SettingsThatCannotBeCreatedEndTheProgramAfterTheBox) {
  // A plain file sits where the hive's folder would have to be, so creating the store fails.
  std::string file = folders_.config + "/not-a-folder";
  ASSERT_TRUE(WriteFileAtomic(file, "x"));
  SetHivePath(file + "/registry");  // its folder cannot be made
  EXPECT_EQ(RunFirstStartCheck(windows_), FirstStartResult::EndProgram);
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].text,
            "Error creating registry subkey HKLM\\SOFTWARE\\Wexbury, exiting");
  EXPECT_EQ(prompter_.shown[0].title, "Kesrow Mail");
  EXPECT_TRUE(windows_.calls.empty());
}

}  // namespace
}  // namespace kesrow
